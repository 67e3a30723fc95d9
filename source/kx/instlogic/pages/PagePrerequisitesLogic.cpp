// The page's life, its integrity check, what it shows and what happens when the user leaves it.
// The device and connection checks and the downloads are in the two files beside this one.
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"

#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/languages/FontCoverage.h"
#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/LanguageDownloads.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"
#include "source/kx/instlogic/maintenance/ProgramRemoval.h"
#include "source/kx/instlogic/pages/UpdateCheckWorker.h"
#include "source/kx/instlogic/update/LanguagePackages.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"
#include "platform/ui/window/ThreadJoin.h"

PagePrerequisitesLogic::PagePrerequisitesLogic(InstallerController& controller, Downloader& downloader)
    : PageLogic(controller), downloader_(downloader)
{
    // An earlier check in this process that passed is not repeated; the separate state also counts
    // as passed in isReadyForNext.
    if (integrityPassed_)
        integrityState_ = kIntegrityPassedEarlier;
    controller.getPageSequence().setWizardMode(WIZARD_MODE_PREREQUISITES);
    controller.fireEvent(u"PREREQ-ENTER");
}

PagePrerequisitesLogic::~PagePrerequisitesLogic()
{
    // From here on nothing reports and no job starts a further step: the jobs are cancelled and
    // their ends ignored, so no job calls into a logic that is gone.
    stopping_ = true;
    stopIntegrityCheck();
    std::shared_ptr<DownloadJob> bulletin, installer;
    {
        // Copied so that the cancels run without jobsMutex_: a job's end needs it to leave
        // unfinishedJobs_, and holding it could block the very ends waited for below.
        std::lock_guard<std::mutex> lock(jobsMutex_);
        bulletin = bulletinJob_;
        installer = installerJob_;
    }
    if (bulletin)
        downloader_.cancel(bulletin);
    if (installer)
        downloader_.cancel(installer);
    // A job that had already ended may still be inside its last call.
    std::unique_lock<std::mutex> lock(jobsMutex_);
    jobsEnded_.wait(lock, [this] { return unfinishedJobs_.empty(); });
    lock.unlock();
    languageDownloads_.reset();
}

void PagePrerequisitesLogic::resetProcessStateForTests()
{
    integrityPassed_ = false;
    emptyInstallerChecked_ = false;
    proxyQuestionAsked_ = false;
}

// A new-version update has one condition more than the other runs: a bulletin that holds several
// versions.
bool PagePrerequisitesLogic::canGoNext()
{
    const bool versionsKnown = !isNewVersionUpdate() || (getController().getUpdateBulletin() &&
                                                         getController().getUpdateBulletin()->hasSeveralVersions());
    return versionsKnown && isReadyForNext() && deviceOk_;
}

void PagePrerequisitesLogic::onLeave()
{
    getController().fireEvent(u"PREREQ-EXIT");
}

bool PagePrerequisitesLogic::isReadyForNext() const
{
    // Read once, since the check thread may change the state between the two comparisons.
    const int state = integrityState_;
    return (state == kIntegrityPassed || state == kIntegrityPassedEarlier) && checksCompleted_;
}

// ---- The integrity check ----

void PagePrerequisitesLogic::restartChecks(WORD word)
{
    // Cleared before the report, so an observer that asks isReadyForNext from it gets false.
    checksCompleted_ = false;
    downloadsEnded_ = false;
    notify([&](PrerequisiteObserver& to) { to.checksRestarted(word, 0); });
    startIntegrityCheck();
}

// Not a mere question: for the runs listed below it also marks the check as passed, because
// isReadyForNext and runUnattended go by the state. integrityPassed_ is left alone there, so a
// later page in this process decides again from its options.
bool PagePrerequisitesLogic::isIntegrityCheckNeeded()
{
    const int state = integrityState_;
    if (state == kIntegrityPassed || state == kIntegrityPassedEarlier)
        return false;
    const InstallerOptions& options = getController().getOptions();
    if (options.configMode == CONFIG_MODE_MAKE || options.updateMode != UPDATE_MODE_NONE || options.checkForUpdates ||
        options.uninstallMode || options.rebootAsAdmin) {
        integrityState_ = kIntegrityPassed;
        return false;
    }
    return true;
}

