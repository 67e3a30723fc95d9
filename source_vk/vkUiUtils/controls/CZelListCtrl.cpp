/*
 * Extends the platform's list with themed rows, check boxes of which one at most is checked,
 * columns that refit themselves and a menu for selecting by touch. Column inserts and deletes are
 * caught in WindowProc, so that the header binding and the table of minimum widths follow each
 * change. Scrolling, key releases and size changes do not refit at once: they post a message, and
 * OnRefit decides whether a fit is due. Custom draw, erasing and painting share the redraw flag
 * that OnSetRedraw keeps. A tap and hold opens the menu, whose commands switch the multiple
 * selection mode that the mouse handlers obey.
 */
#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"

#include <algorithm>

#include "platform/ui/controls/CommonControlsApi.h"
#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ShellWindows.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/WindowFrames.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// The list's own check-box pictures by size class.
constexpr ScreenIdTriple kUncheckedBox {15783, 15784, 15785};
constexpr ScreenIdTriple kCheckedBox {15780, 15781, 15782};
// The check mark pictures show a checked mark for this state bit.
constexpr UINT kCheckedMarkState = 0x400;
constexpr UINT kFitAfterSubclass = kFitMeasureContents | kFitHeaderWidths | kFitGrowToClient;
constexpr UINT kReturnCommand = 0x100;  // TPM_RETURNCMD
// State image numbers start at 1; 0 means the row shows no state image.
constexpr UINT kStateUnchecked = 1;
constexpr UINT kStateChecked = 2;

UINT checkStateOf(UINT state)
{
    // The state image number sits in bits 12 to 15, so 0x2000 gives 2, a checked row.
    return (state & LVIS_STATEIMAGEMASK) >> 12;
}

}  // namespace

BEGIN_MESSAGE_MAP(CZelListCtrl, CListCtrl)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_NOTIFY_REFLECT_EX(LVN_ITEMCHANGING, OnItemChanging)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_WINDOWPOSCHANGED()
ON_WM_TIMER()
ON_MESSAGE(WM_SETREDRAW, OnSetRedraw)
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_VSCROLL, OnVScroll)
ON_MESSAGE(kListRefitMessage, OnRefit)
END_MESSAGE_MAP()

CZelListCtrl::CZelListCtrl(bool checkBoxes) : header_(this), checkBoxes_(checkBoxes)
{
}

CZelListCtrl::~CZelListCtrl()
{
    // The header object is a member and dies with the list. A header window still subclassed would
    // go on calling into it.
    if (headerBound_ && header_.m_hWnd)
        header_.UnsubclassWindow();
}

