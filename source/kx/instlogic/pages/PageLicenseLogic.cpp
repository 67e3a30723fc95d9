/*
 * Gets the text of one licence and keeps whether it was accepted. A licence in the payload or a
 * package file is decoded at once; for an online one loadLicense hands back the url, and
 * startDownload queues a job whose callbacks gather the bytes, write them to a file and decode
 * that like any other package. One mutex guards the job, the counts and the text, the other the
 * calls to the observer. The two counts let the destructor wait until the end of each queued job
 * has been handled.
 */
#include "source/kx/instlogic/pages/PageLicenseLogic.h"

#include <algorithm>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/PackageTarget.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/pages/LicenseObserver.h"
#include "source/kx/instlogic/pages/TextEntrySink.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The package target of a licence package: its file goes into a text instead of onto the device,
// and its folders are passed over. A second file finds the text sink closed and fails.
class LicenceTextTarget : public PackageTarget {
public:
    explicit LicenceTextTarget(CString& text) : sink_(text) { }

    bool createFolder(const std::shared_ptr<FileList>&, const CString&) override { return true; }
    bool createFile(const std::shared_ptr<FileComponent>&, const CString&) override
    {
        if (!sink_.isOpen())
            return false;
        sink_.begin(kEntrySizeUnknown);
        return true;
    }
    bool write(DWORD count, const std::uint8_t* bytes) override { return sink_.write(count, bytes); }
    bool endFile() override { return sink_.end(); }

private:
    TextEntrySink sink_;
};

}  // namespace

PageLicenseLogic::PageLicenseLogic(InstallerController& controller) : PageLogic(controller) { }

PageLicenseLogic::~PageLicenseLogic()
{
    // Goes first, so that the end which the cancel brings about finds no observer in onFinished.
    setObserver(nullptr);
    std::shared_ptr<DownloadJob> job;
    {
        // Only the pointer is copied under the lock: onFinished locks mutex_ too, so cancelling
        // while holding it could block the job's end.
        std::lock_guard lock(mutex_);
        job = job_;
    }
    getController().getDownloader().cancel(job);
    // Every queued job ends exactly once, by its end or by the cancel: wait until each has.
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return finished_ >= started_; });
}

bool PageLicenseLogic::runUnattended()
{
    acceptLicense();
    return true;
}

void PageLicenseLogic::setObserver(LicenseObserver* observer)
{
    std::lock_guard lock(observerMutex_);
    observer_ = observer;
}

void PageLicenseLogic::acceptLicense()
{
    // Acceptance is the licence object itself, so with no licence found this stores null and the
    // page stays unaccepted.
    getController().setAcceptedEula(getController().findEula());
}

void PageLicenseLogic::declineLicense()
{
    getController().setAcceptedEula(nullptr);
}

bool PageLicenseLogic::isAccepted() const
{
    return getController().getAcceptedEula() != nullptr;
}

bool PageLicenseLogic::loadLicense(CString& url)
{
    online_ = false;
    const std::shared_ptr<Feature> licence = getController().findEula();
    if (!licence)
        return false;
    std::vector<ItemRecord> records;
    if (!getController().getItemMap().findAll(*licence, records) || records.empty()) {
        LogPrintf(u"Licence %s has no source", licence->getName().GetString());
        return false;
    }
    // Only the first source counts. Its text field is a url for a download and a path for a
    // package file; a payload entry is found through the feature instead.
    const ItemRecord& record = records.front();
    if (record.kind == ITEM_DOWNLOAD) {
        online_ = true;
        url = record.text;
        return true;
    }
    CString text;
    if (record.kind == ITEM_PACKAGE_FILE)
        decodeTextFile(getController().getHalIn(), record.text, text);
    else
        decodePayloadEntry(*licence, text);
    std::lock_guard lock(mutex_);
    licenceText_ = text;
    return false;
}

void PageLicenseLogic::startDownload(const CString& url)
{
    const std::shared_ptr<Feature> licence = getController().findEula();
    const CString digest = licence ? licence->getDigest() : CString();
    {
        // Counted before the job is queued, because the worker may finish it before enqueue
        // returns and the destructor must not miss it.
        std::lock_guard lock(mutex_);
        ++started_;
    }
    auto job = getController().getDownloader().enqueue(url, digest, kDownloadTimeoutMs, this, DownloadBounds::text());
    // The worker may have ended the job already; then it is not kept.
    std::lock_guard lock(mutex_);
    const DownloadJob::State state = job->state();
    // Clearing job_ is onFinished's work, so a job stored after that call would stay, and
    // stopDownload would take it for a running one.
    if (state != DownloadJob::Done && state != DownloadJob::Cancelled)
        job_ = std::move(job);
}

