// The wizard mode of a run, decided from what is installed at the target: a new installation,
// a change or repair of this program, the replacement of an earlier device installation, a
// backup-only run, or an installation left by a newer installer that this one cannot change.
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/ControllerInitParts.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/InstallerTranslations.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"
#include "zellibs/zelutils/log/Log.h"

using namespace controller_init;

void InstallerController::decideWizardMode(bool applyBulletin)
{
    if (initHooks_.resetMaintenanceOperation)
        initHooks_.resetMaintenanceOperation(true);
    restorePlatformProperties();

    bool skipBulletin = false;
    if (installedLog_->getFeatureCount() != 0 && installedVersionOrder_ == 0) {
        const int installer =
                compareVersions(installedLog_->getInstallerVersion(), VersionNumber(kTranslationFormatVersion));
        if (installer > 0) {
            LogPrintf(u"The installed program was set up by a newer installer");
            setInstallResult(kResultFailed);
            pageSequence_->insertPage(PAGE_END);
            return;
        }
        installerChanged_ = installer < 0 || isDailyBuild() != installedLog_->isDailyBuild();
        const bool olderDailyBuild = isDailyBuild() && !useOnlineFeatures_ && !loadedFromResourceFile_ &&
                                     compareVersions(installData_->getProperties().getRevisionNumber(),
                                                     installedLog_->getRevisionNumber()) < 0;
        if (olderDailyBuild && !revertToPreviousRevision_) {
            const VersionNumber revision = installData_->getProperties().getRevisionNumber();
            if (questions_->askRevertRevision(revision)) {
                revertToPreviousRevision_ = true;
            } else if (!applyBulletin) {
                skipBulletin = true;
            } else if (bulletin_ && bulletin_->getFirstVersion() &&
                       compareVersions(bulletin_->getFirstVersion()->getVersion(),
                                       installedLog_->getRevisionNumber()) == 0) {
                useOnlineFeatures_ = true;
            }
        }
    }
    if (applyBulletin && !skipBulletin) {
        UpdatePatcher(*this, bulletin_).applyBulletinFeatures(useOnlineFeatures_);
        callHook(initHooks_.refreshRedistributables);
    }
    callHook(initHooks_.runRedistributableChecks);
    pruneFeaturesForTarget();
    scanInstalledFeatures();
    pendingOperations_.clear();

    applyWizardMode(chooseWizardMode());
    applyAdministrativeData();
}

void InstallerController::restorePlatformProperties()
{
    // Nothing was saved before a project was loaded.
    if (!savedProperties_->hasEntries())
        return;
    auto& properties = installData_->getProperties();
    properties = *savedProperties_;
    const int index = installData_->findPlatformIndex(targetPlatform_);
    if (index >= 0) {
        for (const auto& [id, text] : installData_->getPlatform(index)->getProperties().entries())
            properties.setValue(id, text);
    }
    // The saved set is the project's own: every later check of the run still goes to the
    // address the command line named.
    applyCommandLineProperties();
}

void InstallerController::applyCommandLineProperties()
{
    if (!options_.liveUpdateUrl.IsEmpty())
        installData_->getProperties().setLiveUpdateUrl(options_.liveUpdateUrl);
}

int InstallerController::chooseWizardMode()
{
    if (installedLog_->getFeatureCount() == 0) {
        const bool earlier = options_.configMode != CONFIG_MODE_MAKE && initHooks_.findEarlierDeviceInstallation &&
                             initHooks_.findEarlierDeviceInstallation(0);
        if (!earlier) {
            if (foreignLog_) {
                pendingOperations_.clear();
                callHook(initHooks_.planForeignRemoval);
            }
            return WIZARD_MODE_NEW_INSTALL;
        }
        installedVersionOrder_ = -1;
        uninstallLevel_ = 1;
        return WIZARD_MODE_CHANGE_DEVICE_INSTALL;
    }
    setLanguage(languageId_, languageName_);
    if (options_.createBackup && options_.updateMode != UPDATE_MODE_NEW_VERSION)
        return WIZARD_MODE_FULL_BACKUP;
    if (!incompleteFeatures_ && installedVersionOrder_ == -1 && initHooks_.findEarlierDeviceInstallation)
        initHooks_.findEarlierDeviceInstallation(1);
    if (options_.updateMode != UPDATE_MODE_NONE)
        return WIZARD_MODE_UPDATE;
    // A removal request is never turned into a repair: the repair would install the feature being
    // removed again (a removal killed while the feature's files went leaves it incomplete). Other
    // incomplete features are repaired by the next run that does not remove one.
    if (incompleteFeatures_ && options_.uninstallFeature.IsEmpty())
        return WIZARD_MODE_REPAIR_BROKEN;
    return WIZARD_MODE_CHANGE;
}
