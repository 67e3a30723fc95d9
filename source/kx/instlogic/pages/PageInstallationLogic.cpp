/*
 * Runs the installation process and translates its reports into calls on the page's observer.
 * startInstallation hands control to the process, which is given this object as its listener; its
 * reports pass through notify, which holds the observer lock during the call and drops the report
 * when no observer is set. Results are also written to the controller, outside the reports, so
 * they are kept without a page. Questions bypass the observer and go to the controller's
 * InstallerQuestions, where a missing handler counts as no. Cancelling takes two steps:
 * requestCancel pauses, then confirmCancel or resumeInstallation decides.
 */
#include "source/kx/instlogic/pages/PageInstallationLogic.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/backup/FullBackupWriter.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/download/DownloadJob.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/pages/ConsoleInstallationObserver.h"
#include "source/kx/instlogic/pages/InstallationObserver.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Byte counts are shown in KB.
std::uint64_t shownKilobytes(std::uint64_t bytes)
{
    // Rounds down: 1023 bytes give 0 and 1536 give 1. Range and position both go through here, so
    // a position equal to the total also meets the end of the range.
    return bytes >> 10;
}

std::uint32_t shownLowWord(std::uint64_t value)
{
    return static_cast<std::uint32_t>(value);
}

}  // namespace

PageInstallationLogic::PageInstallationLogic(InstallerController& controller)
    : PageInstallationLogic(controller, std::make_unique<InstallationSteps>())
{
}

// The process receives a reference to *steps_, so steps_ has to be declared before process_ in the
// class: members are initialised in the order of declaration, not of this list, and destroyed in
// reverse.
PageInstallationLogic::PageInstallationLogic(InstallerController& controller, std::unique_ptr<InstallationSteps> steps)
    : PageLogic(controller),
      steps_(std::move(steps)),
      process_(std::make_unique<InstallationProcess>(controller, controller.getPayloadArchive(), this, *steps_))
{
}

PageInstallationLogic::~PageInstallationLogic()
{
    // The run reports to this object, and asks its process, until its thread has ended. A running
    // run is waited for; a paused one waits for the answer to the cancel question, which nobody can
    // give once the page has gone, so it is cancelled and woken first.
    if (process_->getState() == InstallationProcess::Paused)
        process_->cancel();
    // Has to happen in the destructor's body: the members that the run's reports use, such as the
    // lock and the observer pointer, are destroyed right after it.
    process_->join();
}

bool PageInstallationLogic::runUnattended()
{
    ConsoleInstallationObserver console(*this);
    // canGoNext is asked after the run has ended, and not at all when the run reports failure.
    return console.run() && canGoNext();
}

void PageInstallationLogic::setObserver(InstallationObserver* observer)
{
    // Waits for a report in progress, so after this returns notify no longer calls the previous
    // observer and the page may go away.
    std::lock_guard<std::mutex> lock(observerLock_);
    observer_ = observer;
}

template <typename Report> void PageInstallationLogic::notify(Report&& report)
{
    // The report runs under the lock and before notify returns, which is why callers may capture
    // their arguments by reference. The mutex is not recursive: an observer that called
    // setObserver from within a report would block itself. Without an observer the report is not
    // run at all, so anything that must happen in every run belongs outside the lambda.
    std::lock_guard<std::mutex> lock(observerLock_);
    if (InstallationObserver* observer = observer_.load())
        report(*observer);
}

void PageInstallationLogic::startInstallation()
{
    // In this mode the end is reported before startInstallation returns, on the caller's thread,
    // so the observer must already be set and ready for installEnded.
    if (getController().getOptions().configMode == CONFIG_MODE_MAKE) {
        // The choices were recorded when the run was made; nothing is installed.
        installSucceeded();
        return;
    }
    process_->start();
}

void PageInstallationLogic::requestCancel()
{
    // Paused first, so the run does not go on while the user thinks. The answer must come back
    // through confirmCancel or resumeInstallation, otherwise the run stays paused. The question is
    // asked without the observer lock; held under it, it would block every report and setObserver
    // until it was answered.
    process_->pause();
    // The page asks on the main thread, which is also the only one that changes the observer.
    if (InstallationObserver* observer = observer_.load())
        observer->confirmAbort();
}