void CZelListCtrl::PreSubclassWindow()
{
    CListCtrl::PreSubclassWindow();
    // The rows take their text colours at custom draw.
    SendMessage(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(getThemeColor(2)));
    if (checkBoxes_) {
        // The style comes first because the control makes its own check-box images when it is set;
        // the pictures built next then replace them.
        SetExtendedStyle(GetExtendedStyle() | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
        buildStateImages(false, true);
    }
    // The first fit waits for the timer, so columns and rows added right after the subclassing are
    // there when it runs.
    fitTimer_ = SetTimer(kListFitTimer, 10);
}

// ---- Check boxes ----

void CZelListCtrl::buildStateImages(bool blank)
{
    buildStateImages(blank, false);
}

bool CZelListCtrl::buildStateImages(bool blank, bool fromResources)
{
    // The images are built once. Later calls keep them, whatever their arguments.
    if (stateImages_.GetSafeHandle())
        return true;
    if (!m_hWnd) {
        DBGCHK("buildStateImages: no window");
        return false;
    }
    CBitmap unchecked;
    CBitmap checked;
    const bool loaded = fromResources ? loadResourceBitmap(unchecked, pickForScreenType(kUncheckedBox)) &&
                                                loadResourceBitmap(checked, pickForScreenType(kCheckedBox))
                                      : loadCheckMarkBitmap(unchecked, 0) && loadCheckMarkBitmap(checked, kCheckedMarkState);
    if (!loaded)
        return false;
    BITMAP info {};
    checked.GetBitmap(&info);
    const int width = info.bmWidth;
    // Rows 18 high with a picture 16 high give 20; rows 24 high give 24. Both pictures are then
    // brought to this one size, as an image list needs.
    const int height = std::max(itemHeight(), info.bmHeight + 4);
    CClientDC dc(this);
    fitBitmapToWidth(unchecked, width, height, dc.GetSafeHdc());
    fitBitmapToWidth(checked, width, height, dc.GetSafeHdc());
    if (!stateImages_.Create(width, height, ILC_COLOR24, 3, 1))
        return false;
    if (blank) {
        CBitmap empty;
        empty.CreateCompatibleBitmap(&dc, width, height);
        CDC memory;
        memory.CreateCompatibleDC(&dc);
        HGDIOBJ old = memory.SelectObject(static_cast<HGDIOBJ>(static_cast<HBITMAP>(empty)));
        memory.FillSolidRect(0, 0, width, height, getThemeColor(2));
        // The bitmap must be out of the device context before the image list can take it.
        memory.SelectObject(old);
        // The small image list counts from 0, so the empty picture is 0, checked 1 and unchecked
        // 2.
        stateImages_.Add(&empty, static_cast<CBitmap*>(nullptr));
        stateImages_.Add(&checked, static_cast<CBitmap*>(nullptr));
        stateImages_.Add(&unchecked, static_cast<CBitmap*>(nullptr));
        SetImageList(&stateImages_, LVSIL_SMALL);
    } else {
        // The state image list is addressed from 1, so this order has to match kStateUnchecked and
        // kStateChecked.
        stateImages_.Add(&unchecked, static_cast<CBitmap*>(nullptr));
        stateImages_.Add(&checked, static_cast<CBitmap*>(nullptr));
        SetImageList(&stateImages_, LVSIL_STATE);
    }
    return true;
}

int CZelListCtrl::itemHeight()
{
    RECT bounds {};
    if (GetItemCount() > 0) {
        GetItemRect(0, &bounds, LVIR_BOUNDS);
        return bounds.bottom - bounds.top;
    }
    // An empty list has no row to measure, so one is inserted and removed again with redraw off.
    // The flag is saved first because the message sent here changes it through OnSetRedraw; a list
    // that was already off stays off. If the insert fails the height is 0, and the picture height
    // decides.
    const bool wasOff = redrawOff_;
    if (!wasOff)
        SendMessage(WM_SETREDRAW, FALSE);
    if (InsertItem(0, u"") == 0) {
        GetItemRect(0, &bounds, LVIR_BOUNDS);
        DeleteItem(0);
    }
    if (!wasOff)
        SendMessage(WM_SETREDRAW, TRUE);
    return bounds.bottom - bounds.top;
}

// One item checked at most, and never none once one was: unchecking the only checked item is
// refused, checking one unchecks the others.
BOOL CZelListCtrl::OnItemChanging(NMHDR* header, LRESULT* result)
{
    const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
    // Changes made by the loop below pass unchecked. The notice comes before the change, so the
    // new row does not count as checked yet, and clearing the old one would otherwise be refused
    // as clearing the last.
    if (!checkBoxes_ || changingChecks_ || !(change->uChanged & LVIF_STATE) || change->iItem < 0)
        return FALSE;
    const UINT before = checkStateOf(change->uOldState);
    const UINT after = checkStateOf(change->uNewState);
    if (before == after || !(change->uNewState & LVIS_STATEIMAGEMASK))
        return FALSE;
    const int count = GetItemCount();
    if (before == kStateChecked && after == kStateUnchecked) {
        // Another checked row allows the change. If this is the only one, the result 1 tells the
        // list to reject it.
        for (int i = 0; i < count; ++i) {
            if (i != change->iItem && GetCheck(i))
                return FALSE;
        }
        *result = 1;
        return TRUE;
    }
    // With row 2 checked, checking row 5 first clears row 2, then lets the change to row 5 go
    // through.
    if (after == kStateChecked) {
        changingChecks_ = true;
        for (int i = 0; i < count; ++i) {
            if (i != change->iItem && GetCheck(i))
                SetCheck(i, FALSE);
        }
        changingChecks_ = false;
    }
    // FALSE lets the parent see the notification too.
    return FALSE;
}

// ---- Drawing ----

void CZelListCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(header);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    // The first test looks for shared bits, so the item post-paint stage (0x10002) passes it as
    // well; the second test sorts that out.
    if (!(draw->nmcd.dwDrawStage & CDDS_ITEMPREPAINT) || (draw->nmcd.dwDrawStage & CDDS_POSTPAINT)) {
        *result = CDRF_DODEFAULT;
        return;
    }
    if (redrawOff_) {
        *result = CDRF_SKIPDEFAULT;
        return;
    }
    const int item = static_cast<int>(draw->nmcd.dwItemSpec);
    // With LVS_SHOWSELALWAYS the state in the draw structure does not reliably tell the selection,
    // so the item itself is asked.
    const bool selected = (GetStyle() & LVS_SHOWSELALWAYS) ? (GetItemState(item, LVIS_SELECTED) & LVIS_SELECTED) != 0
                                                            : (draw->nmcd.uItemState & CDIS_SELECTED) != 0;
    if (!IsWindowEnabled()) {
        draw->clrText = getThemeColor(30);
        draw->clrTextBk = getThemeColor(0);
    } else if (selected) {
        draw->clrText = getThemeColor(12);
        draw->clrTextBk = getThemeColor(11);
        // With the selected state left in, the control would use the system's highlight colours
        // instead of the two set here.
        draw->nmcd.uItemState = CDIS_DEFAULT;
    } else {
        // A cut row gets the same text colour as the rows of a disabled list.
        draw->clrText = getThemeColor((GetItemState(item, LVIS_CUT) & LVIS_CUT) ? 30 : 3);
        draw->clrTextBk = getThemeColor(2);
    }
    *result = CDRF_NEWFONT;
}

