// The package cache of this device: downloads go to the run's work folder, are used where
// they were written and deleted when released; nothing is kept.
#pragma once

#include "source/kx/instlogic/download/PackageCache.h"

class DeviceServices;

class NoPackageCache : public PackageCache {
public:
    // The device accesses are not owned and outlive the cache.
    explicit NoPackageCache(DeviceServices& device) : device_(device) { }

    bool isCaching() const override { return false; }
    void getDownloadFolder(CString& folder) const override;
    void refresh() override { }
    bool planPackages(std::uint64_t firstSum, std::uint64_t secondSum, bool& dropRollback) override;
    void onKeptPackage(const std::shared_ptr<Feature>&, const CString&) override { }
    void storeDownloaded(const std::shared_ptr<PayloadEntry>& entry, const CString& downloadedPath,
                         CString& path) override;
    void releasePackage(const CString& path) override;
    void endOfRun() override { }

private:
    DeviceServices& device_;
};
