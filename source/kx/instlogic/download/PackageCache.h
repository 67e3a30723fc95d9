// Where downloaded feature packages go and what becomes of them. The package stage, the
// installation run, the feature copy and the update plan ask the controller's cache.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class Feature;
class PayloadEntry;

class PackageCache {
public:
    virtual ~PackageCache() = default;

    // Whether packages are kept between runs.
    virtual bool isCaching() const = 0;
    // The folder where downloaded packages are put.
    virtual void getDownloadFolder(CString& folder) const = 0;
    // The controller analyses the target again.
    virtual void refresh() = 0;
    // Asked once the update plan is made, with its two byte sums. True makes the feature copy keep
    // a copy of each package; a set dropRollback disables rollback in the plan.
    virtual bool planPackages(std::uint64_t firstSum, std::uint64_t secondSum, bool& dropRollback) = 0;
    // The update plan keeps this package.
    virtual void onKeptPackage(const std::shared_ptr<Feature>& feature, const CString& packagePath) = 0;
    // The path under which a completed, verified download is to be used.
    virtual void storeDownloaded(const std::shared_ptr<PayloadEntry>& entry, const CString& downloadedPath,
                                 CString& path) = 0;
    // A downloaded package is no longer needed.
    virtual void releasePackage(const CString& path) = 0;
    // The installation run is over.
    virtual void endOfRun() = 0;
};
