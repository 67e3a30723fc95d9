// The run's choices carried to another run through the administrative data: to this installer
// restarted with administrative rights, or to a later run replaying a configuration. The update
// bulletin travels beside it as "last_bulletin.xml". Also the check whether the current user may
// change the installed program.
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/ControllerInitParts.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"
#include "source_vk/vkutils/CultureTable.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"

using namespace controller_init;

namespace {

// Saving, loading and deleting must agree on this name, so they share the constant.
const char16_t* const kLastBulletinName = u"last_bulletin.xml";

// The current user's name; the device has no users of its own.
CString currentUserName()
{
    return CString();
}

}  // namespace

// Takes a snapshot of the controller's current choices into adminData_, in memory only;
// saveForElevatedRelaunch writes it to disk.
void InstallerController::storeAdministrativeData()
{
    AdminData& data = *adminData_;
    // Starting from a fresh object matters because addFeature only appends: features and variables
    // from an earlier load or snapshot would otherwise remain.
    data = AdminData(halIn_);
    data.setLanguage(languageId_);
    data.setTethered(tethered_);
    data.setTargetPlatform(targetPlatform_);
    data.setWipeOldInstallation(wipeOldInstallation_);
    data.setTargetFolder(pathContext_->getBaseFolder());
    data.setForAnyone(forAllUsers_);
    data.setUseOnlineFeature(useOnlineFeatures_);
    data.setOffline(offline_);
    data.setRevertToPreviousRevision(revertToPreviousRevision_);
    data.setFullBackup(fullBackupRestore_, fullBackupPath_);
    for (const auto& feature : selectedFeatures_) {
        // Required features are not recorded; applyAdministrativeData skips them on replay as
        // well.
        if (feature->getPreselection() != FEATURE_REQUIRED)
            data.addFeature(feature->getEntryPath());
    }
    // AdminData is itself a variable table, so the persistent variables go straight into it.
    VariableTable::copyPersistent(*installData_, data);
    // The next page is recorded rather than the current one, so the relaunched wizard goes on
    // after the page that asked for the restart.
    data.setRebootInfo(getWizardMode(), pageSequence_->getNextPageId());
}

// True only when both the settings and the bulletin were written. The settings come first, and
// when they fail the bulletin is not attempted.
bool InstallerController::saveForElevatedRelaunch()
{
    storeAdministrativeData();
    const CString folder = getDeploymentFolder();
    // A failure here is only logged, because the save below reports whether the file could be
    // written.
    if (!createDirectoryRec(halIn_, folder))
        LogPrintf(u"Could not create %s", folder.GetString());
    if (!adminData_->save(getPreviousSettingsPath(folder)))
        return false;
    return saveLastBulletin();
}

// First half of the replay: tethering, platform, online use, language, backup choice and wizard
// position. Folder, features and variables follow in applyAdministrativeData. adminData_ must
// already hold the file's content.
bool InstallerController::restoreAdministrativeData()
{
    if (options_.configMode != CONFIG_MODE_USE && !options_.rebootAsAdmin)
        return true;
    const AdminData& data = *adminData_;
    tethered_ = data.isTethered();
    // A file without a platform must not overwrite the one the controller already has.
    if (data.getTargetPlatform() != PLATFORM_UNKNOWN)
        targetPlatform_ = data.getTargetPlatform();
    useOnlineFeatures_ = data.getUseOnlineFeature();
    offline_ = data.isOffline();
    revertToPreviousRevision_ = data.getRevertToPreviousRevision();
    const int row = FindCultureByLcid(data.getLanguage());
    // A language missing from the culture table gives a negative row, and the current language
    // then stays in use.
    if (row >= 0) {
        setLanguage(data.getLanguage(), getCultureEntry(static_cast<unsigned>(row))->languageName);
        TranslationSources sources;
        sources.hal = halIn_;
        sources.archive = payloadArchive_.get();
        sources.installFolder = getTargetInstallFolder();
        sources.workFolder = workFolder_;
        // The callback captures this controller, which is fine because `translations` lives only
        // until the end of this block.
        sources.applyProgramTranslation = [this](std::uint16_t id) { return applyTranslationFile(id); };
        InstallerTranslations translations(std::move(sources), useOnlineFeatures_);
        translations.loadTranslationMap();
        translations.loadLanguage(data.getLanguage());
    }
    data.getFullBackup(fullBackupRestore_, fullBackupPath_);
    // Only a relaunch resumes in the middle; a replayed configuration keeps its normal start. The
    // recorded mode is applied after decideWizardMode so that it has the last word, and the jump
    // comes once the mode is settled.
    if (options_.rebootAsAdmin) {
        decideWizardMode(true);
        int mode = WIZARD_MODE_NONE;
        int page = PAGE_NONE;
        data.getRebootInfo(mode, page);
        applyWizardMode(mode);
        pageSequence_->jumpTo(page);
    }
    return true;
}

