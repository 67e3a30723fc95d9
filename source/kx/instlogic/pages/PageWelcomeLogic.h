// The logic of the welcome page: which kind of run the page offers (new installation, update,
// change, repair, uninstallation, the restore of a full backup), the user's choice turned into a
// wizard mode, the check of a chosen backup, and the page's side banner.
#pragma once

#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/controller/WizardPages.h"

class PageWelcomeLogic : public PageLogic {
public:
    // Kinds of the page.
    static constexpr int kNewInstallation = 0;
    static constexpr int kMaintenance = 1;
    static constexpr int kChangeDeviceInstallation = 2;
    static constexpr int kUpdate = 3;
    static constexpr int kBrokenInstallation = 4;
    // Lines of the missing-files text.
    static constexpr size_t kMissingFilesShown = 100;

    PageWelcomeLogic(InstallerController& controller, int wizardMode);

    // With a full-backup restore chosen, only once its path is given.
    bool canGoNext() override;
    bool canGoBack() override { return wizardMode_ != WIZARD_MODE_UNINSTALL; }

    int getWizardMode() const { return wizardMode_; }
    // Takes the page sequence's mode while the logic has none.
    void refreshWizardMode();
    int getPageKind() const;
    bool canUpdate() const;
    bool canChange() const;
    bool canRepair() const;
    // The run becomes one of that wizard mode.
    void selectWizardMode(int mode);
    // The run becomes an uninstallation, wiping the user's data when asked; nothing stays selected.
    void selectUninstall(bool wipe);

    bool isRestoreFromBackupAllowed() const;
    bool getFullBackupMode() const;
    void setFullBackupMode(bool restore);
    CString getFullBackupPath() const;
    void setFullBackupPath(const CString& path);
    // The installed files missing on the target, one a line, the first 100 of them.
    void getMissingFilesText(CString& text) const;
    // True without a restore chosen or when the chosen backup can be restored; otherwise the user
    // is told why not and the answer is false.
    bool validateFullBackup();

    // The welcome banner of a screen kind written where the page loads it; empty without one.
    CString getWelcomeBanner(int screenKind) const;

private:
    int wizardMode_;
};
