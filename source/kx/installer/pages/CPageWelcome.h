// The welcome page: greets a new installation (with the restore of a full backup when the project
// offers it) or offers the maintenance actions of an installed program as two option buttons,
// with the side banner and the list of missing files of a broken installation.
#pragma once

#include <array>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CStatic.h"
#include "source/kx/installer/CBannerWindow.h"
#include "source/kx/installer/CWizardPage.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"

class PageWelcomeLogic;

constexpr UINT kWelcomeTextId = 1013;
constexpr UINT kWelcomeBannerId = 1011;
constexpr UINT kWelcomeFirstOptionId = 1066;
constexpr UINT kWelcomeSecondOptionId = 1068;
constexpr UINT kWelcomeWipeId = 1069;
constexpr UINT kWelcomeDetailsId = 1010;
constexpr UINT kWelcomeRestoreId = 1122;
constexpr UINT kWelcomePathLabelId = 1124;
constexpr UINT kWelcomePathEditId = 1125;
constexpr UINT kWelcomeBrowseId = 1126;

DialogTemplateIds welcomePageTemplates();

class CPageWelcome : public CWizardPage {
public:
    // An action offered on an option button: a wizard mode, 0 for none.
    struct Slot {
        int action = 0;
        CString caption;
        bool disabled = false;
    };

    CPageWelcome(PageWelcomeLogic* logic, CInstallerWizard* wizard);

    BOOL OnInitDialog() override;
    void relayoutForScreen() override;
    void refreshPage() override;
    CString getPageTitle() override;
    CString getNextCaption() override;
    bool isNextEnabled() override;
    bool isBackVisible() override;
    bool onNext() override;
    bool pressBack() override;  // Backspace edits the backup path while it has the focus

    int getChosenAction() const { return chosenAction_; }
    const Slot& getSlot(size_t index) const { return slots_.at(index); }
    CBannerWindow& getBanner() { return banner_; }

    // The welcome banner's file of a screen type, once the logic has written it, is kept for the
    // rest of the process; forgetting them makes the next page ask its logic again.
    static void storeBanner(int screenType, const CString& path);
    static void forgetBanners();

protected:
    void DoDataExchange(CDataExchange* exchange) override;
    void onFirstOption() { chooseOption(0); }
    void onSecondOption() { chooseOption(1); }
    void onDetails();
    void onRestoreClicked();
    void onBrowse();
    void onPathChanged();

    DECLARE_MESSAGE_MAP()

private:
    PageWelcomeLogic& logic() const;
    void refreshNewInstallation();
    // Fills the slots for the kinds with option buttons; answers the preselected action.
    int fillMaintenanceSlots(int kind);
    void showOptions(int preselected);
    void chooseOption(size_t button);
    void enableRestoreControls(bool enable);
    void showBanner();
    void setVisible(UINT id, bool visible);
    bool isVisible(UINT id);
    void flowOptions();

    std::array<Slot, 3> slots_;
    int chosenAction_ = 0;
    CStatic text_;
    CBannerWindow banner_;
    CZelCheckRadioButton firstOption_;
    CZelCheckRadioButton secondOption_;
    CZelCheckRadioButton wipe_;
    CZelButton details_;
    CZelCheckRadioButton restore_;
    CStatic pathLabel_;
    CZelEdit path_;
    CZelButton browse_;
    // The template's places of the options and what follows them in their column, top first.
    struct Place {
        UINT id = 0;
        RECT rect {};
        CZelCheckRadioButton* button = nullptr;  // an option that fits its caption to the column
    };
    std::vector<Place> places_;
};
