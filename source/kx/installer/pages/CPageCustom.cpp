/*
 * Hosts a page whose content comes from the project. On each refresh the logic runs its activation
 * script and then lays out the controls through the page's container, using an area and a unit
 * measured from two template controls. Commands from those controls come back through WindowProc,
 * are matched by id to a control name, and end as variable values in the logic. Next and Back are
 * decided by the project's scripts.
 */
#include "source/kx/installer/pages/CPageCustom.h"

#include <algorithm>

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/instlogic/pages/PageCustomLogic.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/openfile/OpenFileDlgBase.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

// The device's 176 to 179, past the toolkit's templates.
DialogTemplateIds customPageTemplates()
{
    return makeDialogTemplateIds(2177, 2178, 2179, 2176);
}

CPageCustom::CPageCustom(PageCustomLogic* logic, CInstallerWizard* wizard)
    : CWizardPage(logic, customPageTemplates(), wizard), customLogic_(logic)
{
}

CPageCustom::~CPageCustom()
{
    // The controls go with the page's window, while the container still knows them.
    if (m_hWnd)
        DestroyWindow();
}

void CPageCustom::refreshPage()
{
    CWizardPage::refreshPage();
    RECT area {};
    RECT unit {};
    // GetWindowRect gives screen coordinates, so the area reaches the logic in those, not relative
    // to the page. A missing control leaves its rectangle all zero.
    if (CWnd* control = getControl(kCustomAreaId))
        control->GetWindowRect(&area);
    if (CWnd* control = getControl(kCustomUnitId))
        control->GetWindowRect(&unit);
    if (!customLogic_)
        return;
    // The script runs before the layout, so whatever it changes is settled when the controls are
    // laid out.
    customLogic_->runActivationScript();
    // The container needs its parent window before the layout asks it to make controls.
    controls_->setParent(this);
    // A template without its unit control still lays out, one pixel a unit.
    const int unitX = std::max(1, static_cast<int>(unit.right - unit.left));
    // A unit control from top 20 to bottom 33 gives 13 pixels; a missing one gives 0, raised to 1.
    const int unitY = std::max(1, static_cast<int>(unit.bottom - unit.top));
    customLogic_->layoutControls(controls_.get(), area, unitX, unitY);
}

CString CPageCustom::getPageTitle()
{
    return customLogic_ ? customLogic_->getTitle() : CString();
}

bool CPageCustom::onNext()
{
    // A page without logic has no script to object, so it lets the user move on.
    return !customLogic_ || customLogic_->runNextScript();
}

bool CPageCustom::onBack()
{
    return !customLogic_ || customLogic_->runBackScript();
}

LRESULT CPageCustom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Commands that handleCommand does not claim must still reach the base class, which serves the
    // rest of the page.
    if (message == WM_COMMAND && handleCommand(wParam))
        return 0;
    return CWizardPage::WindowProc(message, wParam, lParam);
}

bool CPageCustom::handleCommand(WPARAM wParam)
{
    const int id = LOWORD(wParam);
    if (!customLogic_ || !controls_->isOwnControl(id))
        return false;
    const CString name = controls_->findControlName(id);
    switch (HIWORD(wParam)) {
    case EN_KILLFOCUS:
        // The command counts as handled even if the name no longer leads to a window; the variable
        // then keeps its value.
        if (CWnd* edit = controls_->findControlWindow(name)) {
            CString text;
            edit->GetWindowText(text);
            customLogic_->setVariableFromControl(name, text);
        }
        return true;
    case BN_CLICKED:
        browseForFolder(name);
        return true;
    default:
        return false;
    }
}

// browseForFolder reaches the dialog only through this virtual method, so a subclass can supply a
// folder without showing one. On cancel the path is left untouched.
bool CPageCustom::chooseFolder(CString& path)
{
    OpenFileDlgBase dialog(true, this, xlateText(u"Select a folder").GetString(), nullptr, 0, u"", u"", u"", 0,
                           nullptr, static_cast<int>(OpenFileDlgBase::CHOOSE_FOLDER_ONLY_FOLDERS));
    if (dialog.DoModal() != IDOK)
        return false;
    path = dialog.getPath();
    return true;
}

void CPageCustom::browseForFolder(const CString& buttonName)
{
    CString link;
    // The link is the name of the edit that belongs to the button. A button without one does
    // nothing.
    if (!customLogic_->getControlLink(buttonName, link))
        return;
    CWnd* edit = controls_->findControlWindow(link);
    if (!edit)
        return;
    // Started after the early returns, so each start is matched by the stop at the end, also when
    // the user cancels.
    startWaitCursorThread();
    CString path;
    bool chosen = false;
    {
        // The hold covers the dialog alone; the braces end it before the edit is filled.
        const WaitCursorHold hold;
        chosen = chooseFolder(path);
    }
    // The modal dialog runs its own message loop, during which the edit's window can be destroyed,
    // so its handle is tested again.
    if (chosen && edit->m_hWnd) {
        // A path such as "D:/Games/Demo" becomes "D:\Games\Demo" before it is shown or stored.
        path.Replace(u"/", u"\\");
        edit->SetWindowText(path);
        // Puts the caret behind the last character and scrolls to it, so the end of a long path is
        // visible.
        const int end = path.GetLength();
        edit->SendMessage(EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
        edit->SendMessage(EM_SCROLLCARET, 0, 0);
        // Setting the text from code causes no loss of focus, so the variable has to be written
        // here as well.
        customLogic_->setVariableFromControl(link, path);
    }
    stopWaitCursorThread();
}