void PageInstallationLogic::confirmCancel()
{
    process_->cancel();
}

void PageInstallationLogic::resumeInstallation()
{
    process_->resume();
}

bool PageInstallationLogic::hasPackageDownloads() const
{
    return process_->hasPackages();
}

bool PageInstallationLogic::hasRedistributableDownloads() const
{
    return getController().getRedistributableInstaller().isAnyPackageMissing();
}

int PageInstallationLogic::getBannerCount() const
{
    const InstallerOptions& options = getController().getOptions();
    // A run that creates a backup shows no banners, unless its update mode is that of a new
    // version.
    if (options.createBackup && options.updateMode != UPDATE_MODE_NEW_VERSION)
        return 0;
    return getController().getInstallData()->getBannerCount();
}

int PageInstallationLogic::getBannerInterval() const
{
    return static_cast<int>(getController().getInstallData()->getBannerInterval());
}

CString PageInstallationLogic::getBanner(int index, int screenKind, CString& link) const
{
    // Emptied first, so each early return leaves no link from an earlier banner behind. The range
    // check uses getBannerCount, so a run without banners refuses every index; with three banners
    // 0 to 2 are valid. An empty path also means that the banner has no image for this kind of
    // screen.
    link.Empty();
    if (index < 0 || index >= getBannerCount())
        return CString();
    const auto& banner = getController().getInstallData()->getBanner(index);
    if (!banner->isScreenAvailable(screenKind))
        return CString();
    link = banner->getLink();
    return joinPath(getController().getWorkFolder(), banner->getImagePath(screenKind, true));
}

bool PageInstallationLogic::leavesWizard() const
{
    const InstallerOptions& options = getController().getOptions();
    return options.configMode == CONFIG_MODE_USE || options.noWelcome;
}

bool PageInstallationLogic::isNewerInstallerRun() const
{
    return getController().getWizardMode() == WIZARD_MODE_NEWER_INSTALLER;
}

void PageInstallationLogic::showStatus(int kind)
{
    notify([kind](InstallationObserver& o) { o.setStatusKind(kind); });
}

// ---- Progress and phases ----

void PageInstallationLogic::begin(std::uint64_t totalItems)
{
    // The range here is a number of items, and onFile reports its position in the same unit.
    // installStarted and rollbackStarted set the same range in KB, so each phase has to set its
    // range before its first position.
    notify([totalItems](InstallationObserver& o) { o.setInstallRange(totalItems); });
}

void PageInstallationLogic::onFile(const CString& path, std::uint64_t itemsDone)
{
    notify([&](InstallationObserver& o) { o.setInstallProgress(path, itemsDone); });
}

void PageInstallationLogic::oldInstallationRemovalStarted()
{
    showStatus(INSTALL_STATUS_REMOVING_OLD_INSTALLATION);
}

void PageInstallationLogic::oldInstallationRemovalFinished()
{
    notify([](InstallationObserver& o) { o.restoreOnTop(); });
}

void PageInstallationLogic::operationProgress(const CString& text, std::uint32_t position, std::uint32_t)
{
    notify([&](InstallationObserver& o) { o.setInstallPosition(text, position); });
}

void PageInstallationLogic::packageCheckStarted()
{
    showStatus(INSTALL_STATUS_CHECKING_PACKAGES);
}

void PageInstallationLogic::programRemovalStarted()
{
    showStatus(INSTALL_STATUS_UNINSTALLING);
}

void PageInstallationLogic::wipeStarted()
{
    showStatus(INSTALL_STATUS_CLEANING_FOLDERS);
}

void PageInstallationLogic::featureRemovalStarted()
{
    showStatus(INSTALL_STATUS_REMOVING_FEATURES);
}

void PageInstallationLogic::installerDownloadStarted()
{
    showStatus(INSTALL_STATUS_DOWNLOADING_INSTALLER);
}

void PageInstallationLogic::copyStarted()
{
    showStatus(INSTALL_STATUS_COPY_STARTING);
}

