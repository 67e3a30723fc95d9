/*
 * Gathers downloadable packages in one list, probes them on the server, queues them and turns each
 * download's end into a call on the owner. The order is collectPackages, checkPresence,
 * startDownloads; a package added after that is not queued by the earlier call. The worker then
 * enters through packageStarted, packageProgress and packageFinished, while the caller's thread
 * may still be using the stage. The byte count, listener and retry flag are therefore atomic, and
 * the started and finished counters share a mutex with the destructor's wait.
 */
#include "source/kx/instlogic/download/FeaturePackages.h"

#include "platform/os/system/SystemApi.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/download/PackageCache.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/PackageStageListener.h"

namespace {

constexpr DWORD kPackageTimeoutMs = 10000;
constexpr std::int32_t kPackageDownloadRecord = 2;

// The last component of a name that may hold separators; "package" when nothing usable is left.
// Feature names of the bulletin come over plain HTTP and must not lead out of the package folder.
CString packageNameComponent(const CString& name)
{
    // ReverseFind gives -1 when the separator is absent, so a plain name is kept whole by Mid(0).
    // The larger index wins when both kinds occur: in "packs/maps\eu.zip" the cuts are 5 and 10,
    // and Mid(11) leaves "eu.zip".
    const int cut = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
    CString last = name.Mid(cut + 1);
    if (last.IsEmpty() || last == u"." || last == u"..")
        return u"package";
    return last;
}

}  // namespace

FeaturePackages::FeaturePackages(PackageStageListener& owner, DeviceServices& device, FeatureServices& features,
                                 RunServices& run)
    : owner_(owner), features_(features), run_(run), halIn_(device.getHalIn())
{
    features_.getPackageCache().getDownloadFolder(packageFolder_);
}

FeaturePackages::~FeaturePackages()
{
    // The packages refer back to this stage and the worker calls into it, so the members must stay
    // alive until the last report is counted.
    std::unique_lock lock(mutex_);
    finishedChanged_.wait(lock, [this] { return finished_ >= started_; });
}

void FeaturePackages::collectPackages(const std::vector<std::shared_ptr<Feature>>& features,
                                      std::vector<std::shared_ptr<Feature>>& withoutDownload,
                                      std::vector<std::shared_ptr<Feature>>& withDownload)
{
    // The new installer has no map record, so a Feature is made up from the last part of its url.
    // Neither output list is touched here: the caller sees no downloads in them although the stage
    // holds a package.
    if (run_.getWizardMode() == WIZARD_MODE_NEWER_INSTALLER) {
        const CString& url = features_.getSelfUpdateUrl();
        const auto installer = Feature::create(packageNameComponent(url));
        addPackage(installer, url, features_.getSelfUpdateSize(), features_.getSelfUpdatePath());
        return;
    }
    int counter = 0;
    std::vector<ItemRecord> records;
    for (const auto& feature : features) {
        features_.getItemMap().findAll(*feature, records);
        // Only a single record of the download kind with a non-zero value counts. A feature with
        // two records, or none, goes to withoutDownload even if one of them is a download.
        if (records.size() == 1 && records[0].kind == kPackageDownloadRecord && records[0].value != 0) {
            CString name;
            // The counter keeps file names apart when two features end in the same component:
            // "a/map.zip" and "b/map.zip" become tmp0000_map.zip and tmp0001_map.zip.
            name.Format(u"tmp%04d_", counter++);
            name += packageNameComponent(feature->getName());
            addPackage(feature, records[0].text, records[0].value, joinPath(packageFolder_, name));
            withDownload.push_back(feature);
        } else {
            withoutDownload.push_back(feature);
        }
    }
}

void FeaturePackages::addPackage(const std::shared_ptr<PayloadEntry>& entry, const CString& url, std::uint64_t size,
                                 const CString& path)
{
    // The entry must be tested before the package is built, because the PackageDownload
    // constructor reads the digest through it.
    if (!entry || size == 0 || url.IsEmpty() || path.IsEmpty())
        return;
    packages_.push_back(std::make_shared<PackageDownload>(*this, entry, url, size, path));
    totalSize_ += static_cast<std::uint32_t>(size);
}

bool FeaturePackages::checkPresence()
{
    // One missing package drops the whole list, including those already found, so a later
    // startDownloads queues nothing. This must run before queuing, since emptying the list
    // destroys packages that running jobs would still report to.
    for (const auto& package : packages_) {
        if (!features_.getDownloader().checkRemoteFile(package->getUrl(), kPackageTimeoutMs, package->getSize())) {
            traceLogFramed(u"Package at " + package->getUrl() + u" is not present");
            packages_.clear();
            return false;
        }
    }
    return true;
}

void FeaturePackages::startDownloads(InstallationListener* listener)
{
    // Stored before the first job is queued, because the worker may report progress as soon as one
    // exists.
    listener_ = listener;
    if (packages_.empty())
        return;
    if (listener)
        listener->downloadsStarted(totalSize_);
    {
        // The whole list is counted before anything is queued, so finished_ cannot run ahead of
        // started_ even when a package ends at once.
        std::lock_guard lock(mutex_);
        started_ += packages_.size();
    }
    // The job gets a plain pointer to the package as its listener. Ownership stays with packages_,
    // which must therefore keep the package until its end is reported.
    for (const auto& package : packages_) {
        package->job_ = features_.getDownloader().enqueue(package->getUrl(), package->getDigest(), kPackageTimeoutMs,
                                                          package.get(), DownloadBounds::file(package->getSize()));
    }
}

