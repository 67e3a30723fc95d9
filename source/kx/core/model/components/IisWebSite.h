// An IIS web site with its applications: carried with the feature; custom actions set it up.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/model/components/IisApplication.h"

class IisWebSite : public std::enable_shared_from_this<IisWebSite> {
public:
    const CString& getName() const { return name_; }
    void setName(const CString& name) { name_ = name; }
    std::int32_t getPort() const { return port_; }
    void setPort(std::int32_t port) { port_ = port; }
    std::int32_t getSiteNumber() const { return siteNumber_; }
    void setSiteNumber(std::int32_t number) { siteNumber_ = number; }

    // False for an empty reference; else appended.
    bool addApplication(const std::shared_ptr<IisApplication>& application)
    {
        if (!application)
            return false;
        applications_.push_back(application);
        return true;
    }
    int getApplicationCount() const { return static_cast<int>(applications_.size()); }
    const std::shared_ptr<IisApplication>& getApplication(int index) const
    {
        return applications_.at(static_cast<size_t>(index));
    }

private:
    CString name_;
    std::int32_t port_ = 80;
    std::int32_t siteNumber_ = 0;
    std::vector<std::shared_ptr<IisApplication>> applications_;
};