void PagePrerequisitesLogic::startIntegrityCheck()
{
    if (!isIntegrityCheckNeeded()) {
        // Reported although no thread ran, so the observer gets the same end as after a real
        // check.
        notify([&](PrerequisiteObserver& to) { to.integrityCheckEnded(true, kIntegrityPassed); });
        return;
    }
    // A check that failed before is stopped and joined before its thread object is replaced.
    stopIntegrityCheck();
    {
        std::lock_guard<std::mutex> lock(checkMutex_);
        // Reset only after the join: earlier, the old thread could miss its abort, and left set it
        // would end the new one before its first entry.
        abortCheck_ = false;
    }
    checkThread_ = startWorkerThread([this] { runIntegrityCheck(); }, "kx-integrity");
}

void PagePrerequisitesLogic::pauseIntegrityCheck()
{
    {
        std::lock_guard<std::mutex> lock(checkMutex_);
        if (integrityState_ != kIntegrityRunning)
            return;
        integrityState_ = kIntegrityPaused;
    }
    checkCondition_.notify_all();
}

void PagePrerequisitesLogic::resumeIntegrityCheck()
{
    {
        std::lock_guard<std::mutex> lock(checkMutex_);
        if (integrityState_ != kIntegrityPaused)
            return;
        integrityState_ = kIntegrityRunning;
    }
    checkCondition_.notify_all();
}

void PagePrerequisitesLogic::stopIntegrityCheck()
{
    if (!checkThread_.joinable())
        return;
    {
        // Set under the mutex so that a thread just going to sleep in waitWhilePaused cannot miss
        // it. The flag is read only between entries, so the join lasts until the entry in hand is
        // verified.
        std::lock_guard<std::mutex> lock(checkMutex_);
        abortCheck_ = true;
    }
    checkCondition_.notify_all();
    // Keeps handling sent messages, so a check thread whose report waits on a window of this
    // thread can still finish.
    platform::ui::joinServingSentMessages(checkThread_);
}

// False when the check is to end.
bool PagePrerequisitesLogic::waitWhilePaused()
{
    std::unique_lock<std::mutex> lock(checkMutex_);
    checkCondition_.wait(lock, [this] { return integrityState_ != kIntegrityPaused || abortCheck_; });
    return !abortCheck_;
}

// Runs on the check thread for the page and on the caller's own thread in runUnattended. The first
// loop adds up the stored sizes; the second verifies the entries in archive order and stops at the
// first bad one.
void PagePrerequisitesLogic::runIntegrityCheck()
{
    integrityState_ = kIntegrityRunning;
    PayloadArchive& archive = getController().getArchive();
    const unsigned count = archive.getEntryCount();
    std::vector<ArchiveEntry> entries;
    std::uint64_t total = 0;
    for (unsigned i = 0; i < count; ++i) {
        entries.push_back(archive.getEntry(i));
        total += entries.back().storedSize;
    }
    std::uint64_t done = 0;
    for (const ArchiveEntry& entry : entries) {
        // An aborted check returns without a report and without a result, so the next
        // startIntegrityCheck runs it from the beginning.
        if (!waitWhilePaused())
            return;
        int error = 0;
        if (!archive.verifyEntry(entry.name, error)) {
            LogPrintf(u"Payload entry %s failed its check (%d)", entry.name.GetString(), error);
            integrityState_ = kIntegrityFailed;
            notify([&](PrerequisiteObserver& to) { to.integrityCheckEnded(false, kIntegrityFailed); });
            return;
        }
        // Progress goes by stored bytes, not by entries: with sizes 300 and 100 the reports are 75
        // and 100.
        done += entry.storedSize;
        // An archive of empty entries is whole at once.
        const int percent = total == 0 ? 100 : static_cast<int>(done * 100 / total);
        notify([&](PrerequisiteObserver& to) { to.integrityCheckProgress(percent); });
    }
    integrityPassed_ = true;
    integrityState_ = kIntegrityPassed;
    notify([&](PrerequisiteObserver& to) { to.integrityCheckEnded(true, kIntegrityPassed); });
}

