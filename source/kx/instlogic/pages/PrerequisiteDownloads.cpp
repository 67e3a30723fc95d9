// The prerequisites page's downloads: the update bulletin, a newer empty installer and the
// installer's language files, and how their ends complete the checks.
#include <algorithm>

#include "platform/os/process/HandleApi.h"
#include "platform/os/process/ProcessApi.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FileEntrySink.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/LanguageDownloads.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"
#include "source/kx/instlogic/update/BulletinAcceptance.h"
#include "zellibs/zelutils/digest/Sha1.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/Log.h"

// Named, so that no other source of a unity batch meets these names.
namespace prerequisite_downloads {

// What a Content-Length may make us reserve at once; larger bodies grow as they arrive.
constexpr std::uint64_t kMaxReservation = 16u << 20;
constexpr DWORD kWriteChunk = 1u << 20;
// What a packed bulletin may unpack to: a real one is a few kilobytes of XML.
constexpr std::uint64_t kMaxBulletinBytes = 16u << 20;
constexpr DWORD kCreateNewConsole = 0x20000;

// Update-mask flags of an empty installer.
constexpr std::uint32_t kForNewInstall = 0x01;
constexpr std::uint32_t kForFeatureUpdate = 0x02;
constexpr std::uint32_t kForNewVersion = 0x04;
constexpr std::uint32_t kForInstalledTarget = 0x08;
constexpr std::uint32_t kForWebInstaller = 0x20;
// This flag and the two after it do not select a situation as the ones above do; they change how
// checkEmptyInstaller treats an installer that is announced.
constexpr std::uint32_t kNotReported = 0x40;
constexpr std::uint32_t kAskUser = 0x80;
constexpr std::uint32_t kKeepOriginal = 0x100;

}  // namespace prerequisite_downloads

// ---- Starting and stopping ----

void PagePrerequisitesLogic::startBulletinDownload()
{
    const CString url = getController().getInstallData()->getProperties().getLiveUpdateUrl();
    std::lock_guard<std::mutex> lock(jobsMutex_);
    // A running job is kept. bulletinJob_ is cleared only at the end of onFinished, so a call made
    // while the bulletin is being processed starts no second download.
    if (bulletinJob_)
        return;
    bulletinBytes_.clear();
    // The lock is held until the job is stored and registered. A callback that the worker makes at
    // once waits in classify or onFinished; without the lock it could find the field still empty
    // and be taken for JobKind::Other.
    bulletinJob_ = downloader_.enqueue(url, CString(), kDownloadTimeoutMs, this, DownloadBounds::text());
    unfinishedJobs_.insert(bulletinJob_.get());
}

void PagePrerequisitesLogic::startLanguageDownloads()
{
    if (languageDownloads_ && languageDownloads_->getCount() > 0)
        languageDownloads_->startAll();
}

void PagePrerequisitesLogic::startInstallerDownload()
{
    // Address, digest and size are those that checkEmptyInstaller stored, so this may run only
    // after updateAvailable(false) was reported.
    std::lock_guard<std::mutex> lock(jobsMutex_);
    installerBytes_.clear();
    installerJob_ = downloader_.enqueue(installerUrl_, installerDigest_, kDownloadTimeoutMs, this,
                                        DownloadBounds::file(installerSize_));
    unfinishedJobs_.insert(installerJob_.get());
}

// Returns false only when the user declines to stop; nothing has changed then. With nothing to
// stop it returns true without completing the checks. force skips the question.
bool PagePrerequisitesLogic::stopDownloads(bool force)
{
    // The copies keep the jobs alive even if onFinished drops them meanwhile. The question and the
    // cancelling run without jobsMutex_, which onFinished needs.
    std::shared_ptr<DownloadJob> bulletin, installer;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        bulletin = bulletinJob_;
        installer = installerJob_;
    }
    const bool languages = languageDownloads_ && languageDownloads_->getCount() > 0;
    if (!bulletin && !installer && !languages)
        return true;
    if (!force && !getController().getQuestions()->askStopUpdateSearch())
        return false;
    // Only the first one present is cancelled, in the order in which the stages follow one
    // another.
    if (bulletin)
        downloader_.cancel(bulletin);
    else if (installer)
        downloader_.cancel(installer);
    else
        languageDownloads_->cancelAll();
    downloadsEnded_ = true;
    completeChecks(true);
    return true;
}