void FeaturePackages::cancelDownloads()
{
    // The downloader is given no list, so the request is not limited to this stage's packages. The
    // counters stay as they are; only packageFinished moves finished_.
    features_.getDownloader().cancelAll();
}

void FeaturePackages::clear()
{
    // Both counters return to zero under one lock, so a waiter sees 0 >= 0 and goes on. The
    // folder, the listener and the rate meter are kept.
    std::lock_guard lock(mutex_);
    packages_.clear();
    totalSize_ = 0;
    finishedBytes_ = 0;
    started_ = 0;
    finished_ = 0;
    finishedChanged_.notify_all();
}

void FeaturePackages::packageStarted(PackageDownload& package)
{
    owner_.onDownloadStarted(package.getEntry(), package);
}

void FeaturePackages::packageProgress(PackageDownload& package, std::uint64_t count)
{
    // onData has already added this piece to the package's count, so `done` includes it. With 3000
    // bytes from ended packages and 500 from this one, the listener hears 3500.
    const std::uint64_t done = package.getDone();
    if (auto* listener = listener_.load())
        listener->downloadMessage(package.getDisplayName(), finishedBytes_ + done);
    const DWORD now = GetTickCount();
    rateMeter_.addSample(now, now, count);
    // The remainder is taken from the entry's compressed size, not from the package size. The
    // comparison keeps the unsigned subtraction from wrapping: 1000 packed and 400 done leave 600,
    // while 1200 done give 0.
    const std::uint64_t packed = package.getEntry()->getCompressedSize();
    owner_.onDownloadProgress(rateMeter_.rate(), packed > done ? packed - done : 0);
}

bool FeaturePackages::askRetry(PackageDownload& package, int code)
{
    auto* listener = listener_.load();
    const auto feature = std::dynamic_pointer_cast<Feature>(package.getEntry());
    const bool skippable = feature && feature->isSkippable();
    // The skip question comes only after a granted retry; exchange reads and clears that mark in
    // one step. On a skippable feature's first failure the user is asked to retry, and a yes sets
    // the mark. If it fails again the skip question comes first, and its answer becomes the run's
    // copy-failed state.
    if (retryGranted_.exchange(false) && listener)
        run_.setCopyFailed(listener->askSkipFeatureDownload(package.getDisplayName()));
    // Once that state is set, later skippable features that fail are passed over without a retry
    // question.
    if (run_.getCopyFailed() && skippable)
        return false;
    if (!listener || !listener->askRetryFeatureDownload(package.getDisplayName(), code))
        return false;
    if (skippable)
        retryGranted_ = true;
    return true;
}

void FeaturePackages::packageFinished(PackageDownload& package, int code, bool& retry)
{
    // A cancelled download is not offered for retry. A granted retry leaves before any counting,
    // so the package stays unfinished for the destructor until a later attempt ends.
    if (code != DOWNLOAD_OK && code != DOWNLOAD_CANCELLED && askRetry(package, code)) {
        retry = true;
        return;
    }
    finishedBytes_ += static_cast<std::uint32_t>(package.getDone());
    const auto feature = std::dynamic_pointer_cast<Feature>(package.getEntry());
    if (code != DOWNLOAD_OK) {
        // A skipped package counts as success from here on, so downloadsFinished does not report
        // an error if it is the last one. Any other real failure cancels the remaining downloads
        // and fails the stage; a cancel alone does neither.
        if (run_.getCopyFailed() && feature && feature->isSkippable()) {
            owner_.onPackageSkipped(package.getEntry());
            code = DOWNLOAD_OK;
        } else if (code != DOWNLOAD_CANCELLED) {
            features_.getDownloader().cancelAll();
            owner_.onPackagesFailed();
        }
    } else {
        // The cache may name another path for a feature package, and the owner gets that one. A
        // new installer is used where it was downloaded.
        CString path = package.getPath();
        if (run_.getWizardMode() != WIZARD_MODE_NEWER_INSTALLER &&
            package.getEntry()->getEntryKind() == PayloadEntryKind::Feature)
            features_.getPackageCache().storeDownloaded(package.getEntry(), package.getPath(), path);
        owner_.onPackageReady(package.getEntry(), path);
    }
    // The end of the run is recognised by the address of the last package in the list, which
    // relies on that package being the last to end.
    if (!packages_.empty() && packages_.back().get() == &package) {
        if (auto* listener = listener_.load())
            listener->downloadsFinished(code, &package);
        owner_.onAllPackagesDone();
    }
    // Counted after all calls to the owner and listener, because the destructor may go on once the
    // count is reached. Notifying under the lock keeps it from destroying the condition variable
    // while notify_all still uses it.
    std::lock_guard lock(mutex_);
    ++finished_;
    finishedChanged_.notify_all();
}
