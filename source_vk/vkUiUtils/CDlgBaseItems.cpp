// The dialog base's helpers for its child controls, its application menu and its layout from a
// template.
#include <memory>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "source_vk/vkUiUtils/CDlgBase.h"
#include "source_vk/vkUiUtils/DialogTemplates.h"
#include "source_vk/vkUiUtils/ResourceModuleScope.h"
#include "source_vk/vkUiUtils/layout/DialogScaling.h"
#include "source_vk/vkUiUtils/layout/TemplateLayout.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"

namespace {

constexpr ScreenIdTriple kKeyboardPicture {13742, 13743, 13744};

// The hidden dialog made from a template only to read where its controls are.
class LayoutDialog : public CDialog {
public:
    BOOL OnInitDialog() override
    {
        ShowWindow(SW_HIDE);
        return FALSE;
    }
};

}  // namespace

// Creates a scratch dialog from the template with this one as its parent, copies the places of its
// controls and destroys it. The module scope is held throughout, so the template comes from the
// dialog's own resource module or, when none is set, the application's.
void CDlgBase::layoutFromTemplate(UINT templateId, bool noMissingReport)
{
    ResourceModuleScope current(resourceModule_ ? resourceModule_ : AfxGetInstanceHandle());
    auto layout = std::make_unique<LayoutDialog>();
    if (!layout->Create(templateId, this))
        return;
    // On a non-standard screen the scratch dialog is first fitted to this dialog's current
    // rectangle, so that the places copied below match the real size, not the template's.
    if (isNonStandardScreen()) {
        RECT target {};
        GetWindowRect(&target);
        fitDialogToRect(layout->m_hWnd, target, ::getTemplatePixelSize(resourceModule_, templateId, m_hWnd));
    }
    copyLayoutFromTemplate(
            m_hWnd, layout->m_hWnd, [this](int id) { return titleBar_.isCommandSlot(id); }, !noMissingReport);
    layout->DestroyWindow();
}

// Callers must still test for null. Pass false for `check` where absence is normal: the miss is
// then logged without DBGCHK.
CWnd* CDlgBase::getControl(UINT id, bool check)
{
    CWnd* control = GetDlgItem(static_cast<int>(id));
    if (!control) {
        CString text;
        GetWindowText(text);
        LogPrintf(u"GetDlgItem failed for window:'%ls' and ID:%u", text.GetString(), id);
        if (check)
            DBGCHK("GetDlgItem failed");
    }
    return control;
}

void CDlgBase::setItemText(UINT id, LPCWSTR text)
{
    if (CWnd* control = getControl(id))
        control->SetWindowText(text);
}

CString CDlgBase::getItemText(UINT id)
{
    CString text;
    if (CWnd* control = getControl(id))
        control->GetWindowText(text);
    return text;
}

// A missing control, a null buffer or a size below 1 gives 0 and leaves the buffer untouched. The
// size counts the terminating null, so 16 allows 15 characters.
int CDlgBase::getItemTextToBuffer(UINT id, LPWSTR buffer, int size)
{
    CWnd* control = getControl(id);
    if (!control || !buffer || size <= 0)
        return 0;
    return ::GetWindowTextW(control->m_hWnd, buffer, size);
}

void CDlgBase::enableItem(UINT id, bool enable)
{
    if (CWnd* control = getControl(id))
        control->EnableWindow(enable);
}

void CDlgBase::showItem(UINT id, int showState)
{
    if (CWnd* control = getControl(id, false))
        control->ShowWindow(showState);
}

bool CDlgBase::isItemChecked(UINT id)
{
    CWnd* control = getControl(id);
    return control && control->SendMessage(BM_GETCHECK) == BST_CHECKED;
}

void CDlgBase::focusItem(UINT id)
{
    // WM_NEXTDLGCTL updates the default button along with the focus, which a bare SetFocus would
    // not; TRUE marks wParam as a window handle. Being posted, it takes effect after the current
    // handler returns.
    if (CWnd* control = getControl(id))
        PostMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}

bool CDlgBase::hideItems(std::initializer_list<UINT> ids)
{
    bool all = true;
    for (UINT id : ids) {
        if (id == 0)
            continue;
        if (CWnd* control = getControl(id))
            control->ShowWindow(SW_HIDE);
        else
            all = false;
    }
    return all;
}

// With two own items, a separator and Help, Help is at 3 and the answer is 2. Without the
// separator it is Help's own position; -1 means no menu or no Help.
int CDlgBase::titleMenuInsertPosition()
{
    HMENU menu = titleBar_.getSlotMenu('A');
    const int help = titleBar_.findMenuItem('A', kHelpCommand);
    if (!menu || help < 0)
        return -1;
    // When Help comes first, a separator goes in at 0 and Help moves to 1, so a new item inserted
    // at 0 lands before the separator.
    if (help == 0) {
        titleBar_.insertMenuSeparator('A', 0);  // nothing when one is there already
        return 0;
    }
    return isSeparatorAt(menu, help - 1) ? help - 1 : help;
}

void CDlgBase::insertTitleMenuItem(LPCWSTR text, UINT command)
{
    titleBar_.insertMenuItem('A', text, command, titleMenuInsertPosition(), MF_BYPOSITION | MF_STRING);
}

void CDlgBase::insertTitleMenuSeparator()
{
    titleBar_.insertMenuSeparator('A', titleMenuInsertPosition());
}

void CDlgBase::removeTitleMenuItem(int position)
{
    titleBar_.removeMenuItem('A', static_cast<UINT>(position), MF_BYPOSITION);
}

bool CDlgBase::checkTitleMenuItem(UINT command, bool checked)
{
    return titleBar_.checkMenuItem('A', command, checked);
}

int CDlgBase::findTitleMenuItem(UINT command)
{
    return titleBar_.findMenuItem('A', command);
}

// Removes items from `position` on but holds back the Help part at the end. With three own items,
// a separator and Help, Help is at 4, its part starts at 3 and `keep` is 5 - 3 = 2. Without Help
// nothing is held back.
void CDlgBase::clearTitleMenuItems(int position)
{
    HMENU menu = titleBar_.getSlotMenu('A');
    if (!menu)
        return;
    int keep = 0;
    const int help = titleBar_.findMenuItem('A', kHelpCommand);
    if (help >= 0) {
        const int helpPart = isSeparatorAt(menu, help - 1) ? help - 1 : help;
        keep = GetMenuItemCount(menu) - helpPart;
    }
    titleBar_.removeMenuItemsFrom('A', position, keep);
}

void CDlgBase::addKeyboardTitleButton(char letter)
{
    setTitleSlotBitmap(titleBar_, letter, nullptr, kKeyboardButtonCommand,
                       static_cast<int>(pickForScreenType(kKeyboardPicture)));
    titleBar_.layout();
    if (m_hWnd)
        InvalidateRect(&titleBar_.getBarRect(), FALSE);
}