void PagePrerequisitesLogic::completeChecks(bool offline)
{
    settleChecks(offline);
    notify([&](PrerequisiteObserver& to) { to.checksCompleted(); });
}

// Updates the state without telling the observer, which lets finishDownloads place its reports
// after the change.
void PagePrerequisitesLogic::settleChecks(bool offline)
{
    checksCompleted_ = true;
    // When the device check did not succeed, the controller's offline setting is left alone.
    if (deviceOk_)
        getController().setOffline(offline);
    languageFeatures_.clear();
    getController().getLanguageFeatures(languageFeatures_);
}

void PagePrerequisitesLogic::finishDownloads(int code, bool offline)
{
    // The run is settled before the report: a silent run that waits for it goes on with the
    // controller at once, and this thread must not change the controller after that.
    settleChecks(offline);
    notify([&](PrerequisiteObserver& to) { to.downloadsFinished(code); });
    notify([&](PrerequisiteObserver& to) { to.checksCompleted(); });
}

// ---- Downloader callbacks ----

PagePrerequisitesLogic::JobKind PagePrerequisitesLogic::classify(const DownloadJob& job)
{
    // Jobs are told apart by address. One that is neither the bulletin nor the installer is
    // JobKind::Other, for which bufferOf has no buffer, so its data is reported but not kept here.
    std::lock_guard<std::mutex> lock(jobsMutex_);
    if (&job == bulletinJob_.get())
        return JobKind::Bulletin;
    if (&job == installerJob_.get())
        return JobKind::Installer;
    return JobKind::Other;
}

std::vector<std::uint8_t>* PagePrerequisitesLogic::bufferOf(JobKind kind)
{
    if (kind == JobKind::Bulletin)
        return &bulletinBytes_;
    if (kind == JobKind::Installer)
        return &installerBytes_;
    return nullptr;
}

void PagePrerequisitesLogic::onContentLength(DownloadJob& job, std::uint64_t length)
{
    notify([&](PrerequisiteObserver& to) { to.downloadStarted(length >> 10); });
    // The reservation is only a start: an announced 50 MB reserves 16 MB, and onData lets the
    // buffer grow beyond that.
    if (auto* buffer = bufferOf(classify(job)))
        buffer->reserve(static_cast<size_t>(std::min(length, prerequisite_downloads::kMaxReservation)));
}

void PagePrerequisitesLogic::onStart(DownloadJob&) { }

bool PagePrerequisitesLogic::onData(DownloadJob& job, std::uint64_t count, const BYTE* bytes)
{
    // count is the size of this piece alone. A piece under 1024 bytes is reported as 0 KB, yet the
    // report still tells the observer that the download is alive.
    notify([&](PrerequisiteObserver& to) { to.downloadAdvanced(count >> 10); });
    if (auto* buffer = bufferOf(classify(job)); buffer && bytes && count > 0)
        buffer->insert(buffer->end(), bytes, bytes + count);
    return true;
}

// Works in three steps: find out under the lock which job ended, act on it without the lock, then
// drop the job under the lock again. When stopping_ is set, the middle step is left out but the
// job is still dropped.
void PagePrerequisitesLogic::onFinished(DownloadJob& job, int code, bool& retry)
{
    retry = false;
    JobKind kind = JobKind::Other;
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        if (&job == bulletinJob_.get())
            kind = JobKind::Bulletin;
        else if (&job == installerJob_.get())
            kind = JobKind::Installer;
    }
    // No lock of ours is held here: the steps below may ask the user.
    if (!stopping_) {
        if (kind == JobKind::Bulletin)
            bulletinFinished(code);
        else if (kind == JobKind::Installer)
            installerFinished(code);
        else
            endDownloads(code);
    }
    // The job is over only now: the destructor waits for this before the logic goes.
    std::lock_guard<std::mutex> lock(jobsMutex_);
    // The fields are compared afresh because the step above may have led to a new job being stored
    // there, which must not be dropped in place of this one.
    if (&job == bulletinJob_.get())
        bulletinJob_.reset();
    else if (&job == installerJob_.get())
        installerJob_.reset();
    // Only jobs entered by startBulletinDownload and startInstallerDownload are in the set; for
    // others erase returns 0 and nobody is woken.
    if (unfinishedJobs_.erase(&job) != 0)
        jobsEnded_.notify_all();
}