void PagePrerequisitesLogic::onIntegrityChecked()
{
    notify([&](PrerequisiteObserver& to) { to.deviceCheckStarted(); });
    online_ = false;
    CString message;
    DeviceCode device = DeviceCode::None;
    PlatformId platform = PLATFORM_UNKNOWN;
    const int code = checkDevice(message, device, platform);
    deviceOk_ = code == PrerequisiteObserver::kDeviceOk;
    // An emulated device can pass, but its platform is not taken over as the target.
    if (deviceOk_ && device != DeviceCode::Emulated)
        getController().setTargetPlatform(platform);
    notify([&](PrerequisiteObserver& to) { to.deviceCheckEnded(code, message, device); });
    if (deviceOk_) {
        continueChecks();
        return;
    }
    // A failed device ends the sequence: no download follows, so the downloads are marked as ended
    // here. The translations are read through getHalIn, and completeChecks is called directly
    // because continueChecks is not reached.
    downloadsEnded_ = true;
    translations_ = makeTranslations(getController().getHalIn());
    translations_->loadTranslationMap();
    completeChecks(true);
}

std::unique_ptr<InstallerTranslations>
PagePrerequisitesLogic::makeTranslations(const std::shared_ptr<HalInterface>& hal) const
{
    InstallerController& controller = getController();
    TranslationSources sources;
    sources.hal = hal;
    sources.archive = &controller.getArchive();
    sources.installFolder = controller.getTargetInstallFolder();
    sources.workFolder = controller.getWorkFolder();
    // The lambda and the archive pointer refer to the controller, so the translations must not
    // outlive it.
    sources.applyProgramTranslation = [&controller](std::uint16_t id) { return controller.applyTranslationFile(id); };
    return std::make_unique<InstallerTranslations>(std::move(sources), true);
}

// ---- The run without a page ----

bool PagePrerequisitesLogic::runUnattended()
{
    if (isIntegrityCheckNeeded())
        runIntegrityCheck();
    const int state = integrityState_;
    if (state != kIntegrityPassed && state != kIntegrityPassedEarlier) {
        LogFailureReason(u"The installer's payload did not pass its integrity check (%d)", state);
        return false;
    }
    CString message;
    DeviceCode device = DeviceCode::None;
    PlatformId platform = PLATFORM_UNKNOWN;
    if (checkDevice(message, device, platform) != PrerequisiteObserver::kDeviceOk) {
        LogFailureReason(u"The target device did not pass its check: %s", message.GetString());
        return false;
    }
    InstallerController& controller = getController();
    // PLATFORM_COUNT or above stands for no choice, and the device's platform is taken. A platform
    // already chosen must be the device's own, or the run ends.
    if (controller.getTargetPlatform() >= PLATFORM_COUNT)
        controller.setTargetPlatform(platform);
    else if (controller.getTargetPlatform() != platform) {
        LogFailureReason(u"The device is of platform %d, not %d as chosen", static_cast<int>(platform),
                         static_cast<int>(controller.getTargetPlatform()));
        return false;
    }
    deviceOk_ = true;
    if (!controller.isOffline() && canCheckForUpdates()) {
        UpdateCheckWorker worker(*this);
        if (!worker.run()) {
            LogFailureReason(u"The update bulletin was not received (download result %d)",
                             static_cast<int>(worker.getResultCode()));
            return false;
        }
        if (!checkUpdateServer()) {
            LogFailureReason(u"The update server could not be reached");
            return false;
        }
    }
    // canGoNext needs this flag and deviceOk_, so both are set before it is asked; a new-version
    // update can still be refused there for want of versions.
    checksCompleted_ = true;
    controller.prepareForTarget(!controller.getBulletinBytes().empty());
    return canGoNext();
}

// ---- Leaving the page ----