void PageInstallationLogic::installStarted()
{
    // Status and range go out in one report, so the observer cannot be replaced between them and a
    // page gets both or neither. The total is read before the lock is taken.
    const std::uint64_t range = shownKilobytes(process_->getTotalBytes());
    notify([range](InstallationObserver& o) {
        o.setStatusKind(INSTALL_STATUS_INSTALLING);
        o.setInstallRange(range);
    });
}

void PageInstallationLogic::rollbackStarted()
{
    // The range is set anew from the process's total, in the KB that bytesCopied uses for its
    // positions.
    const std::uint64_t range = shownKilobytes(process_->getTotalBytes());
    notify([range](InstallationObserver& o) {
        o.setStatusKind(INSTALL_STATUS_ROLLBACK);
        o.setInstallRange(range);
    });
}

void PageInstallationLogic::featureRetryStarted()
{
    // Opens the validation display that progressRewound closes again.
    notify([](InstallationObserver& o) { o.beginValidation(); });
}

void PageInstallationLogic::progressRewound(std::uint64_t)
{
    notify([](InstallationObserver& o) { o.endValidation(); });
}

void PageInstallationLogic::bytesCopied(const CString& text, std::uint64_t bytes)
{
    notify([&](InstallationObserver& o) { o.setInstallProgress(text, shownKilobytes(bytes)); });
}

void PageInstallationLogic::waitingForDownloads(bool waiting)
{
    notify([waiting](InstallationObserver& o) { o.setWaitingForDownload(waiting); });
}

void PageInstallationLogic::remainingTime(std::uint32_t shownSeconds, std::uint32_t computedSeconds)
{
    notify([=](InstallationObserver& o) { o.setSecondsRemaining(shownSeconds, computedSeconds); });
}

// ---- Downloads ----

void PageInstallationLogic::downloadsStarted(std::uint64_t totalBytes)
{
    // One thousandth of the total in bytes: 50,000,000 give a window of 50,000. Below 1000 bytes
    // it is 0, and then a repeat is dropped just when its position has not moved.
    messageWindow_ = totalBytes / 1000;
    notify([totalBytes](InstallationObserver& o) { o.setDownloadSize(shownLowWord(totalBytes)); });
}

// The same item within one thousandth of the total since its last message is not shown again.
void PageInstallationLogic::downloadMessage(const CString& displayName, std::uint64_t bytesDone)
{
    // The first test guards the unsigned subtraction, which would wrap to a huge number if the
    // position went back; such a message is shown. With a window of 50,000 and a last message at
    // 100,000, the same name at 120,000 is dropped and at 151,000 shown. A dropped message leaves
    // the stored position alone, so small steps add up until one is shown.
    const bool near = bytesDone >= lastMessagePosition_ && bytesDone - lastMessagePosition_ <= messageWindow_;
    if (near && displayName == lastMessage_)
        return;
    lastMessagePosition_ = bytesDone;
    lastMessage_ = displayName;
    notify([&](InstallationObserver& o) { o.setDownloadProgress(displayName, shownLowWord(bytesDone)); });
}

void PageInstallationLogic::downloadsFinished(int code, const PackageDownload*)
{
    // Fetching a newer installer shows no download end.
    if (isNewerInstallerRun())
        return;
    const bool failed = code != DOWNLOAD_OK;
    notify([failed](InstallationObserver& o) { o.downloadEnded(failed); });
}

// ---- Results ----

void PageInstallationLogic::installSucceeded()
{
    InstallerController& controller = getController();
    // Read once, so the stored result and the flag given to the page agree.
    const bool madeChanges = controller.hasMadeChanges();
    // make_config keeps the result of writing its file.
    if (controller.getOptions().configMode != CONFIG_MODE_MAKE)
        controller.setInstallResult(madeChanges ? InstallerController::kResultSuccess
                                                : InstallerController::kResultNothingChanged);
    const bool leave = leavesWizard();
    notify([=](InstallationObserver& o) { o.installEnded(true, madeChanges, leave); });
}

void PageInstallationLogic::installFailed(int)
{
    // The result is set before the page hears of the end, so a page that reads it in installEnded
    // finds the final value. The page is told of no changes here, whatever the run did before it
    // failed.
    InstallerController& controller = getController();
    // A result the run already gave (rolled back, cancelled) stays.
    if (controller.getInstallResult() == InstallerController::kResultSuccess)
        controller.setInstallResult(InstallerController::kResultFailed);
    const bool leave = leavesWizard();
    notify([leave](InstallationObserver& o) { o.installEnded(false, false, leave); });
}