// Leads from the received bytes to the next stage. A newer installer comes before language files,
// and if either takes over, the checks are completed later by that stage.
void PagePrerequisitesLogic::bulletinFinished(int code)
{
    const CString location = getController().getInstallData()->getProperties().getLiveUpdateUrl();
    // The order matters: verifyBulletin replaces the packed bytes by the decoded ones, which
    // acceptBulletin and applyBulletinBytes then read.
    if (code == DOWNLOAD_OK && verifyBulletin(location, bulletinBytes_) && acceptBulletin()) {
        getController().applyBulletinBytes(bulletinBytes_);
        if (checkEmptyInstaller() || checkLanguageDownloads())
            return;
        endDownloads(DOWNLOAD_OK);
        return;
    }
    // The download itself worked, so the refusal gets a code of its own instead of the
    // downloader's.
    if (code == DOWNLOAD_OK) {
        LogPrintf(u"The update bulletin from %s was refused", location.GetString());
        endDownloads(kBulletinRefused);
        return;
    }
    downloadsEnded_ = true;
    bulletinBytes_.clear();
    finishDownloads(code, true);
}

// Once the newer installer runs, the checks are not completed here. If it could not be fetched or
// started, this installer carries on with the language files or ends with DOWNLOAD_OK: a failed
// self-update does not count as being offline.
void PagePrerequisitesLogic::installerFinished(int code)
{
    if (code == DOWNLOAD_OK && runReceivedInstaller(true)) {
        if (getController().getOptions().checkForUpdates) {
            notify([&](PrerequisiteObserver& to) { to.downloadsFinished(DOWNLOAD_OK); });
        }
        return;
    }
    if (checkLanguageDownloads())
        return;
    endDownloads(DOWNLOAD_OK);
}

// The code also decides the offline state: anything but DOWNLOAD_OK discards the bulletin bytes
// and completes the checks as offline.
void PagePrerequisitesLogic::endDownloads(int code)
{
    if (code != DOWNLOAD_OK) {
        downloadsEnded_ = true;
        bulletinBytes_.clear();
    }
    finishDownloads(code, code != DOWNLOAD_OK);
}

// ---- The bulletin ----

bool PagePrerequisitesLogic::verifyBulletin(const CString& liveUpdateUrl, std::vector<std::uint8_t>& bytes)
{
    // A bulletin with the extension xml is used as it came. Any other is LZMA data followed by its
    // SHA-1 digest.
    if (getExtension(liveUpdateUrl).CompareNoCase(u"xml") == 0)
        return true;
    // This also keeps the subtraction below from wrapping round. 1020 bytes split into 1000 of
    // data and 20 of digest.
    if (bytes.size() < Sha1::kDigestSize) {
        LogPrintf(u"The update bulletin is too short for its digest (%u bytes)", static_cast<unsigned>(bytes.size()));
        return false;
    }
    const size_t dataSize = bytes.size() - Sha1::kDigestSize;
    Sha1 sha;
    sha.update(bytes.data(), dataSize);
    BYTE digest[Sha1::kDigestSize] = {};
    sha.final(Sha1::kDigestSize, digest);
    // The digest covers the packed data and is compared first, so data damaged on the way is not
    // handed to the decoder.
    if (!std::equal(digest, digest + Sha1::kDigestSize, bytes.begin() + static_cast<std::ptrdiff_t>(dataSize))) {
        LogPrintf(u"The update bulletin does not match its digest");
        return false;
    }
    const std::vector<std::uint8_t> data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(dataSize));
    std::vector<std::uint8_t> decoded;
    if (data.empty() || !decodeLzmaBuffer(data, 0, decoded, prerequisite_downloads::kMaxBulletinBytes)) {
        LogPrintf(u"The update bulletin does not decode within %I64u bytes", prerequisite_downloads::kMaxBulletinBytes);
        return false;
    }
    // bytes changes only on success; after a refusal it still holds what was received.
    bytes = std::move(decoded);
    return true;
}