bool PagePrerequisitesLogic::onNext()
{
    if (!deviceOk_ || !checkUpdateServer())
        return false;
    InstallerController& controller = getController();
    bool use = true;
    const auto& bulletin = controller.getUpdateBulletin();
    // Online features stay in use unless a daily build has received a bulletin; only then is the
    // bulletin looked at.
    if (!controller.getBulletinBytes().empty() && controller.isDailyBuild() && bulletin) {
        const auto first = bulletin->getFirstVersion();
        if (bulletin->getStatus() != BULLETIN_STATUS_NORMAL) {
            use = false;
        } else if (!first) {
            use = true;
        } else if (controller.isWebInstaller() || controller.getOptions().updateMode != UPDATE_MODE_NONE) {
            use = true;
        } else {
            // Off unless the user agrees. The question is put only for a version above the highest
            // known one that also has a non-zero part, and not in a run with CONFIG_MODE_USE; an
            // equal version leaves the features off without a question.
            use = false;
            const VersionNumber& offered = first->getVersion();
            if (compareVersions(offered, controller.getHighestKnownVersion(false)) > 0 &&
                hasNonZeroVersionPart(offered).first && isConfigModeOff())
                use = controller.getQuestions()->askDownloadRevision(offered);
        }
    }
    controller.setUseOnlineFeatures(use);
    controller.prepareForTarget(true);
    return true;
}

bool PagePrerequisitesLogic::checkUpdateServer()
{
    InstallerController& controller = getController();
    // Only a web installer depends on the server, and it needs both a connection and a bulletin
    // that arrived.
    if (!controller.isWebInstaller() || (online_ && !controller.getBulletinBytes().empty()))
        return true;
    // With nothing installed there are no features to carry on with offline, so the user is told,
    // not asked.
    if (controller.getInstalledLog()->getFeatureCount() == 0) {
        controller.getQuestions()->showUpdateServerFailed();
        return false;
    }
    return controller.getQuestions()->askProceedOffline();
}

// Picks one case first and only then talks to the user. A foreign log outranks the state of the
// program's own installation, and case 0 means there is nothing to settle. On return block and
// removed are never both true.
void PagePrerequisitesLogic::checkInstalledState(bool& block, bool& removed)
{
    block = false;
    removed = false;
    InstallerController& controller = getController();
    const auto& foreign = controller.getForeignLog();
    int kind = 0;
    if (foreign) {
        // On a desktop target or in a controller installer, uninstall level 1 gives case 3, an
        // offer to remove the program here; every other combination gives case 4, where the user
        // is only told.
        if (!controller.isDesktopTarget() && !controller.isControllerInstaller())
            kind = 4;
        else
            kind = controller.getUninstallLevel() == 1 ? 3 : 4;
    } else {
        const int mode = controller.getPageSequence().getWizardMode();
        if ((mode == WIZARD_MODE_CHANGE || mode == WIZARD_MODE_CHANGE_DEVICE_INSTALL) &&
            controller.getInstalledVersionOrder() != 0) {
            // Level 3 wins over the downgrade question: with version order 1 and level 3 the case
            // is 2, which blocks without asking.
            if (controller.getUninstallLevel() == 3)
                kind = 2;
            else if (controller.getInstalledVersionOrder() == 1)
                kind = 1;
        }
    }
    InstallerQuestions& questions = *controller.getQuestions();
    switch (kind) {
    case 1:
        block = !questions.askDowngrade(versionToString(controller.getInstalledLog()->getProgramVersion()));
        break;
    case 2:
        questions.showMustUninstallProgram();
        block = true;
        break;
    case 3:
        if (!questions.askRemoveInstalled(foreign->getProgramName()))
            block = true;
        else if (removeForeignInstallation(foreign->getProgramName()))
            removed = true;
        else
            block = true;
        break;
    case 4:
        questions.showMustUninstall(foreign->getProgramName());
        block = true;
        break;
    default:
        break;
    }
}

bool PagePrerequisitesLogic::removeForeignInstallation(const CString& programName)
{
    InstallerController& controller = getController();
    // A failure returns before the foreign log is dropped, so a later call of checkInstalledState
    // finds the installation again.
    if (!ProgramRemoval(controller, nullptr, [] { return false; }).runRemovalOperations()) {
        controller.getQuestions()->showUninstallFailed(programName);
        return false;
    }
    controller.getPendingOperations().clear();
    // Dropped last, as programName may belong to this log; it must not be read after this line.
    controller.setForeignLog(nullptr);
    return true;
}

bool PagePrerequisitesLogic::requiresAdministrator()
{
    InstallerController& controller = getController();
    CString owner;
    if (controller.checkOwnership(owner) != 0)
        return true;
    const auto& pending = controller.getPendingOperations();
    if (!pending.empty()) {
        // One operation for all users is enough: false, true, false gives true. Without operations
        // the controller's setting is not touched.
        bool forAll = false;
        for (const auto& operation : pending)
            forAll = forAll || operation->isForAllUsers();
        controller.setForAllUsers(forAll);
    }
    return false;
}