// ---- Backups ----

void PageInstallationLogic::backupStarted(bool writing, std::uint32_t range, std::uint32_t)
{
    notify([=](InstallationObserver& o) {
        o.setStatusKind(writing ? INSTALL_STATUS_BACKUP : INSTALL_STATUS_RESTORE);
        o.setBackupRange(range);
    });
}

void PageInstallationLogic::backupProgress(const CString& text, std::uint32_t percent, std::uint32_t)
{
    notify([&](InstallationObserver& o) { o.setBackupPosition(text, percent); });
}

void PageInstallationLogic::backupFinished(int code, int)
{
    // Failure is the starting value, so a code other than done or cancelled counts as failed and
    // is logged. Unlike installFailed, this replaces any earlier result. The page learns just
    // success or not; a cancelled backup reaches it as not succeeded, and the controller's result
    // tells the two apart.
    int result = InstallerController::kResultFailed;
    if (code == FullBackupWriter::kDone)
        result = InstallerController::kResultSuccess;
    else if (code == FullBackupWriter::kCancelled)
        result = InstallerController::kResultCancelled;
    else
        LogPrintf(u"Backup run ended with code %d", code);
    getController().setInstallResult(result);
    const bool succeeded = code == FullBackupWriter::kDone;
    notify([succeeded](InstallationObserver& o) { o.backupEnded(succeeded); });
}

// ---- Redistributables ----

void PageInstallationLogic::redistributablesStarted(int count)
{
    notify([count](InstallationObserver& o) { o.beginRedistributables(count); });
}

void PageInstallationLogic::redistributableStarted(const CString& shortName)
{
    notify([&](InstallationObserver& o) { o.redistributableStarted(shortName); });
}

void PageInstallationLogic::redistributableSucceeded()
{
    notify([](InstallationObserver& o) { o.redistributableEnded(); });
}

void PageInstallationLogic::redistributablesFinished()
{
    notify([](InstallationObserver& o) { o.refreshInstallProgress(); });
}

// ---- Questions and messages: they reach the user with or without a page ----

bool PageInstallationLogic::askRetryFeatureDownload(const CString& displayName, int)
{
    // A newer installer is fetched once; a failure is not retried.
    if (isNewerInstallerRun())
        return false;
    // Without a question handler the answer is no, here and in the questions below, so a run that
    // nobody attends does not wait for a reply. The pointer is borrowed and must stay valid until
    // the question returns.
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askRetryFeatureDownload(displayName);
}

bool PageInstallationLogic::askSkipFeatureDownload(const CString& displayName)
{
    if (isNewerInstallerRun())
        return false;
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askSkipFeatureDownload(displayName);
}

bool PageInstallationLogic::askResumeInstall()
{
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askResumeInstall();
}

bool PageInstallationLogic::askSkipFeatureInstall(const CString& featureName)
{
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askSkipFeatureInstall(featureName);
}

bool PageInstallationLogic::askRetryUninstall()
{
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askRetryUninstall();
}

bool PageInstallationLogic::askForceUninstall()
{
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askForceUninstall();
}

bool PageInstallationLogic::askResumeUninstall(std::uint32_t, std::uint32_t)
{
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askResumeUninstall();
}

bool PageInstallationLogic::askRollback()
{
    InstallerQuestions* questions = getController().getQuestions().get();
    return questions != nullptr && questions->askRollback();
}

void PageInstallationLogic::installError(const CString& name)
{
    CString code;
    // The number shown is the controller's last redistributable error in decimal, not a value
    // handed in, so it has to be up to date before this is called.
    code.Format(u"%d", static_cast<int>(getController().getRedistLastError()));
    if (const auto& questions = getController().getQuestions())
        questions->showInstallFailed(name, code);
}

void PageInstallationLogic::registrationFailed(const CString& name, bool registering)
{
    // Without a question handler the message is dropped and nothing is recorded here.
    if (const auto& questions = getController().getQuestions())
        questions->showRegistrationError(name, registering);
}
