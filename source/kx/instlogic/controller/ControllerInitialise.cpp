// Initialisation of a run: the target platform, the path context, the languages and the first
// page; what is installed at the target, read back from its installed log and checked against
// the files on the target.
#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileEntryBase.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/controller/ControllerInitParts.h"
#include "source/kx/instlogic/controller/EndedRunLeftovers.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/RollbackJournal.h"
#include "source/kx/instlogic/registration/InstallerConfigFile.h"
#include "source/kx/instlogic/registration/PostInstallation.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

using namespace controller_init;

namespace {

const char16_t* const kInstalledLogName = u"InstalledLog.xml";
// A file record with this flag is not looked for on the target.
constexpr std::uint32_t kFileNotChecked = 0x2;
// The device platforms 0 to 3 and 6 to 8.
constexpr PlatformMask kDevicePlatformsMask = 0x1CF;

// A web installer, or one whose targets are only desktop platforms.
bool isWebOrDesktopOnly(const InstallerConfiguration& configuration)
{
    // A mask of 0 names no platform and so does not count as desktop-only, although it would pass
    // the bit test. 0x30 passes, as nothing is left once the desktop bits are cleared; 0x31 leaves
    // 0x01 and fails.
    const PlatformMask mask = configuration.targetPlatformMask;
    return configuration.installerType == 1 || (mask != 0 && (mask & ~kDesktopPlatformsMask) == 0);
}

// The mask names one platform; Win32 and Win64 together count as one.
bool namesOnePlatform(PlatformMask mask)
{
    if (mask == kDesktopPlatformsMask)
        return true;
    // Clearing the lowest set bit leaves 0 only when a single bit was set: 0x10 & 0x0F is 0, while
    // 0x11 & 0x10 is 0x10 and so names several. The first test keeps an empty mask out.
    return mask > 0 && (mask & (mask - 1)) == 0;
}

// Walks the tree depth first and appends to the list without clearing it, so the caller can
// compare its size before and after to see whether this tree lacks something.
void collectMissingFiles(const FileEntryBase& node, const HalPathContext& context, std::vector<CString>& missing)
{
    for (int i = 0; i < node.getChildCount(); ++i) {
        const auto child = node.getChild(i);
        if (!child->isFile()) {
            collectMissingFiles(*child, context, missing);
            continue;
        }
        if ((child->getFlags() & kFileNotChecked) != 0)
            continue;
        CString path;
        context.resolveItemPath(path, *child);
        // A path that cannot be resolved counts as missing as well. It is then listed by its item
        // path, since there is no target path to show.
        if (path.IsEmpty() || !context.getHal()->exists(path, nullptr))
            missing.push_back(path.IsEmpty() ? getItemPath(*child) : path);
    }
}

// A run stopped while it measured the copy speed left its timing files in the program's folder;
// whatever this run goes on to do (it may fail before its own measurement, or remove the product),
// they go now.
void removeStoppedRunTimingFiles(const InstallerController& controller)
{
    // A local log is read, so the controller's own installedLog_ stays as it is until
    // loadInstalledState fills it.
    InstalledLog log;
    if (controller.readInstalledLog(controller.getHalOut(), log))
        removeCopyTimingFiles(controller.getHalOut(), log.getTargetDir());
}

}  // namespace

