// The stage of an installation run that downloads the feature packages not held in the payload:
// it collects them, checks that the server has them, queues their downloads, reports progress with
// a transfer rate, asks the user to retry or skip a failed feature, and tells its owner when each
// package is ready, skipped or failed. The owner extracts the package files.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/download/PackageDownload.h"
#include "source/kx/instlogic/download/TransferRateMeter.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/Offers.h"
#include "source/kx/instlogic/services/RunServices.h"

class Feature;
class HalInterface;
class InstallationListener;
class PackageStageListener;

class FeaturePackages {
public:
    // Not owned, they outlive the stage. The package folder is the run's cache's.
    FeaturePackages(PackageStageListener& owner, DeviceServices& device, FeatureServices& features, RunServices& run);
    template <Offers<DeviceServices, FeatureServices, RunServices> Run>
    FeaturePackages(PackageStageListener& owner, Run& run) : FeaturePackages(owner, run, run, run)
    {
    }
    // Waits until every download that was started has reported its end; returns at once when none
    // was started.
    ~FeaturePackages();
    FeaturePackages(const FeaturePackages&) = delete;
    FeaturePackages& operator=(const FeaturePackages&) = delete;

    // Splits the features into those installed from the payload and those whose package is
    // downloaded, and adds a package for each of the latter. When the installer updates itself,
    // the only package is the new installer.
    void collectPackages(const std::vector<std::shared_ptr<Feature>>& features,
                         std::vector<std::shared_ptr<Feature>>& withoutDownload,
                         std::vector<std::shared_ptr<Feature>>& withDownload);
    // Nothing without an entry, a size, a url or a path.
    void addPackage(const std::shared_ptr<PayloadEntry>& entry, const CString& url, std::uint64_t size,
                    const CString& path);
    // A HEAD request for every package; at the first one missing the list is emptied and false
    // returned.
    bool checkPresence();
    // Queues every package; the listener (may be null) hears the run's progress and questions.
    void startDownloads(InstallationListener* listener);
    void cancelDownloads();
    // Forgets the packages. Only between runs: no download of the list may be running.
    void clear();

    const std::vector<std::shared_ptr<PackageDownload>>& getPackages() const { return packages_; }
    const CString& getPackageFolder() const { return packageFolder_; }
    std::uint64_t getTotalSize() const { return totalSize_; }
    const std::shared_ptr<HalInterface>& getHalIn() const { return halIn_; }

private:
    friend class PackageDownload;

    // Called by the packages on the download worker.
    void packageStarted(PackageDownload& package);
    void packageProgress(PackageDownload& package, std::uint64_t count);
    void packageFinished(PackageDownload& package, int code, bool& retry);
    // The user's choice for a failed download; true when the job is to run again.
    bool askRetry(PackageDownload& package, int code);

    PackageStageListener& owner_;
    FeatureServices& features_;
    RunServices& run_;
    std::shared_ptr<HalInterface> halIn_;
    CString packageFolder_;
    std::vector<std::shared_ptr<PackageDownload>> packages_;
    std::uint32_t totalSize_ = 0;  // low 32 bits of the expected sizes
    std::atomic<std::uint32_t> finishedBytes_ {0};
    std::atomic<InstallationListener*> listener_ {nullptr};
    TransferRateMeter rateMeter_;  // only the download worker adds and reads
    std::atomic<bool> retryGranted_ {false};

    std::mutex mutex_;
    std::condition_variable finishedChanged_;
    std::size_t started_ = 0;   // packages queued by startDownloads
    std::size_t finished_ = 0;  // of those, the ones that reported their end
};
