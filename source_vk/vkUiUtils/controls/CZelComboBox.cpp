/*
 * Dresses the platform's combo box: PreSubclassWindow lays a drop button over the right end,
 * subclasses the edit field where there is one, and puts comboListProc in front of the list
 * window's own procedure. Opening runs through OnDropDown, which sets the item height and list
 * width and pauses the 3D view; closing ends in listClosed, which lifts the pause. While a list is
 * shown, comboListProc moves it if it does not fit the screen. The open flag, the platform's list
 * procedure and the base item height are shared by all these combo boxes.
 */
#include "source_vk/vkUiUtils/controls/CZelComboBox.h"

#include <algorithm>
#include <utility>

#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelComboEdit.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr UINT kDropButtonId = 1;
constexpr int kMeasuredItems = 100;
// The list keeps clear of the title bar at the top and of the screen's last rows.
constexpr int kListAreaTop = 16;
constexpr int kListAreaBottomGap = 10;

bool listOpenFlag = false;
WNDPROC platformListProc = nullptr;
int baseItemHeight = 0;
bool placingList = false;

// Moves an open list where it shows whole on the screen; false when it is there already.
bool placeList(HWND list, HWND combo)
{
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const RECT area {0, kListAreaTop, screenWidth, GetSystemMetrics(SM_CYSCREEN) - kListAreaBottomGap};
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    const int itemHeight = static_cast<int>(SendMessageW(combo, CB_GETITEMHEIGHT, 0, 0));
    // Room for the items and the borders, but no more than the area: ten items of 25 with a border
    // of 1 need 252, while a screen 320 high offers 320 - 10 - 16 = 294.
    const int needed = std::min(itemHeight * count + 2 * GetSystemMetrics(SM_CXBORDER), area.bottom - area.top);
    RECT now {};
    GetWindowRect(list, &now);
    const bool inside =
            now.left >= area.left && now.top >= area.top && now.right <= area.right && now.bottom <= area.bottom;
    if (now.bottom - now.top >= needed && inside)
        return false;
    RECT field {};
    GetWindowRect(combo, &field);
    // Below the field is tried first, then above it; if neither has room, the list starts at the
    // top of the area and may cover the field.
    int top = area.top;
    if (field.bottom + needed < area.bottom)
        top = field.bottom;
    else if (field.top - needed > area.top)
        top = field.top - needed;
    const int width = now.right - now.left;
    int left = now.left;
    if (left < 0)
        left = 0;
    else if (left + width > screenWidth)
        left = std::max(0, screenWidth - width);
    // MoveWindow brings WM_WINDOWPOSCHANGED back to comboListProc; the flag lets that message
    // through to the platform instead of placing the list again.
    placingList = true;
    MoveWindow(list, left, top, width, needed, TRUE);
    placingList = false;
    return true;
}

LRESULT comboListProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!platformListProc)
        return DefWindowProcW(list, message, wParam, lParam);
    if (message == WM_WINDOWPOSCHANGED && !placingList && IsWindowVisible(list)) {
        HWND combo = reinterpret_cast<HWND>(GetWindowLongPtrW(list, GWLP_USERDATA));
        // After a move the platform's procedure has already been told of the new position through
        // the nested message, so this outdated one is dropped.
        if (combo && SendMessageW(combo, CB_GETCOUNT, 0, 0) > 0 && placeList(list, combo))
            return 0;
    }
    const LRESULT result = CallWindowProcW(platformListProc, list, message, wParam, lParam);
    if (message == WM_PAINT)
        drawWindowFrame(list);
    return result;
}

}  // namespace

bool isComboListOpen()
{
    return listOpenFlag;
}

