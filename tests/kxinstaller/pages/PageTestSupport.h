// The wizard with its real page dialogs over the real logics of the pages under test (fake logics
// for the others), and what a test reads of a page's controls.
#pragma once

#include <string>

#include "kxinstaller/wizard/WizardTestSupport.h"
#include "source/kx/core/model/entries/CustomAction.h"

namespace pagetest {

// The real logics for these page ids, the wizard's fakes for the rest.
class PageFixture : public wizardtest::WizardFixture {
protected:
    explicit PageFixture(std::initializer_list<int> realPages, int width = 480, int height = 640)
        : WizardFixture(width, height), realPages_(realPages)
    {
    }
    void SetUp() override
    {
        WizardFixture::SetUp();
        for (int id : realPages_)
            setPageLogicMaker(id, {});
    }

private:
    std::vector<int> realPages_;
};

// A control's text, "<none>" when the dialog has no such control.
inline std::u16string itemText(HWND dialog, int id)
{
    HWND item = dialog ? GetDlgItem(dialog, id) : nullptr;
    return item ? wizardtest::windowText(item) : u"<none>";
}

inline bool itemVisible(HWND dialog, int id)
{
    HWND item = dialog ? GetDlgItem(dialog, id) : nullptr;
    return item && IsWindowVisible(item);
}

inline bool itemEnabled(HWND dialog, int id)
{
    HWND item = dialog ? GetDlgItem(dialog, id) : nullptr;
    return item && IsWindowEnabled(item);
}

inline HWND pageWindow(CInstallerWizard& wizard)
{
    CWizardPage* page = wizard.getPageDialog();
    return page ? page->m_hWnd : nullptr;
}

inline HWND pageItem(CInstallerWizard& wizard, int id)
{
    HWND page = pageWindow(wizard);
    return page ? GetDlgItem(page, id) : nullptr;
}

inline std::u16string itemText(CInstallerWizard& wizard, int id)
{
    return itemText(pageWindow(wizard), id);
}

inline bool itemVisible(CInstallerWizard& wizard, int id)
{
    return itemVisible(pageWindow(wizard), id);
}

inline bool itemEnabled(CInstallerWizard& wizard, int id)
{
    return itemEnabled(pageWindow(wizard), id);
}

inline bool itemChecked(CInstallerWizard& wizard, int id)
{
    HWND item = pageItem(wizard, id);
    return item && SendMessageW(item, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Clicks a page's control as a tap would: the click's command goes to the page.
inline void clickItem(CInstallerWizard& wizard, int id)
{
    HWND item = pageItem(wizard, id);
    ASSERT_NE(item, nullptr) << id;
    SendMessageW(item, BM_CLICK, 0, 0);
}

// Leaves the page one of four ways by the round: Next, Back, Cancel, or the wizard's end; the
// wizard ends in each.
inline void leavePage(CInstallerWizard& wizard, int round)
{
    switch (round % 4) {
    case 0:
        clickItem(wizard, kPageNextId);
        break;
    case 1:
        clickItem(wizard, kPageBackId);
        break;
    case 2:
        break;
    default:
        wizard.endWizard(IDOK);
        return;
    }
    wizard.PostMessage(WM_COMMAND, IDCANCEL, 0);
}

inline std::string narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// A "POST-EXIT" action offered checked on a device of platform Wm6; without its payload it fails
// when it runs.
inline void offerPostExitAction(InstallerController& controller)
{
    auto action = CustomAction::create();
    action->setName(u"Tour");
    action->setActionType(1);
    action->setPostInstallMode(CUSTOM_ACTION_SHOW_CHECKED);
    action->setPostInstallText(u"Take the tour");
    controller.getInstallData()->addCustomAction(action);
    controller.getInstallData()->setCustomActionsSequence(u"[POST-EXIT]Tour;");
    controller.setTargetPlatform(PLATFORM_WM6);
}

}  // namespace pagetest