bool PagePrerequisitesLogic::acceptBulletin()
{
    return acceptUpdateBulletin(getController(), bulletinBytes_);
}

// ---- A newer empty installer ----

bool PagePrerequisitesLogic::checkEmptyInstaller()
{
    // The check runs once for each logic object. Later calls return false, which sends the caller
    // on to the language files. True means that a newer installer was started or offered, so the
    // caller must not complete the checks.
    if (emptyInstallerChecked_.exchange(true))
        return false;
    InstallerController& controller = getController();
    const InstallerOptions& options = controller.getOptions();
    const int ownRevision = getInstallerRevisionNumber();
    // Without an observer nobody could start the download that is offered below. A revision of 0
    // is not compared, and daily builds take part only if the option asks for it.
    if (!hasObserver() || options.checkForUpdates || options.uninstallMode || options.emptyInstaller ||
        ownRevision == 0 || (controller.isDailyBuild() && !options.checkInstallerAlsoDaily))
        return false;
    const auto& bulletin = controller.getUpdateBulletin();
    const auto entry = bulletin ? bulletin->findEmptyInstaller(controller.getInstallerPlatformId()) : nullptr;
    // An equal revision is not newer: 12 against an announced 12 ends here, against 13 it goes on.
    if (!entry || ownRevision >= entry->revision)
        return false;
    const std::uint32_t flags = entry->updateMask;
    if ((flags & prerequisite_downloads::kNotReported) == 0) {
        emptyInstallerInfoSet_ = true;
        emptyInstallerText_ = entry->digest;
        emptyInstallerTimestamp_ = entry->timestamp;
    }
    // Exactly one flag is needed, and the update mode outranks the web installer, which outranks
    // the state of the target. A mask of 0x09 serves new and existing installations, but in
    // feature-update mode 0x02 is needed and 0x09 & 0x02 is 0.
    std::uint32_t needed = 0;
    if (options.updateMode == UPDATE_MODE_NEW_VERSION)
        needed = prerequisite_downloads::kForNewVersion;
    else if (options.updateMode == UPDATE_MODE_FEATURES)
        needed = prerequisite_downloads::kForFeatureUpdate;
    else if (controller.isWebInstaller())
        needed = prerequisite_downloads::kForWebInstaller;
    else
        needed = controller.getInstalledLog()->getFeatureCount() != 0 ? prerequisite_downloads::kForInstalledTarget
                                                                      : prerequisite_downloads::kForNewInstall;
    if ((flags & needed) == 0)
        return false;
    if ((flags & prerequisite_downloads::kAskUser) != 0 && !controller.getQuestions()->askUpdateInstaller())
        return false;
    // The options can only be read through the reference, so a changed copy is handed back. This
    // happens before either path that can start the newer installer.
    InstallerOptions changed = options;
    changed.dontRemoveOrigInstaller = (flags & prerequisite_downloads::kKeepOriginal) != 0;
    controller.setStartOptions(changed);

    HalInterface& hal = *controller.getHalIn();
    CString temp;
    hal.getTempPath(temp);
    const CString folder = joinPath(temp, u"kx_empty_inst");
    // A failed creation is accepted when the folder is already there from an earlier run.
    if (!hal.createDirectory(folder) && !hal.exists(folder, nullptr)) {
        LogPrintf(u"Could not create %s", folder.GetString());
        return false;
    }
    CString name;
    // The revision is part of the name, so each revision has its own path: title "setup" and
    // revision 57 give setup_57.exe.
    name.Format(u"%s_%d.exe", getFileTitle(entry->url).GetString(), entry->revision);
    installerPath_ = joinPath(folder, name);
    if (hal.exists(installerPath_, nullptr)) {
        // A copy fetched earlier runs only when it is the announced file.
        if (computeFileDigest(controller.getHalIn(), installerPath_).CompareNoCase(entry->digest) == 0)
            return runReceivedInstaller(false);
        LogPrintf(u"The cached installer %s is not the announced one", installerPath_.GetString());
    }
    // Paths are gathered first and deleted afterwards, so the folder does not change while it is
    // being enumerated. A cached copy with the wrong digest goes the same way.
    std::shared_ptr<HalFindEnumerator> found;
    std::vector<CString> stale;
    for (bool more = hal.findFirst(folder, found); more; more = found->next()) {
        CString file;
        found->getName(file);
        if (!found->isDirectory())
            stale.push_back(joinPath(folder, file));
    }
    for (const CString& file : stale)
        hal.deleteFile(file);
    std::uint64_t total = 0, free = 0;
    // More than twice the size must be free: 40,000,000 bytes need over 80,000,000. The old files
    // are deleted beforehand so that their space counts. An entry without a size is refused.
    if (entry->size == 0 || !hal.getStoreInformation(folder, total, free) || free <= 2 * entry->size) {
        LogPrintf(u"No room for the newer installer (%llu bytes)", static_cast<unsigned long long>(entry->size));
        return false;
    }
    // These have to be set before the report, since the observer may have startInstallerDownload
    // called on another thread as soon as it hears of the update.
    installerDigest_ = entry->digest;
    installerSize_ = entry->size;
    installerUrl_ = entry->url;
    notify([&](PrerequisiteObserver& to) { to.updateAvailable(false); });
    return true;
}