BEGIN_MESSAGE_MAP(CZelComboBox, CComboBox)
    ON_WM_ENABLE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_PAINT()
    ON_WM_KEYDOWN()
    ON_WM_DESTROY()
    ON_CONTROL_REFLECT_EX(CBN_DROPDOWN, OnDropDown)
    ON_CONTROL_REFLECT_EX(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CZelComboBox::CZelComboBox() : background_(getThemeColor(2))
{
}

CZelComboBox::~CZelComboBox()
{
    // An object deleted before its window runs no OnDestroy of its own: the list it left open must
    // not stay open for every dialog after it (their keys would all go to a list that is gone).
    if (listOpen_)
        listClosed();
}

void CZelComboBox::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    if (dropButton_)
        DBGCHK("combo box subclassed twice");
    // Keeps the combo's own painting off the button, which lies inside it as a child window.
    ModifyStyle(0, WS_CLIPCHILDREN);
    dropButton_ = std::make_unique<CZelButton>();
    dropButton_->setKind(3);
    dropButton_->setFrameKind(0);
    dropButton_->setFocusStyle(0);
    dropButton_->Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, dropButtonRect(), this, kDropButtonId);

    if (edit_)
        DBGCHK("combo box has an edit part already");
    if ((GetStyle() & 0x3) != CBS_DROPDOWNLIST && !edit_) {
        // The edit part keeps a plain pointer to the button, so the button is made first; being
        // the later member, the edit part is also destroyed first.
        edit_ = std::make_unique<CZelComboEdit>(dropButton_.get());
        if (!edit_->SubclassDlgItem(kComboEditId, this))
            edit_.reset();
    }
    subclassList();
    placeEdit();
}

void CZelComboBox::subclassList()
{
    COMBOBOXINFO info {};
    info.cbSize = sizeof(info);
    if (!GetComboBoxInfo(&info) || !IsWindow(info.hwndList))
        return;
    const auto previous = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrW(info.hwndList, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&comboListProc)));
    // The first subclassing records the procedure for the lists of all combo boxes. Recording
    // comboListProc itself would make it call itself without end.
    if (!platformListProc && previous != &comboListProc)
        platformListProc = previous;
    if (GetWindowLongPtrW(info.hwndList, GWLP_USERDATA) != 0)
        DBGCHK("combo list's user data is taken");
    SetWindowLongPtrW(info.hwndList, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m_hWnd));
}

RECT CZelComboBox::dropButtonRect() const
{
    RECT client {};
    GetClientRect(&client);
    // As wide as it is high, but no narrower than a scroll bar: a client area 100 by 18 with
    // scroll bars of 13 gives a width of 18 and a left edge at 82.
    const int width = std::max<int>(client.bottom - client.top, GetSystemMetrics(SM_CXVSCROLL));
    client.left = client.right - width;
    return client;
}

void CZelComboBox::placeEdit()
{
    if (!edit_ || !dropButton_ || !edit_->m_hWnd || !dropButton_->m_hWnd)
        return;
    RECT edit {};
    RECT button {};
    edit_->GetWindowRect(&edit);
    dropButton_->GetWindowRect(&button);
    ScreenToClient(&edit);
    ScreenToClient(&button);
    if (edit.right != button.left)
        edit_->MoveWindow(edit.left, edit.top, button.left - edit.left, edit.bottom - edit.top, TRUE);
}

BOOL CZelComboBox::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) != kDropButtonId || !dropButton_ || reinterpret_cast<HWND>(lParam) != dropButton_->m_hWnd)
        return CComboBox::OnCommand(wParam, lParam);
    // A press on the drop button takes the focus from the combo, which closes an open list
    // before the click arrives: that press still means closing.
    if (GetDroppedState() || closedByDropButton_)
        closeAndRestore();
    else
        ShowDropDown(TRUE);
    // The flag serves one click; left set, it would make the next click close a list instead of
    // opening it.
    closedByDropButton_ = false;
    SetFocus();
    return TRUE;
}

void CZelComboBox::closeAndRestore()
{
    // The list closes before the selection is put back, so that whatever the closing left selected
    // is overwritten. If nothing was selected at opening, savedSelection_ is -1 and nothing is
    // restored.
    ShowDropDown(FALSE);
    if (savedSelection_ >= 0)
        SetCurSel(savedSelection_);
}

void CZelComboBox::OnEnable(BOOL enable)
{
    Default();
    if (dropButton_ && dropButton_->m_hWnd)
        dropButton_->EnableWindow(enable);
}