BOOL CZelListCtrl::OnEraseBkgnd(CDC* dc)
{
    if (redrawOff_ || !dc)
        return TRUE;
    RECT clip {};
    dc->GetClipBox(&clip);
    dc->FillSolidRect(&clip, getThemeColor(IsWindowEnabled() ? 2 : 0));
    return TRUE;
}

void CZelListCtrl::OnPaint()
{
    // The area has to be marked valid even though nothing is drawn, or Windows would keep sending
    // WM_PAINT.
    if (redrawOff_) {
        ::ValidateRect(m_hWnd, nullptr);
        return;
    }
    Default();
    // Comes after the list's own painting so that the border is not painted over.
    draw3DBorder(m_hWnd, false, false);
}

LRESULT CZelListCtrl::OnSetRedraw(WPARAM wParam, LPARAM)
{
    const LRESULT result = Default();
    redrawOff_ = wParam == FALSE;
    return result;
}

// ---- Columns ----

LRESULT CZelListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Taken here rather than in a wrapper method, so a column message sent straight to the window
    // is counted too.
    if (message == LVM_INSERTCOLUMNW)
        return insertColumn(wParam, lParam);
    if (message == LVM_DELETECOLUMN)
        return deleteColumn(wParam, lParam);
    return CListCtrl::WindowProc(message, wParam, lParam);
}

bool CZelListCtrl::bindHeader()
{
    if (headerBound_)
        return true;
    // The header is bound at the first inserted column; later calls find it bound and return at
    // once.
    HWND header = reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER));
    if (!header) {
        DBGCHK("list column: the list has no header");
        return false;
    }
    if (::GetParent(header) != m_hWnd)
        DBGCHK("list column: the header's parent is not the list");
    headerBound_ = header_.SubclassWindow(header) != FALSE;
    if (headerBound_)
        header_.setButtonStyle(false);
    return headerBound_;
}

void CZelListCtrl::columnsChanged()
{
    if (!fitConfigured_)
        return;
    // A fit with last column mode 1 survives a change of columns and only starts afresh. Any other
    // is dropped, and has to be configured again.
    if (fit_.lastColumnMode == 1)
        fit_.reset();
    else
        fitConfigured_ = false;
}

LRESULT CZelListCtrl::insertColumn(WPARAM wParam, LPARAM lParam)
{
    // Calls the base class directly; sending the message again would come back to this method.
    const LRESULT inserted = CListCtrl::WindowProc(LVM_INSERTCOLUMNW, wParam, lParam);
    const int at = static_cast<int>(inserted);
    if (at < 0)
        return inserted;
    if (!bindHeader())
        return -1;
    columnsChanged();
    // One minimum width per column: the entry goes where the platform put the column.
    const size_t index = std::min(static_cast<size_t>(at), minimumWidths_.size());
    // -1 stands for no minimum, so the width of the header alone decides.
    minimumWidths_.insert(minimumWidths_.begin() + static_cast<std::ptrdiff_t>(index), -1);
    if (at != static_cast<int>(wParam))
        DBGCHK("list column: inserted elsewhere than asked");
    const int columns = headerColumnCount();
    // The last column gets no spacing. Adding column 2 behind 0 and 1 therefore fits 2 without it
    // and widens 1, until now the last, to include it.
    if (at == columns - 1) {
        applyMinimumWidth(at, false);
        if (at > 0)
            applyMinimumWidth(at - 1, true);
    } else {
        applyMinimumWidth(at, true);
    }
    checkMinimumWidths();
    return inserted;
}