// Returns false only when a program titled "setup" has no installed log beside it; errorCode then
// tells why. A target without an installation, or with an unreadable log, does not fail the run.
// The order of the steps matters: the path context must exist before the installed state is
// loaded, and the language groups must be built before an installed language can select features
// in them.
bool InstallerController::initialize(int& errorCode)
{
    errorCode = 0;
    applyCommandLineProperties();
    buildItemMap();
    scanTranslationFiles();
    callHook(initHooks_.prepareBanners);

    // A run restarted as administrator is handed its platform and takes it over for both the id
    // and the mask; otherwise the platform follows from the configured mask.
    if (options_.rebootAsAdmin) {
        targetPlatform_ = options_.rebootPlatform;
        installerInfo_.targetPlatformMask = platformMaskFromId(options_.rebootPlatform);
    } else {
        PlatformId single = PLATFORM_UNKNOWN;
        // The id is used as a platform number only within 0 to PLATFORM_COUNT - 1. When the mask
        // gives no such id, targetPlatform_ keeps the value it had.
        if (platformIdFromMask(installerInfo_.targetPlatformMask, true, single) && single >= 0 &&
            single < PLATFORM_COUNT)
            targetPlatform_ = single;
    }
    const PlatformMask available = installData_->getProperties().getAvailablePlatformsMask();
    // At least one device platform must be both targeted and available in the project. A target
    // mask of 0x30 has no bit in common with 0x1CF, so a purely desktop target is not tethered.
    tethered_ = !options_.useHalWin && (installerInfo_.targetPlatformMask & available & kDevicePlatformsMask) != 0;

    pathContext_ = std::make_unique<HalPathContext>(*this, halOut_);
    callHook(initHooks_.loadRedistributables);
    // A mobile run ends here with success: it has its path context and redistributables, but no
    // language groups, first page, installed state or requirements.
    if (options_.forMobile)
        return true;

    const CString program = getProgramPath();
    const auto logBeside = [&] {
        const platform::HostFolderAccess ownFiles;
        return halIn_->exists(joinPath(getFolderPath(program), kInstalledLogName), nullptr);
    };
    // The file title is compared without regard to case, and the disk is looked at only for a
    // program of that name.
    if (getFileTitle(program).CompareNoCase(u"setup") == 0 && !logBeside()) {
        LogFailureReason(u"%s: no installed log beside the program", program.GetString());
        errorCode = kInitProgramWithoutLog;
        return false;
    }

    // An update killed with files moved aside is settled before anything looks at the target, also
    // by a run that then cannot reach the update's source; a live run's journal is left alone.
    if (!otherRunsAtWork_) {
        // The interrupted update comes first because the clean-up after it reads the installed
        // log, which should already be in its settled state.
        finishInterruptedUpdate(*this);
        removeStoppedRunTimingFiles(*this);
    }

    // The additional languages are gathered from the template index, so the index has to be filled
    // first.
    buildLanguageTemplateIndex();
    buildAdditionalLanguages();
    callHook(initHooks_.addLanguagePackages);

    // A backup asked for together with an update to a new version is part of that update and does
    // not turn the run into a backup-only one.
    const bool backupOnly = options_.createBackup && options_.updateMode != UPDATE_MODE_NEW_VERSION;
    if (!options_.uninstallMode && !backupOnly)
        pageSequence_->resetTo(PAGE_PREREQUISITES);

    // Removal and backup-only runs always read the installed state here, so that they have a
    // current page whatever kind of installer this is.
    const bool loadNow = (isWebOrDesktopOnly(installerInfo_) && namesOnePlatform(installerInfo_.targetPlatformMask)) ||
                         options_.uninstallMode || backupOnly;
    // The result is not looked at, as finding nothing installed is a normal outcome. The flag is
    // set only after the call: while it is still false, loadInstalledState also copies the
    // persistent variables and restores the installed language, which later reloads must not do
    // over the user's choices.
    if (loadNow) {
        loadInstalledStateAndSettings();
        installedStateLoaded_ = true;
        // Removal wins when both kinds of run are asked for.
        if (options_.uninstallMode) {
            startUninstall();
        } else if (backupOnly) {
            if (initHooks_.resetMaintenanceOperation)
                initHooks_.resetMaintenanceOperation(false);
            pageSequence_->resetTo(PAGE_INSTALLATION);
            applyWizardMode(WIZARD_MODE_FULL_BACKUP);
        }
    }
    loadRequirements();
    return true;
}

// The controller and the page sequence each keep the mode; changing it here keeps the two in step.
void InstallerController::applyWizardMode(int mode)
{
    setWizardMode(mode);
    pageSequence_->setWizardMode(mode);
}

