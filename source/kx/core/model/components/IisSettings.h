// The IIS application pools and web sites a feature carries. A copy shares the pool and site
// records of the original.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/core/model/components/IisAppPool.h"
#include "source/kx/core/model/components/IisWebSite.h"

class IisSettings {
public:
    // False for an empty reference; else appended.
    bool addAppPool(const std::shared_ptr<IisAppPool>& pool);
    bool addWebSite(const std::shared_ptr<IisWebSite>& site);
    int getAppPoolCount() const { return static_cast<int>(appPools_.size()); }
    const std::shared_ptr<IisAppPool>& getAppPool(int index) const { return appPools_.at(static_cast<size_t>(index)); }
    int getWebSiteCount() const { return static_cast<int>(webSites_.size()); }
    const std::shared_ptr<IisWebSite>& getWebSite(int index) const { return webSites_.at(static_cast<size_t>(index)); }
    // Either list has an entry.
    bool hasEntries() const { return !appPools_.empty() || !webSites_.empty(); }

private:
    std::vector<std::shared_ptr<IisAppPool>> appPools_;
    std::vector<std::shared_ptr<IisWebSite>> webSites_;
};