void CZelComboBox::OnSize(UINT, int, int)
{
    Default();
    if (dropButton_ && dropButton_->m_hWnd) {
        // The button is moved first because placeEdit lines the edit field up with its left edge.
        const RECT r = dropButtonRect();
        dropButton_->MoveWindow(r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
    }
    placeEdit();
}

BOOL CZelComboBox::OnEraseBkgnd(CDC*)
{
    if (dropButton_ && dropButton_->m_hWnd)
        ::RedrawWindow(dropButton_->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
    return static_cast<BOOL>(Default());
}

HBRUSH CZelComboBox::OnCtlColor(CDC* dc, CWnd*, UINT)
{
    dc->SetTextColor(getThemeColor(3));
    dc->SetBkColor(getThemeColor(2));
    dc->SetBkMode(OPAQUE);
    // The platform paints with this brush after the handler has returned, so it belongs to the
    // combo and is not a local.
    return background_;
}

void CZelComboBox::OnPaint()
{
    Default();
    drawWindowFrame(m_hWnd, getThemeColor(5));
}

void CZelComboBox::OnKeyDown(UINT key, UINT, UINT)
{
    const bool open = GetDroppedState();
    switch (key) {
    case VK_RETURN:
        // An open list closes through the platform's own Enter, which tells the parent
        // CBN_SELENDOK (and no cancel first).
        if (open)
            break;
        ShowDropDown(TRUE);
        return;
    case VK_ESCAPE:
        if (open) {
            closeAndRestore();
            return;
        }
        break;
    case VK_UP:
    case VK_DOWN:
        // On a closed combo the arrows open the list and go no further; passed on, they would
        // change the selection with the list still closed.
        if (!open) {
            ShowDropDown(TRUE);
            return;
        }
        break;
    default:
        break;
    }
    Default();
}

BOOL CZelComboBox::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN || message->message == WM_KEYUP) {
        const WPARAM key = message->wParam;
        const bool arrow = key == VK_LEFT || key == VK_UP || key == VK_RIGHT || key == VK_DOWN;
        if (key == VK_RETURN || arrow || (key == VK_ESCAPE && listOpenFlag)) {
            // The message may be addressed to the edit field; sending it to the combo brings a key
            // press to OnKeyDown. Returning TRUE then keeps the key from the dialog.
            SendMessage(message->message, message->wParam, message->lParam);
            return TRUE;
        }
    }
    return CComboBox::PreTranslateMessage(message);
}

BOOL CZelComboBox::OnDropDown()
{
    listOpenFlag = true;
    const bool wasOpen = std::exchange(listOpen_, true);
    closedByDropButton_ = false;
    const int height = GetItemHeight(0);
    // The height is taken once, before any enlargement, and serves every combo box. A base of 15
    // gives 25 at each opening; scaling the current height instead would ask for 41 the next time.
    if (baseItemHeight == 0 && height > 0)
        baseItemHeight = height;
    const int wanted = baseItemHeight * 5 / 3;
    if (wanted > 0 && height != wanted)
        SetItemHeight(0, static_cast<UINT>(wanted));
    // One hold per open list: the close gives back only its own.
    if (!wasOpen)
        showWaitCursor(false, true);
    PostPause3D(1);
    savedSelection_ = GetCurSel();
    if (autoWidth_)
        fitDroppedWidth();
    return FALSE;
}

void CZelComboBox::fitDroppedWidth()
{
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    HGDIOBJ oldFont = SelectObject(dc, getDialogFont());
    const int margin = 3 * GetSystemMetrics(SM_CXVSCROLL) / 2;
    const int current = GetDroppedWidth();
    // Starting from the current width means the list can grow but not shrink. With scroll bars of
    // 13 the margin is 39 / 2 = 19, so a text 95 wide asks for 114.
    int widest = current;
    const int measured = std::min(GetCount(), kMeasuredItems);
    for (int i = 0; i < measured; ++i) {
        CString text;
        GetLBText(i, text);
        SIZE size {};
        GetTextExtentPoint32W(dc, text.GetString(), text.GetLength(), &size);
        widest = std::max(widest, static_cast<int>(size.cx) + margin);
    }
    SelectObject(dc, oldFont);
    ::ReleaseDC(m_hWnd, dc);
    if (widest > current)
        SetDroppedWidth(static_cast<UINT>(widest));
}

// Reached from OnCloseUp, OnDestroy and the destructor. Clearing listOpen_ here keeps the wait
// cursor hold from being given back twice when one follows another.
void CZelComboBox::listClosed()
{
    listOpenFlag = false;
    const bool wasOpen = std::exchange(listOpen_, false);
    PostResume3D();
    if (wasOpen)
        showWaitCursor(true);
}

BOOL CZelComboBox::OnCloseUp()
{
    // A press on the button while the list is open moves the focus there and closes the list, so
    // this becomes true. The click then finds no open list but a set flag, and OnCommand restores
    // the selection instead of reopening. A close with the focus elsewhere clears the flag.
    closedByDropButton_ = dropButton_ && ::GetFocus() == dropButton_->m_hWnd;
    listClosed();
    return FALSE;
}

void CZelComboBox::OnDestroy()
{
    // The platform takes the list down without telling of a close-up.
    if (listOpen_)
        listClosed();
    Default();
}