// The result speaks only of the installed state. Once that is loaded the answer is true, even if
// the saved configuration is absent, cannot be read or brings no other theme.
bool InstallerController::loadInstalledStateAndSettings()
{
    if (!loadInstalledState())
        return false;
    const CString base = pathContext_->getBaseFolder();
    std::vector<std::uint8_t> bytes;
    InstallerConfigFile config;
    if (!readWholeFile(halOut_, bytes, joinPath(base, u"_config.xml")) || !config.read(bytes))
        return true;
    auto& properties = installData_->getProperties();
    if (!properties.isBackgroundThemeOverride() || config.getTheme() == properties.getBackgroundTheme())
        return true;
    // The theme is taken over only when its pictures exist as a folder on the target. Otherwise
    // the images folder and the theme both stay as the project has them, so they still match.
    const CString images = joinPath(base, u"zeldata\\images");
    bool isFolder = false;
    if (halOut_->exists(images, &isFolder) && isFolder) {
        setImagesFolder(images);
        properties.setBackgroundTheme(config.getTheme());
    }
    return true;
}

CString InstallerController::installedLogPath(HalInterface& hal) const
{
    const auto& properties = installData_->getProperties();
    return joinPath(composeInstallFolder(hal, properties.isMergeProject(), properties.getProgramUuid()),
                    kInstalledLogName);
}

// Returns false both for a log that is absent and for one that cannot be parsed; only the second
// is logged. A caller that keeps the object has to clear it after a failure, as loadInstalledState
// does.
bool InstallerController::readInstalledLog(const std::shared_ptr<HalInterface>& hal, InstalledLog& log) const
{
    const CString path = installedLogPath(*hal);
    std::vector<std::uint8_t> bytes;
    if (!readWholeFile(hal, bytes, path))
        return false;
    if (!log.parse(bytes)) {
        LogPrintf(u"Installed log %s cannot be read", path.GetString());
        return false;
    }
    return true;
}

// Returns true only when the log was read, has features and belongs to this program. In the other
// cases where a log was looked for, installedLog_ ends up empty, so later code can use it without
// asking why.
bool InstallerController::loadInstalledState()
{
    if (options_.configMode == CONFIG_MODE_MAKE)
        return false;
    installedLogUnreadable_ = false;
    // Skipped while other runs are at work, since temporaries found now could be theirs.
    if (!otherRunsAtWork_)
        removeRecordTemporaries(*halOut_, getFolderPath(installedLogPath(*halOut_)));
    if (!readInstalledLog(halOut_, *installedLog_)) {
        installedLog_->clear();
        // Reading failed; if the file is there all the same, it is a damaged or locked log and not
        // a missing installation.
        installedLogUnreadable_ = halOut_->exists(installedLogPath(*halOut_), nullptr);
        return false;
    }
    // Asked before the feature count is tested, because a log without features is cleared right
    // after.
    queryMinVersionForUninstall();
    if (installedLog_->getFeatureCount() == 0) {
        installedLog_->clear();
        return false;
    }
    const CString& installedName = installedLog_->getProgramName();
    // The names are compared with regard to case. A log without a program name is accepted as this
    // program's own.
    if (!installedName.IsEmpty() && installedName.Compare(installData_->getProperties().getProgramName()) != 0) {
        LogPrintf(u"The target holds another program: %s", installedName.GetString());
        // The foreign log is kept under its own pointer and a new object takes its place. Clearing
        // the shared object instead would empty foreignLog_ too.
        foreignLog_ = installedLog_;
        installedLog_ = std::make_shared<InstalledLog>();
        return false;
    }
    // The base folder has to be set before the files are checked, because their target paths are
    // resolved through this context.
    pathContext_->setBaseFolder(installedLog_->getTargetDir());
    forAllUsers_ = installedLog_->isInstalledForAllUsers();
    // A removal does not need to know which files are gone, so it is spared the walk over the
    // target.
    if (!options_.uninstallMode)
        checkInstalledFiles();
    buildInstalledIndex();
    if (!installedStateLoaded_) {
        VariableTable::copyPersistent(*installedLog_, *installData_);
        if (!installedLanguageTaken_)
            restoreInstalledLanguage();
    }
    return true;
}