LRESULT CZelListCtrl::deleteColumn(WPARAM wParam, LPARAM lParam)
{
    const LRESULT deleted = CListCtrl::WindowProc(LVM_DELETECOLUMN, wParam, lParam);
    if (!deleted)
        return deleted;
    columnsChanged();
    const size_t column = static_cast<size_t>(wParam);
    // Removes the entry of the deleted column, so that the minimums behind it move down together
    // with their columns.
    if (column < minimumWidths_.size())
        minimumWidths_.erase(minimumWidths_.begin() + static_cast<std::ptrdiff_t>(column));
    checkMinimumWidths();
    return deleted;
}

int CZelListCtrl::minimumWidth(int column) const
{
    if (column < 0 || static_cast<size_t>(column) >= minimumWidths_.size())
        return -1;
    return minimumWidths_[static_cast<size_t>(column)];
}

void CZelListCtrl::applyMinimumWidth(int column, bool withSpacing)
{
    if (!headerBound_ || column < 0 || column >= headerColumnCount())
        return;
    const int required = header_.getRequiredWidth(column) + (withSpacing ? columnSpacing_ : 0);
    // Widths only grow here: if the header needs 70 and the minimum is 90, a column of 80 becomes
    // 90 and one of 100 stays.
    const int wanted = std::max(required, minimumWidth(column));
    if (GetColumnWidth(column) < wanted)
        SetColumnWidth(column, wanted);
}

void CZelListCtrl::checkMinimumWidths()
{
    // A mismatch is reported, not repaired.
    if (static_cast<int>(minimumWidths_.size()) != headerColumnCount())
        DBGCHK("list columns: the minimum widths are out of step with the columns");
}

// ---- Refitting ----

void CZelListCtrl::OnTimer(UINT_PTR id)
{
    if (id != kListFitTimer || fitTimer_ == 0) {
        Default();
        return;
    }
    // Windows timers repeat, so this one is stopped before the fit and runs just once.
    KillTimer(kListFitTimer);
    fitTimer_ = 0;
    fitColumns(kFitAfterSubclass, -1, -1);
}

LRESULT CZelListCtrl::OnMouseWheel(WPARAM, LPARAM)
{
    const LRESULT result = Default();
    // Posted, so the refit runs after the scrolling is handled. The 1 asks for a fit only if the
    // top row has changed.
    PostMessage(kListRefitMessage, 1);
    return result;
}

LRESULT CZelListCtrl::OnVScroll(WPARAM wParam, LPARAM)
{
    const LRESULT result = Default();
    const WORD code = LOWORD(wParam);
    // No refit while the thumb is dragged; the SB_ENDSCROLL that follows the drag posts one.
    if (code != SB_THUMBTRACK && code != SB_THUMBPOSITION)
        PostMessage(kListRefitMessage, 1);
    return result;
}

void CZelListCtrl::OnWindowPosChanged(WINDOWPOS* position)
{
    Default();
    // 0 forces the refit, since a new size matters even when the top row is the same. Mere moves
    // are left out.
    if (position && !(position->flags & SWP_NOSIZE))
        PostMessage(kListRefitMessage, 0);
}

BOOL CZelListCtrl::PreTranslateMessage(MSG* message)
{
    // Acts when a key that can scroll the list is released, and still passes the message on.
    if (message->message == WM_KEYUP && message->hwnd == m_hWnd) {
        switch (message->wParam) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_END:
        case VK_HOME:
        case VK_UP:
        case VK_DOWN:
            PostMessage(kListRefitMessage, 1);
            break;
        default:
            break;
        }
    }
    return CListCtrl::PreTranslateMessage(message);
}

LRESULT CZelListCtrl::OnRefit(WPARAM wParam, LPARAM)
{
    if (!isFitActive())
        return 0;
    const int top = GetTopIndex();
    // With row 12 on top as at the last fit, a scroll message does nothing, while a size change
    // fits again.
    if (wParam == 0 || top != fit_.lastTopIndex) {
        fit_.lastTopIndex = top;
        applyFit();
    }
    return 1;
}

// ---- Selection by touch ----

void CZelListCtrl::cancelSelection()
{
    multiSelect_ = false;
    // Each search starts behind the row just cleared, so clearing does not disturb the walk.
    for (int item = GetNextItem(-1, LVNI_SELECTED); item >= 0; item = GetNextItem(item, LVNI_SELECTED))
        SetItemState(item, 0, LVIS_SELECTED);
}

