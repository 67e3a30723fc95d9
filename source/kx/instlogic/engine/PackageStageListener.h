// What the package stage tells its owner while feature packages are downloaded. Every operation
// runs on the download worker.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class PackageDownload;
class PayloadEntry;

class PackageStageListener {
public:
    // A download of the entry's package begins.
    virtual void onDownloadStarted(const std::shared_ptr<PayloadEntry>& entry, const PackageDownload& package) = 0;
    // After every piece: the rate in bytes per second and the bytes still missing of the package.
    virtual void onDownloadProgress(std::uint64_t rate, std::uint64_t missing) = 0;
    // The package file is complete and verified.
    virtual void onPackageReady(const std::shared_ptr<PayloadEntry>& entry, const CString& path) = 0;
    // The package failed and its feature is left out.
    virtual void onPackageSkipped(const std::shared_ptr<PayloadEntry>& entry) = 0;
    // The last package of the list has finished, in any way.
    virtual void onAllPackagesDone() = 0;
    // A package failed for good; the other downloads are being cancelled.
    virtual void onPackagesFailed() = 0;

protected:
    ~PackageStageListener() = default;
};