// Writes the received bytes to installerPath_ first if downloaded is true; otherwise the file is
// already there. Each failure deletes the file, so a later run finds no unusable copy.
bool PagePrerequisitesLogic::runReceivedInstaller(bool downloaded)
{
    InstallerController& controller = getController();
    const auto hal = controller.getHalIn();
    if (downloaded) {
        FileEntrySink sink;
        bool written = !installerBytes_.empty() && sink.open(hal, installerPath_);
        // 2.5 MB are written as 1 MB, 1 MB and 0.5 MB. The first failed write ends the loop, and
        // an empty buffer counts as a failure from the start.
        for (size_t at = 0; written && at < installerBytes_.size();) {
            const DWORD count = static_cast<DWORD>(
                    std::min<size_t>(prerequisite_downloads::kWriteChunk, installerBytes_.size() - at));
            written = sink.write(count, installerBytes_.data() + at);
            at += count;
        }
        // The sink is ended after a failure too, before the file is deleted or started.
        sink.end();
        if (!written) {
            LogPrintf(u"Could not write the newer installer %s", installerPath_.GetString());
            hal->deleteFile(installerPath_);
            return false;
        }
    }
    CString line;
    PROCESS_INFORMATION info {};
    if (!controller.getNewInstallerCommandLine(GetCurrentProcess(), line) ||
        !hal->createProcess(installerPath_, line, prerequisite_downloads::kCreateNewConsole, info)) {
        LogPrintf(u"Could not start the newer installer %s", installerPath_.GetString());
        hal->deleteFile(installerPath_);
        return false;
    }
    // Closing the handles does not end the new process; nothing here waits for it.
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    notify([&](PrerequisiteObserver& to) { to.installerUpdateLaunched(); });
    return true;
}

// ---- Language files ----

bool PagePrerequisitesLogic::checkLanguageDownloads()
{
    // A bulletin without a first version offers no language files, so the caller completes the
    // checks.
    const auto& bulletin = getController().getUpdateBulletin();
    if (!bulletin || !bulletin->getFirstVersion() || !translations_ || !languageDownloads_)
        return false;
    translations_->mergeBulletinLanguages(*bulletin);
    if (translations_->queueLanguageDownloads(*languageDownloads_, *bulletin) == 0)
        return false;
    // Nothing is fetched yet: the files are only queued, and the observer's side has to call
    // startLanguageDownloads.
    return notify([](PrerequisiteObserver& to) { to.updateAvailable(true); });
}