void CZelListCtrl::prepareContextMenu(CZelMenu& menu)
{
    if (!menu.GetSafeHmenu())
        menu.CreatePopupMenu();
}

void CZelListCtrl::onContextCommand(UINT)
{
}

void CZelListCtrl::handToList(UINT message, UINT keys, CPoint point)
{
    // Default would repeat the message as it arrived; this passes the list the keys and message
    // chosen by the caller.
    DefWindowProc(message, keys, MAKELPARAM(point.x, point.y));
}

void CZelListCtrl::OnLButtonDown(UINT flags, CPoint point)
{
    if (isTapAndHold(m_hWnd, point.x, point.y)) {
        SetFocus();
        // A plain press would reduce a selection of several rows to one, so it is held back and
        // the menu acts on all of them.
        if (GetSelectedCount() < 2)
            handToList(WM_LBUTTONDOWN, flags, point);
        showContextMenu(point);
        return;
    }
    // The added Ctrl flag makes a tap add or remove its row instead of replacing the selection.
    if (multiSelect_)
        handToList(WM_LBUTTONDOWN, flags | MK_CONTROL, point);
    else
        Default();
}

void CZelListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
    // A double-click ends the multiple selection mode. The plain press then selects the row under
    // the point before the list handles the double-click.
    if (multiSelect_) {
        cancelSelection();
        handToList(WM_LBUTTONDOWN, flags, point);
    }
    Default();
}

void CZelListCtrl::showContextMenu(CPoint point)
{
    CZelMenu menu;
    prepareContextMenu(menu);
    if (!(GetStyle() & LVS_SINGLESEL) && GetItemCount() > 1)
        appendSelectionItems(menu);
    // The count is -1 on failure, which the cast to int keeps below zero.
    if (!menu.GetSafeHmenu() || static_cast<int>(menu.GetMenuItemCount()) <= 0)
        return;
    POINT screen {point.x, point.y};
    // The press came in client coordinates, while the menu is placed in screen coordinates.
    ClientToScreen(&screen);
    runMenuCommand(trackMenuWith3DPause(&menu, kReturnCommand, screen.x, screen.y, this, nullptr));
}

void CZelListCtrl::appendSelectionItems(CZelMenu& menu)
{
    if (!menu.GetSafeHmenu() && !menu.CreatePopupMenu())
        return;
    if (static_cast<int>(menu.GetMenuItemCount()) > 0)
        menu.appendSeparator();
    const UINT selected = GetSelectedCount();
    // With several rows selected, giving up the selection is the only choice added.
    if (selected > 1) {
        menu.appendItem(MF_STRING, kListCancelSelection, xlateText(u"Cancel Selection").GetString());
        return;
    }
    menu.appendItem(MF_STRING, kListSelectAll, xlateText(u"Select All").GetString());
    // Needs a single selected row as its starting point.
    if (selected == 1)
        menu.appendItem(MF_STRING, kListSelectAllBelow, xlateText(u"Select All Below").GetString());
    menu.appendItem(MF_STRING, kListSelectMultiple, xlateText(u"Select Multiple").GetString());
    // Reached with one row or none selected, where this is the menu's way out of the mode.
    if (multiSelect_) {
        menu.appendSeparator(1);
        menu.appendItem(MF_STRING, kListCancelSelection, xlateText(u"Cancel Selection").GetString());
    }
}

void CZelListCtrl::selectFrom(int first)
{
    const int count = GetItemCount();
    // Only adds to the selection; rows above the first one keep their state.
    for (int item = first; item < count; ++item)
        SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
}

void CZelListCtrl::runMenuCommand(int command)
{
    switch (command) {
    case kListSelectAll:
        multiSelect_ = true;
        selectFrom(0);
        break;
    case kListSelectAllBelow:
        if (const int first = GetNextItem(-1, LVNI_SELECTED); first >= 0) {
            multiSelect_ = true;
            // The starting row is already selected: from row 3 of 10, counted from 0, rows 4 to 9
            // are added. From the last row nothing is.
            selectFrom(first + 1);
        }
        break;
    case kListSelectMultiple:
        multiSelect_ = true;
        break;
    case kListCancelSelection:
        cancelSelection();
        break;
    default:
        // 0 means that nothing was chosen; other positive numbers are commands that
        // prepareContextMenu may have added.
        if (command > 0)
            onContextCommand(static_cast<UINT>(command));
        break;
    }
}
