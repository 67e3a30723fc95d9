/*
 * Maps a wizard mode to the kind of page and the actions it offers, and passes the user's choice
 * on to the rest of the run. The logic holds its own copy of the mode, which the page kind and the
 * offers are worked out from, while the backup choice and path live in the controller. canGoNext
 * only looks for a path; the archive itself is opened in validateFullBackup, which has to be
 * called separately.
 */
#include "source/kx/instlogic/pages/PageWelcomeLogic.h"

#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/backup/FullBackupRestore.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/controller/PageSequence.h"
#include "zellibs/zelutils/log/Log.h"

PageWelcomeLogic::PageWelcomeLogic(InstallerController& controller, int wizardMode)
    : PageLogic(controller), wizardMode_(wizardMode)
{
}

bool PageWelcomeLogic::canGoNext()
{
    return !getFullBackupMode() || !getFullBackupPath().IsEmpty();
}

void PageWelcomeLogic::refreshWizardMode()
{
    // A mode already held wins, so a later change to the sequence's mode does not reach this page
    // through here.
    if (wizardMode_ == WIZARD_MODE_NONE)
        wizardMode_ = getController().getPageSequence().getWizardMode();
}

int PageWelcomeLogic::getPageKind() const
{
    switch (wizardMode_) {
    case WIZARD_MODE_UPDATE:
    case WIZARD_MODE_ADD_REMOVE:
        return kUpdate;
    case WIZARD_MODE_UNINSTALL:
    case WIZARD_MODE_CHANGE:
    case WIZARD_MODE_REPAIR:
        return kMaintenance;
    case WIZARD_MODE_CHANGE_DEVICE_INSTALL:
        return kChangeDeviceInstallation;
    case WIZARD_MODE_REPAIR_BROKEN:
        return kBrokenInstallation;
    // WIZARD_MODE_NONE ends up here too, so until a mode is known the page presents itself as a
    // new installation.
    default:
        return kNewInstallation;
    }
}

bool PageWelcomeLogic::canUpdate() const
{
    const InstallerController& controller = getController();
    // Either sign of an uninstallation is enough: the option rules updating out even while the
    // page's mode says something else.
    if (wizardMode_ == WIZARD_MODE_UNINSTALL || controller.getOptions().uninstallMode)
        return false;
    if (!controller.isWebInstaller())
        return true;
    // A web installer updates only from the bulletin it found.
    const bool updatingMode = wizardMode_ == WIZARD_MODE_UPDATE || wizardMode_ == WIZARD_MODE_ADD_REMOVE ||
                              wizardMode_ == WIZARD_MODE_CHANGE || wizardMode_ == WIZARD_MODE_CHANGE_DEVICE_INSTALL;
    return updatingMode && controller.hasUpdateBulletin();
}

bool PageWelcomeLogic::canChange() const
{
    const InstallerController& controller = getController();
    // Any nonzero version order refuses the change, whichever its sign.
    return !controller.isControllerInstaller() && controller.getInstalledVersionOrder() == 0 &&
           !controller.isInstallerChanged();
}

bool PageWelcomeLogic::canRepair() const
{
    const InstallerController& controller = getController();
    const bool repairable = controller.areInstalledFeaturesAvailable() && !controller.isInstallerChanged();
    // A broken installation must also have incomplete features; with none, the answer here is
    // false even where another mode would give true.
    if (wizardMode_ == WIZARD_MODE_REPAIR_BROKEN)
        return controller.hasIncompleteFeatures() && repairable;
    return repairable;
}

void PageWelcomeLogic::selectWizardMode(int mode)
{
    // The installation reads the controller's mode, the wizard the sequence's: both follow.
    getController().setWizardMode(mode);
    getController().getPageSequence().setWizardMode(mode);
    wizardMode_ = mode;
}

void PageWelcomeLogic::selectUninstall(bool wipe)
{
    // The mode goes first, so that prepareUninstall finds the controller already in uninstall
    // mode.
    selectWizardMode(WIZARD_MODE_UNINSTALL);
    getController().prepareUninstall(wipe);
}

bool PageWelcomeLogic::isRestoreFromBackupAllowed() const
{
    return getController().getInstallData()->getProperties().isRestoreFromBackupAllowed();
}

bool PageWelcomeLogic::getFullBackupMode() const
{
    return getController().getFullBackupMode();
}

void PageWelcomeLogic::setFullBackupMode(bool restore)
{
    getController().setFullBackupMode(restore);
}

CString PageWelcomeLogic::getFullBackupPath() const
{
    return getController().getFullBackupPath();
}

void PageWelcomeLogic::setFullBackupPath(const CString& path)
{
    getController().setFullBackupPath(path);
}

void PageWelcomeLogic::getMissingFilesText(CString& text) const
{
    text.Empty();
    const std::vector<CString>& missing = getController().getMissingFiles();
    // With 150 missing files the loop stops after index 99: 100 lines joined by 99 line breaks,
    // none of them trailing.
    for (size_t i = 0; i < missing.size() && i < kMissingFilesShown; ++i) {
        if (i != 0)
            text += u"\r\n";
        text += missing[i];
    }
}

bool PageWelcomeLogic::validateFullBackup()
{
    InstallerController& controller = getController();
    if (!controller.getFullBackupMode())
        return true;
    FullBackupRestore backup(controller);
    const int code = backup.open(controller.getFullBackupPath());
    if (code == FullBackupRestore::kReady)
        return true;
    LogPrintf(u"The full backup %s cannot be restored (%d)", controller.getFullBackupPath().GetString(), code);
    // Borrowed from the controller and null when there is nobody to ask; the backup is then
    // refused with just the log line above.
    InstallerQuestions* questions = controller.getQuestions().get();
    if (!questions)
        return false;
    switch (code) {
    case FullBackupRestore::kNotAnArchive:
        questions->showBackupInvalid();
        break;
    case FullBackupRestore::kPartMissing:
        questions->showBackupMissingConfiguration();
        break;
    case FullBackupRestore::kPartInvalid:
        questions->showBackupInvalidConfiguration();
        break;
    case FullBackupRestore::kWrongBackupVersion:
        questions->showBackupIncompatible();
        break;
    case FullBackupRestore::kNewerProgram:
        questions->showBackupForFutureVersion();
        break;
    // Any other code shows no message, but the backup is still refused below.
    default:
        break;
    }
    return false;
}

CString PageWelcomeLogic::getWelcomeBanner(int screenKind) const
{
    return getController().getWelcomeBanner(screenKind);
}