// Marks the features that have to be installed again, for two reasons: files missing on the
// target, or registrations recorded as still due. Failed features are passed over in both loops.
// missingFiles_ is rebuilt on each call and collects the paths of the features together.
void InstallerController::checkInstalledFiles()
{
    missingFiles_.clear();
    for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
        const auto& feature = installedLog_->getFeature(i);
        if (feature->isFailed())
            continue;
        const size_t before = missingFiles_.size();
        collectMissingFiles(*feature->getContentTree(), *pathContext_, missingFiles_);
        // The list is shared by the features, so growth during this one's walk is the sign: 3
        // entries before and 5 after mean that two of its files are missing.
        if (missingFiles_.size() != before)
            feature->setInstallState(1);
    }
    // A repair killed between taking its features' registrations away and writing them again, or
    // a run whose registrations reached no registry store, left their files whole: those features
    // are installed again.
    std::vector<CString> due;
    if (!readDueRecord(*this, kRegistrationDue, due))
        return;
    for (const CString& path : due) {
        for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
            const auto& feature = installedLog_->getFeature(i);
            if (!feature->isFailed() && feature->getEntryPath().CompareNoCase(path) == 0) {
                LogPrintf(u"The registrations of feature %s are incomplete", path.GetString());
                feature->setInstallState(1);
            }
        }
    }
}

// Pairs each installed feature with its node in the project, then selects the installed features.
// It needs a loaded installedLog_.
void InstallerController::buildInstalledIndex()
{
    installedVersionOrder_ =
            compareVersions(installedLog_->getProgramVersion(), installData_->getProperties().getProgramVersion());
    installedIndex_->clear();
    for (int i = 0; i < installedLog_->getFeatureCount(); ++i) {
        const auto& installed = installedLog_->getFeature(i);
        // An installed feature is named by its project path ("Feature/Main/Maps").
        const CString path = installed->getEntryPath();
        if (auto node = installData_->findNode(path)) {
            installedIndex_->add(installed, node);
        } else if (installedVersionOrder_ == 0) {
            // With equal versions, a feature the project does not know is created from what the
            // log says, so that it can still be handled. With different versions it is left out of
            // the index.
            auto created = findOrCreateFeaturePath(path);
            UpdatePatcher::copyFeatureProperties(*created, *installed);
            installedIndex_->add(installed, created);
        }
    }
    selectInstalledFeatures();
}

// Takes features that do not support the target platform out of the project. Each one is kept in
// removedFeatures_ with its former parent, which records where it belonged.
void InstallerController::pruneFeaturesForTarget()
{
    const PlatformMask mask = getTargetPlatformMask();
    const auto root = installData_->getFeatureRoot();
    if (!root)
        return;
    std::vector<std::shared_ptr<Feature>> pending {root};
    while (!pending.empty()) {
        const auto node = pending.back();
        pending.pop_back();
        // Counting down keeps the remaining indices valid: removing number 2 moves only the
        // features behind it, which have been visited already.
        for (int i = node->getSubFeatureCount() - 1; i >= 0; --i) {
            const auto sub = node->getSubFeature(i);
            // One common bit is enough, so 0x10 stays for a target of 0x30. Only features that
            // stay are searched further; a removed one takes its sub-features with it.
            if ((sub->getPlatformMask() & mask) != 0) {
                pending.push_back(sub);
            } else {
                node->removeSubFeature(sub);
                removedFeatures_.emplace_back(sub, node);
            }
        }
    }
}

void InstallerController::startUninstall()
{
    prepareUninstall(false);
    // The welcome page opens a removal only on a desktop target and when it has not been switched
    // off; otherwise the removal starts at the installation page.
    const int first = (!isDesktopTarget() || options_.noWelcome) ? PAGE_INSTALLATION : PAGE_WELCOME;
    if (initHooks_.resetMaintenanceOperation)
        initHooks_.resetMaintenanceOperation(false);
    pageSequence_->resetTo(first);
    applyWizardMode(WIZARD_MODE_UNINSTALL);
}