// ---- What the page shows ----

bool PagePrerequisitesLogic::isConfigModeOff() const
{
    // CONFIG_MODE_MAKE counts as off here; only the use of a configuration counts as on.
    return getController().getOptions().configMode != CONFIG_MODE_USE;
}

bool PagePrerequisitesLogic::isNewVersionUpdate() const
{
    return getController().getOptions().updateMode == UPDATE_MODE_NEW_VERSION;
}

bool PagePrerequisitesLogic::canCheckForUpdates() const
{
    return getController().canCheckForUpdates();
}

bool PagePrerequisitesLogic::needsOnlineData() const
{
    // The web installer's condition matches checkUpdateServer, which refuses to go on offline when
    // nothing is installed.
    const InstallerController& controller = getController();
    return isNewVersionUpdate() ||
           (controller.isWebInstaller() && controller.getInstalledLog()->getFeatureCount() == 0);
}

bool PagePrerequisitesLogic::getNewInstallerVersion(CString& version) const
{
    std::shared_ptr<BulletinVersion> offered;
    int index = 0;
    bool exact = false;
    if (!getController().getNewVersionInfo(offered, index, exact) || !offered)
        return false;
    version = versionToString(offered->getVersion());
    return true;
}

bool PagePrerequisitesLogic::hasLanguageFeature() const
{
    return isConfigModeOff() && getController().getInstallData()->getMainLanguageTemplate() != nullptr;
}

std::uint16_t PagePrerequisitesLogic::getCurrentOrDefaultLanguage() const
{
    // 0 stands for no language chosen yet.
    const std::uint16_t current = getController().getLanguageId();
    return current != 0 ? current : getController().chooseDefaultLanguage();
}

std::uint16_t PagePrerequisitesLogic::getCurrentLanguage() const
{
    return getController().getLanguageId();
}

bool PagePrerequisitesLogic::getLanguage(int index, std::uint16_t& lcid, CString& name, CString& nativeName) const
{
    if (index < 0 || index >= getLanguageCount())
        return false;
    const auto& feature = languageFeatures_[static_cast<size_t>(index)];
    lcid = feature->getLocaleId();
    name = feature->getName();
    // Emptied first, so a language without a known native name does not keep the caller's old
    // text; the call still succeeds.
    nativeName.Empty();
    getLanguageNativeName(lcid, nativeName);
    return true;
}

void PagePrerequisitesLogic::selectLanguage(std::uint16_t lcid)
{
    CString name;
    for (const auto& feature : languageFeatures_) {
        if (feature->getLocaleId() == lcid) {
            name = feature->getDisplayName();
            break;
        }
    }
    // A language outside the list is set all the same, under its English name.
    if (name.IsEmpty())
        getLanguageEnglishName(lcid, name);
    getController().setLanguage(lcid, name);
}

void PagePrerequisitesLogic::loadCurrentLanguage()
{
    // There is nothing to load into until the translations have been made.
    if (translations_)
        translations_->loadLanguage(getController().getLanguageId());
}

void PagePrerequisitesLogic::refreshLanguages(const CString& packagePath)
{
    // Added before the list is rebuilt, so that the new language can appear in it. Indexes used
    // with getLanguage earlier may mean another language afterwards.
    addLanguagePackage(getController(), packagePath);
    languageFeatures_.clear();
    getController().getLanguageFeatures(languageFeatures_);
}

bool PagePrerequisitesLogic::isLanguageShownByFont(std::uint16_t lcid, HDC dc) const
{
    // The native name serves as the sample text; a language without one counts as not shown.
    CString name;
    if (!getLanguageNativeName(lcid, name) || name.IsEmpty())
        return false;
    return isTextCoveredByFont(*getController().getHalIn(), dc, name);
}

bool PagePrerequisitesLogic::getEmptyInstallerInfo(CString& text, Timestamp& timestamp) const
{
    // Both outputs are written even when the result is false; only true says that the information
    // was set.
    text = emptyInstallerText_;
    timestamp = emptyInstallerTimestamp_;
    return emptyInstallerInfoSet_;
}