bool PageLicenseLogic::stopDownload(bool force)
{
    std::shared_ptr<DownloadJob> job;
    {
        std::lock_guard lock(mutex_);
        job = job_;
    }
    if (!job)
        return true;
    const auto& questions = getController().getQuestions();
    if (!force && questions && !questions->askStopEulaDownload())
        return false;
    getController().getDownloader().cancel(job);
    return true;
}

CString PageLicenseLogic::getLicenceText() const
{
    std::lock_guard lock(mutex_);
    return licenceText_;
}

bool PageLicenseLogic::decodeTextFile(const std::shared_ptr<HalInterface>& hal, const CString& path, CString& text)
{
    CString decoded;
    LicenceTextTarget target(decoded);
    FeaturePackageSink sink(&getController().getPathContext(), target, *hal);
    sink.disablePathExpansion();
    HalFile file;
    std::uint64_t size = 0;
    if (!file.openForRead(hal, path) || !file.getSize64(size))
        LogPrintf(u"Licence package %s cannot be opened", path.GetString());
    else if (!decodeLzmaEntry(*hal, file.handle(), size, sink))
        LogPrintf(u"Licence package %s does not decode", path.GetString());
    // The caller's text is replaced even after a failure, and the result goes by the text, not by
    // the decoder's success.
    text = decoded;
    return !text.IsEmpty();
}

bool PageLicenseLogic::decodePayloadEntry(const Feature& licence, CString& text)
{
    CString decoded;
    LicenceTextTarget target(decoded);
    HalInterface& hal = *getController().getHalIn();
    FeaturePackageSink sink(&getController().getPathContext(), target, hal);
    sink.disablePathExpansion();
    if (!getController().getPayloadArchive().extractEntry(licence.getEntryPath(), sink))
        LogPrintf(u"Licence entry %s does not decode", licence.getEntryPath().GetString());
    text = decoded;
    return !text.IsEmpty();
}

// Serves both the announced length and the size of each block. The 64-bit value is split into its
// low and high halves: 0x100000005 arrives as 5 and 1. The observer is called with observerMutex_
// held, so it must not call setObserver from there.
void PageLicenseLogic::notifyAdvanced(std::uint64_t value)
{
    std::lock_guard lock(observerMutex_);
    if (observer_)
        observer_->downloadAdvanced(static_cast<std::uint32_t>(value), static_cast<std::uint32_t>(value >> 32));
}

void PageLicenseLogic::onContentLength(DownloadJob&, std::uint64_t length)
{
    notifyAdvanced(length);
    // The length is the server's claim: the buffer grows past the reservation as blocks come.
    receivedBytes_.reserve(static_cast<size_t>(std::min(length, kMaxReservation)));
}

void PageLicenseLogic::onStart(DownloadJob&) { }

bool PageLicenseLogic::onData(DownloadJob&, std::uint64_t count, const BYTE* bytes)
{
    notifyAdvanced(count);
    receivedBytes_.insert(receivedBytes_.end(), bytes, bytes + count);
    return true;
}

void PageLicenseLogic::onFinished(DownloadJob& job, int code, bool&)
{
    {
        std::lock_guard lock(mutex_);
        // startDownload may not have stored this job yet, or job_ may hold a later one, so only a
        // match is cleared.
        if (job_.get() == &job)
            job_.reset();
    }
    // The text is stored before the observer hears of the end, so it can fetch it at once.
    if (code == DOWNLOAD_OK)
        takeDownloadedText();
    // The swap gives the memory back, which clear would not, and leaves the next job an empty
    // buffer.
    std::vector<std::uint8_t>().swap(receivedBytes_);
    {
        std::lock_guard lock(observerMutex_);
        if (observer_)
            observer_->downloadEnded(code);
    }
    // Last step: once finished_ catches up, the destructor may go on, so nothing of the object may
    // be used after this block.
    std::lock_guard lock(mutex_);
    ++finished_;
    ended_.notify_all();
}

void PageLicenseLogic::takeDownloadedText()
{
    const auto& halIn = getController().getHalIn();
    const CString path = joinPath(getController().getWorkFolder(), u"license.txt");
    if (writeWholeFile(halIn, receivedBytes_, path)) {
        CString text;
        decodeTextFile(halIn, path, text);
        std::lock_guard lock(mutex_);
        licenceText_ = text;
    } else {
        LogPrintf(u"Licence download cannot be written to %s", path.GetString());
    }
    // Runs after both branches, so a file written only in part goes as well.
    halIn->deleteFile(path);
}