// Second half of the replay. It works on the feature tree and variables of installData_, so the
// project must be loaded first.
void InstallerController::applyAdministrativeData()
{
    const bool useConfig = options_.configMode == CONFIG_MODE_USE;
    if (!useConfig && !options_.rebootAsAdmin)
        return;
    const AdminData& data = *adminData_;
    int startingPage = PAGE_PREREQUISITES;
    if (options_.rebootAsAdmin) {
        int mode = WIZARD_MODE_NONE;
        data.getRebootInfo(mode, startingPage);
    }
    // A relaunch restores only what was chosen on the pages before it.
    if (useConfig || startingPage > PAGE_WELCOME) {
        pathContext_->setBaseFolder(data.getTargetFolder());
        wipeOldInstallation_ = data.getWipeOldInstallation();
        forAllUsers_ = data.isForAnyone();
        // The defaults come first and the recorded features are selected on top. Nothing here
        // deselects a feature that the defaults turned on.
        if (initHooks_.applyFeatureSelectionDefaults)
            initHooks_.applyFeatureSelectionDefaults();
        for (int i = 0; i < data.getFeatureCount(); ++i) {
            const auto node = installData_->findNode(data.getFeature(i));
            // findNode gives null for a recorded path that this project's tree does not have; such
            // a feature is skipped without failing the replay.
            if (node && node->getPreselection() != FEATURE_REQUIRED)
                selectFeature(node);
        }
        for (int i = 0; i < data.count(); ++i)
            installData_->replace(data.at(i));
        // No feature page follows to list what the replayed selection needs: without this the
        // installation would leave out the runtimes of the selected features.
        if (initHooks_.collectRedistributables)
            initHooks_.collectRedistributables();
    }
    // Acceptance carries over only when the license page already lies behind the relaunch, or when
    // a configuration is replayed. Without a license text acceptedEula_ stays as it was.
    if ((useConfig || startingPage > PAGE_LICENSE) && findEula())
        acceptedEula_ = findEula();
    // Runs even when no choices were restored, and last, so that it follows the collecting of
    // redistributables above.
    if (initHooks_.runRedistributableChecks)
        initHooks_.runRedistributableChecks();
}

// Answers 0 when the run may go on, 1 when the installed program belongs to another user, whose
// name is then put in `owner`, and 2 when administrative rights are missing. `owner` is written
// only for 1.
int InstallerController::checkOwnership(CString& owner) const
{
    if (options_.configMode == CONFIG_MODE_MAKE)
        return 0;
    if (options_.createBackup && options_.updateMode != UPDATE_MODE_NEW_VERSION)
        return 0;
    const bool strict = options_.silent && !tethered_;
    // True when the mask has no bit outside the desktop platforms, which includes a mask of 0.
    const bool desktopOnly = (installerInfo_.targetPlatformMask & ~kDesktopPlatformsMask) == 0;
    if (!isDesktopTarget() && !desktopOnly && !strict)
        return 0;
    const bool forAnyone = options_.configMode == CONFIG_MODE_USE && adminData_->isForAnyone();
    if ((installData_->getProperties().isAdminRightsRequired() || forAnyone) && !administrator_)
        return 2;
    InstalledLog scratch;
    // Without a readable log there is no recorded owner to compare with, so the run may go on.
    if (!readInstalledLog(halOut_, scratch))
        return 0;
    // An installation for all users has no single owner to compare. Missing rights count here only
    // in a silent, untethered run.
    if (scratch.isInstalledForAllUsers())
        return (!administrator_ && strict) ? 2 : 0;
    if (scratch.getOwner().CompareNoCase(currentUserName()) != 0) {
        owner = scratch.getOwner();
        return 1;
    }
    return 0;
}

bool InstallerController::saveLastBulletin() const
{
    const CString path = joinPath(getTargetInstallFolder(), kLastBulletinName);
    // Whole or not at all: a relaunch never finds half a bulletin.
    if (!replaceWholeFile(path, bulletinBytes_.data(), bulletinBytes_.size())) {
        LogPrintf(u"Could not write %s", path.GetString());
        return false;
    }
    return true;
}

void InstallerController::loadLastBulletin()
{
    std::vector<std::uint8_t> bytes;
    // A missing file is no error: a run without a stored bulletin simply goes on.
    if (!readWholeFile(halOut_, bytes, joinPath(getTargetInstallFolder(), kLastBulletinName)))
        return;
    // The hook decides whether the stored bytes are used; without a hook the file is ignored.
    if (initHooks_.acceptBulletin && initHooks_.acceptBulletin(bytes))
        applyBulletinBytes(bytes);
}

void InstallerController::deleteLastBulletin() const
{
    const CString path = joinPath(getTargetInstallFolder(), kLastBulletinName);
    // Testing for existence first keeps a file that was never there from being logged as a failed
    // deletion.
    if (halOut_->exists(path, nullptr) && !halOut_->deleteFile(path))
        LogPrintf(u"Could not delete %s", path.GetString());
}

void InstallerController::applyBulletinBytes(const std::vector<std::uint8_t>& bytes)
{
    // The raw bytes are kept so that saveLastBulletin can hand the same bulletin to a relaunch.
    bulletinBytes_ = bytes;
    UpdatePatcher(*this, bulletin_).applyBulletinFeatures(false);
    if (initHooks_.addBulletinDownloads)
        initHooks_.addBulletinDownloads();
}
