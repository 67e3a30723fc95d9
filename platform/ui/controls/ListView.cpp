// The "SysListView32" class: items, sub-items, columns and states.
#include <algorithm>
#include <utility>

#include "platform/ui/controls/ListViewState.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"

namespace platform::ui {

namespace {

// Keeps a list view's items, texts, columns and item states, and answers the LVM_ messages.
// listViewProc takes the window events and passes the rest along listViewMessage,
// listViewItemMessage and listColumnMessage to DefWindowProcW. Column titles and widths live in a
// header child window, while state.subItems says which sub-item each column shows; the two lists
// must keep the same length and order. Parents hear of changes through notifyList, and
// setListItemState lets them refuse a state change. Those handlers run in the middle of the list's
// own work, so references into state.items should not be kept across a notification.
LRESULT notifyList(HWND list, UINT code, int item, UINT newState = 0, UINT oldState = 0, UINT changed = 0,
                   LPARAM param = 0)
{
    NMLISTVIEW note {};
    note.iItem = item;
    note.uNewState = newState;
    note.uOldState = oldState;
    note.uChanged = changed;
    note.lParam = param;
    return notifyParent(list, note.hdr, code);
}

// Grows the item's texts on demand: asking for sub-item 3 of an item with one text makes four, the
// new ones empty. The index must not be negative, which callers check first, and the reference
// holds only until the texts grow again.
std::u16string& textSlot(ListViewItem& item, int subItem)
{
    if (item.texts.size() <= static_cast<size_t>(subItem))
        item.texts.resize(static_cast<size_t>(subItem) + 1);
    return item.texts[static_cast<size_t>(subItem)];
}

// Cuts the text to fit and always ends it: 12 characters into room for 10 copy 9 and a terminator.
// A null buffer or no room writes nothing.
void copyOut(const std::u16string& text, LPWSTR out, int room)
{
    if (!out || room <= 0)
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(room - 1));
    std::copy_n(text.data(), n, out);
    out[n] = 0;
}

// Takes whole items only, so a sub-item is refused with -1, as is a negative position. Members of
// `fields` count only when their mask bit is set.
LRESULT insertItem(HWND list, ListViewState& state, const LVITEMW* fields)
{
    if (!fields || fields->iSubItem != 0 || fields->iItem < 0)
        return -1;
    ListViewItem item;
    if ((fields->mask & LVIF_TEXT) && fields->pszText)
        textSlot(item, 0) = fields->pszText;
    if (fields->mask & LVIF_IMAGE)
        item.image = fields->iImage;
    if (fields->mask & LVIF_PARAM)
        item.param = fields->lParam;
    if (fields->mask & LVIF_STATE)
        item.state = fields->state & fields->stateMask;
    // State image indexes count from 1, and 0 means no image. With check boxes, image 1 is the
    // unchecked box, so an item without an image gets that one.
    if ((state.extended & LVS_EX_CHECKBOXES) && !(item.state & LVIS_STATEIMAGEMASK))
        item.state |= INDEXTOSTATEIMAGEMASK(1);
    // A position past the end appends: 99 in a list of 3 gives index 3, and the caller learns the
    // real index from the result.
    const int at = std::min(fields->iItem, static_cast<int>(state.items.size()));
    state.items.insert(state.items.begin() + at, std::move(item));
    // Sent after the insert, so the parent can already read the item at the index reported.
    notifyList(list, LVN_INSERTITEM, at);
    InvalidateRect(list, nullptr, TRUE);
    return at;
}

bool deleteItem(HWND list, ListViewState& state, int index)
{
    if (!state.valid(index))
        return false;
    // Sent while the item is still there, with its param, so the parent can release what the param
    // refers to.
    notifyList(list, LVN_DELETEITEM, index, 0, 0, 0, state.items[static_cast<size_t>(index)].param);
    state.items.erase(state.items.begin() + index);
    // Keeps the first visible index within the shorter list; the inner max keeps the bounds in
    // order when the list is now empty.
    state.top = std::clamp(state.top, 0, std::max(0, static_cast<int>(state.items.size()) - 1));
    InvalidateRect(list, nullptr, TRUE);
    return true;
}

// Text can be set for any sub-item, but image, param and state belong to the item as a whole and
// are taken only with sub-item 0.
LRESULT setItem(HWND list, ListViewState& state, const LVITEMW* fields)
{
    if (!fields || !state.valid(fields->iItem) || fields->iSubItem < 0)
        return FALSE;
    ListViewItem& item = state.items[static_cast<size_t>(fields->iItem)];
    if ((fields->mask & LVIF_TEXT))
        textSlot(item, fields->iSubItem) = fields->pszText ? fields->pszText : u"";
    if (fields->iSubItem == 0 && (fields->mask & LVIF_IMAGE))
        item.image = fields->iImage;
    if (fields->iSubItem == 0 && (fields->mask & LVIF_PARAM))
        item.param = fields->lParam;
    InvalidateRect(list, nullptr, TRUE);
    // State goes last because it notifies the parent, whose handler may change the list; `item` is
    // not used after this. Its result becomes the answer, so a refused state gives FALSE although
    // text, image and param have been stored.
    if (fields->iSubItem == 0 && (fields->mask & LVIF_STATE))
        return setListItemState(list, state, fields->iItem, fields->state, fields->stateMask);
    return TRUE;
}

LRESULT getItem(const ListViewState& state, LVITEMW* fields)
{
    if (!fields || !state.valid(fields->iItem) || fields->iSubItem < 0)
        return FALSE;
    const ListViewItem& item = state.items[static_cast<size_t>(fields->iItem)];
    if (fields->mask & LVIF_TEXT) {
        const size_t sub = static_cast<size_t>(fields->iSubItem);
        // A sub-item that was never given a text reads as empty and does not make the call fail.
        copyOut(sub < item.texts.size() ? item.texts[sub] : std::u16string(), fields->pszText, fields->cchTextMax);
    }
    if (fields->mask & LVIF_IMAGE)
        fields->iImage = item.image;
    if (fields->mask & LVIF_PARAM)
        fields->lParam = item.param;
    // Only the state bits the caller names in stateMask come back.
    if (fields->mask & LVIF_STATE)
        fields->state = item.state & fields->stateMask;
    return TRUE;
}

// Looks strictly after `start`, so -1 begins at item 0 and passing the last result continues the
// walk. When both flags are given an item must be selected and focused; with neither, the next
// item is returned. The end gives -1.
int nextItem(const ListViewState& state, int start, UINT flags)
{
    for (int i = std::max(0, start + 1); i < static_cast<int>(state.items.size()); ++i) {
        const UINT s = state.items[static_cast<size_t>(i)].state;
        if (((flags & LVNI_SELECTED) && !(s & LVIS_SELECTED)) || ((flags & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)))
            continue;
        return i;
    }
    return -1;
}

// Takes a column position and measures the sub-item it shows, which may have another number. Items
// without that text are skipped; with no texts at all the result is 12, the margin alone.
int widestCell(HWND list, const ListViewState& state, int column)
{
    const int sub = state.subItems[static_cast<size_t>(column)];
    int widest = 0;
    for (const ListViewItem& item : state.items) {
        if (static_cast<size_t>(sub) < item.texts.size())
            widest = std::max(widest, listTextWidth(list, item.texts[static_cast<size_t>(sub)]));
    }
    return widest + 12;
}

LRESULT setColumnWidth(HWND list, ListViewState& state, int column, int width)
{
    // In list mode there is one width for all columns, kept in the state, and `column` is not
    // looked at.
    if ((listViewStyle(list) & LVS_TYPEMASK) == LVS_LIST) {
        if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
            // A list has no header: its column takes the item's pictures and the widest label.
            int widest = 0;
            for (const ListViewItem& item : state.items) {
                if (!item.texts.empty())
                    widest = std::max(widest, listTextWidth(list, item.texts[0]));
            }
            const RECT label = listItemRect(list, state, 0, 0);
            const RECT bounds = listItemRect(list, state, 0, -1);
            // The distance between the item's bounds and its label is the room taken before the
            // text. With 20 there and a widest label of 80, the width is 20 + 80 + 12 = 112.
            width = static_cast<int>(label.left - bounds.left) + widest + 12;
        }
        state.listColumnWidth = std::max(1, width);
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    }
    if (column < 0 || column >= static_cast<int>(state.subItems.size()))
        return FALSE;
    if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
        int needed = widestCell(list, state, column);
        if (width == LVSCW_AUTOSIZE_USEHEADER) {
            // The header writes the title into this buffer. It starts zeroed, so a failed request
            // measures an empty text instead of stray memory.
            WCHAR text[260] {};
            HDITEMW item {HDI_TEXT, 0, text, nullptr, 260, 0, 0, 0, 0};
            SendMessageW(state.header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
            needed = std::max(needed, listTextWidth(list, text) + 12);
            if (column + 1 == static_cast<int>(state.subItems.size())) {
                RECT client {};
                GetClientRect(list, &client);
                RECT cell = listItemRect(list, state, -1, column);
                // With LVSCW_AUTOSIZE_USEHEADER the last column also fills what is left: in a
                // client area 400 wide, a last column that starts at 250 gets at least 150.
                needed = std::max(needed, static_cast<int>(client.right - cell.left));
            }
        }
        width = needed;
    }
    // The header is the only holder of report-mode widths, so nothing is stored here. The redraw
    // comes from headerNotification when the header reports the changed item.
    HDITEMW item {};
    item.mask = HDI_WIDTH;
    item.cxy = width;
    return SendMessageW(state.header, HDM_SETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
}

// For most of these messages wParam is the column's position; the insert passes it on for the
// header to place.
LRESULT listColumnMessage(HWND list, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int column = static_cast<int>(wParam);
    auto* fields = reinterpret_cast<LVCOLUMNW*>(lParam);
    switch (message) {
    case LVM_INSERTCOLUMNW: {
        if (!fields)
            return -1;
        HDITEMW item {};
        // Format and width are sent even when the caller left them out, as left-aligned and 0.
        item.mask = HDI_FORMAT | HDI_WIDTH | ((fields->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        item.fmt = HDF_STRING | ((fields->mask & LVCF_FMT) ? fields->fmt & HDF_JUSTIFYMASK : HDF_LEFT);
        item.cxy = (fields->mask & LVCF_WIDTH) ? fields->cx : 0;
        item.pszText = fields->pszText;
        const auto at =
                static_cast<int>(SendMessageW(state.header, HDM_INSERTITEMW, wParam, reinterpret_cast<LPARAM>(&item)));
        // The header decides the position, and its answer is used for subItems too, so both lists
        // put the column in the same place. On failure neither has changed.
        if (at < 0)
            return -1;
        // Without LVCF_SUBITEM the column shows the sub-item with its own position number at the
        // time of the insert.
        const int sub = (fields->mask & LVCF_SUBITEM) ? fields->iSubItem : at;
        state.subItems.insert(state.subItems.begin() + at, sub);
        InvalidateRect(list, nullptr, TRUE);
        return at;
    }
    case LVM_DELETECOLUMN:
        if (column < 0 || column >= static_cast<int>(state.subItems.size()))
            return FALSE;
        SendMessageW(state.header, HDM_DELETEITEM, wParam, 0);
        // Only the mapping goes. The items keep their texts for that sub-item, and another column
        // may still show them.
        state.subItems.erase(state.subItems.begin() + column);
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
        if (!fields || column < 0 || column >= static_cast<int>(state.subItems.size()))
            return FALSE;
        // One structure serves both directions: for a set it carries the new values, for a get the
        // caller's text buffer and its size, which the header fills directly.
        HDITEMW item {};
        item.mask = ((fields->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) | ((fields->mask & LVCF_TEXT) ? HDI_TEXT : 0) |
                    ((fields->mask & LVCF_FMT) ? HDI_FORMAT : 0);
        item.cxy = fields->cx;
        item.pszText = fields->pszText;
        item.cchTextMax = fields->cchTextMax;
        item.fmt = HDF_STRING | (fields->fmt & HDF_JUSTIFYMASK);
        if (message == LVM_SETCOLUMNW) {
            // The sub-item is unknown to the header, so it is changed here, apart from the
            // header's own success or failure.
            if (fields->mask & LVCF_SUBITEM)
                state.subItems[static_cast<size_t>(column)] = fields->iSubItem;
            return SendMessageW(state.header, HDM_SETITEMW, wParam, reinterpret_cast<LPARAM>(&item));
        }
        if (!SendMessageW(state.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item)))
            return FALSE;
        // item.cxy began as the caller's cx, so a width that was not asked for goes back as it
        // came. The sub-item is filled in whatever the mask says.
        fields->cx = item.cxy;
        fields->fmt = item.fmt & HDF_JUSTIFYMASK;
        fields->iSubItem = state.subItems[static_cast<size_t>(column)];
        return TRUE;
    }
    case LVM_GETCOLUMNWIDTH: {
        if ((listViewStyle(list) & LVS_TYPEMASK) == LVS_LIST)
            return state.listColumnWidth;
        HDITEMW item {};
        item.mask = HDI_WIDTH;
        return SendMessageW(state.header, HDM_GETITEMW, wParam, reinterpret_cast<LPARAM>(&item)) ? item.cxy : 0;
    }
    case LVM_SETCOLUMNWIDTH:
        // The signed cast keeps the special widths: a low word of 0xFFFF becomes -1, which is
        // LVSCW_AUTOSIZE, and not 65535.
        return setColumnWidth(list, state, column, static_cast<short>(LOWORD(lParam)));
    default:
        return DefWindowProcW(list, message, wParam, lParam);
    }
}

LRESULT listViewItemMessage(HWND list, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int index = static_cast<int>(wParam);
    switch (message) {
    case LVM_INSERTITEMW:
        return insertItem(list, state, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_DELETEITEM:
        // An open label edit is cancelled before the items shift, as it belongs to an item by
        // position.
        listEndLabelEdit(list, state, true);
        return deleteItem(list, state, index);
    case LVM_DELETEALLITEMS:
        listEndLabelEdit(list, state, true);
        notifyList(list, LVN_DELETEALLITEMS, -1);
        // Goes from the last item to the first so nothing has to move down. Each item still sends
        // its own LVN_DELETEITEM after the general notice.
        while (!state.items.empty())
            deleteItem(list, state, static_cast<int>(state.items.size()) - 1);
        state.top = 0;
        return TRUE;
    case LVM_GETITEMW:
        return getItem(state, reinterpret_cast<LVITEMW*>(lParam));
    case LVM_SETITEMW:
        return setItem(list, state, reinterpret_cast<const LVITEMW*>(lParam));
    case LVM_GETITEMTEXTW: {
        auto* fields = reinterpret_cast<LVITEMW*>(lParam);
        if (!fields || !state.valid(index))
            return 0;
        const ListViewItem& item = state.items[static_cast<size_t>(index)];
        // The item comes from wParam, not from iItem, and a negative sub-item counts as 0.
        const size_t sub = static_cast<size_t>(std::max(0, fields->iSubItem));
        const std::u16string text = sub < item.texts.size() ? item.texts[sub] : std::u16string();
        copyOut(text, fields->pszText, fields->cchTextMax);
        // The number of characters that fit, without the terminator: a text of 12 with cchTextMax
        // 10 gives 9.
        return static_cast<LRESULT>(std::min(text.size(), static_cast<size_t>(std::max(0, fields->cchTextMax - 1))));
    }
    case LVM_SETITEMTEXTW: {
        auto* fields = reinterpret_cast<LVITEMW*>(lParam);
        if (!fields || !state.valid(index) || fields->iSubItem < 0)
            return FALSE;
        textSlot(state.items[static_cast<size_t>(index)], fields->iSubItem) = fields->pszText ? fields->pszText : u"";
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETITEMSTATE: {
        const auto* fields = reinterpret_cast<const LVITEMW*>(lParam);
        if (!fields)
            return FALSE;
        if (index != -1)
            return setListItemState(list, state, index, fields->state, fields->stateMask);
        // Index -1 means all items. The size is read again each round, since the parent's handlers
        // run in between, and the answer is TRUE even when some items refused the change.
        for (int i = 0; i < static_cast<int>(state.items.size()); ++i)
            setListItemState(list, state, i, fields->state, fields->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return state.valid(index) ? state.items[static_cast<size_t>(index)].state & static_cast<UINT>(lParam) : 0;
    case LVM_GETNEXTITEM:
        return nextItem(state, index, static_cast<UINT>(lParam));
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(state.items.begin(), state.items.end(),
                             [](const ListViewItem& item) { return (item.state & LVIS_SELECTED) != 0; });
    default:
        return listColumnMessage(list, state, message, wParam, lParam);
    }
}

LRESULT listViewMessage(HWND list, ListViewState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case LVM_EDITLABELW:
        // Index -1 ends the running edit with false, where LVM_CANCELEDITLABEL passes true; any
        // other value starts an edit on that item.
        if (static_cast<int>(wParam) == -1) {
            listEndLabelEdit(list, state, false);
            return 0;
        }
        return reinterpret_cast<LRESULT>(listBeginLabelEdit(list, state, static_cast<int>(wParam)));
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(state.editor);
    case LVM_CANCELEDITLABEL:
        listEndLabelEdit(list, state, true);
        return 0;
    case LVM_GETITEMCOUNT:
        return static_cast<LRESULT>(state.items.size());
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(state.header);
    case LVM_SETIMAGELIST: {
        HIMAGELIST images = reinterpret_cast<HIMAGELIST>(lParam);
        // LVSIL_STATE has its own slot; every other kind shares `small`.
        HIMAGELIST& slot = wParam == LVSIL_STATE ? state.stateImages : state.small;
        InvalidateRect(list, nullptr, TRUE);
        // The caller gets the former image list back, and nothing is destroyed here.
        return reinterpret_cast<LRESULT>(std::exchange(slot, images));
    }
    case LVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wParam == LVSIL_STATE ? state.stateImages : state.small);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        const DWORD old = state.extended;
        // A mask of 0 replaces all styles, otherwise only the masked bits change: old 0x04 with
        // mask and value 0x20 gives 0x24.
        const DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFFu;
        state.extended = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
        // When check boxes are switched on, items without a state image get the unchecked box;
        // images already set are kept. Switching them off leaves the items' states alone.
        if ((state.extended & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            for (ListViewItem& item : state.items) {
                if (!(item.state & LVIS_STATEIMAGEMASK))
                    item.state |= INDEXTOSTATEIMAGEMASK(1);
            }
        }
        InvalidateRect(list, nullptr, TRUE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return state.extended;
    case LVM_GETITEMRECT: {
        auto* rect = reinterpret_cast<RECT*>(lParam);
        if (!rect || !state.valid(static_cast<int>(wParam)))
            return FALSE;
        // The rectangle's left member brings in the part wanted, so it must be read before the
        // result overwrites it. Any part other than bounds or icon gets the label's rectangle.
        const int part = rect->left;
        *rect = listItemRect(list, state, static_cast<int>(wParam),
                             part == LVIR_BOUNDS ? -1
                             : part == LVIR_ICON ? -2
                                                 : 0);
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        // Only the point is read from the caller's structure; the rest is replaced by the result.
        // Both messages run the same test.
        auto* hit = reinterpret_cast<LVHITTESTINFO*>(lParam);
        if (!hit)
            return -1;
        *hit = listHitTest(list, state, hit->pt);
        return hit->iItem;
    }
    case LVM_ENSUREVISIBLE:
        if (!state.valid(static_cast<int>(wParam)))
            return FALSE;
        listEnsureVisible(list, state, static_cast<int>(wParam));
        return TRUE;
    case LVM_SCROLL: {
        const bool report = (listViewStyle(list) & LVS_TYPEMASK) == LVS_REPORT;
        // Pixels become whole steps. In report mode lParam 50 with rows of 17 moves 2 rows; in
        // list mode wParam 250 with columns of 100 moves 2 columns, each worth listPerPage items.
        // Negative distances scroll back.
        const int rows =
                report ? static_cast<int>(lParam) / std::max(1, listRowHeight(list, state))
                       : static_cast<int>(wParam) / std::max(1, state.listColumnWidth) * listPerPage(list, state);
        // The report view stops when its last page is full: 30 items with 12 per page give 18.
        // List mode may go on to the last item.
        const int last = std::max(0, static_cast<int>(state.items.size()) - listPerPage(list, state));
        state.top =
                std::clamp(state.top + rows, 0, report ? last : std::max(0, static_cast<int>(state.items.size()) - 1));
        InvalidateRect(list, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        return state.top;
    case LVM_GETCOUNTPERPAGE:
        return listPerPage(list, state);
    case LVM_GETSTRINGWIDTHW:
        return lParam ? listTextWidth(list, reinterpret_cast<LPCWSTR>(lParam)) : 0;
    case LVM_SETBKCOLOR:
        return TRUE;
    default:
        return listViewItemMessage(list, state, message, wParam, lParam);
    }
}

// Notifications of the list's own header: a click on a column title becomes LVN_COLUMNCLICK; the
// other header notifications go on to the list's parent.
LRESULT headerNotification(HWND list, ListViewState& state, NMHDR* note)
{
    // Notifications from other children, or from a header not yet stored in the state, get 0.
    if (note->hwndFrom != state.header)
        return 0;
    if (note->code == HDN_ITEMCLICKW) {
        NMLISTVIEW click {};
        click.iItem = -1;
        // This is the column's position in the header, not the sub-item it shows; the -1 above
        // says no item is involved.
        click.iSubItem = reinterpret_cast<NMHEADERW*>(note)->iItem;
        return notifyParent(list, click.hdr, LVN_COLUMNCLICK);
    }
    // A new column width moves the cells below it. The notification is then passed on like the
    // others.
    if (note->code == HDN_ITEMCHANGEDW)
        InvalidateRect(list, nullptr, TRUE);
    // The header's own drawing stays between the header and the list.
    if (static_cast<int>(note->code) > static_cast<int>(HDN_ITEMCHANGINGW) ||
        static_cast<int>(note->code) < static_cast<int>(HDN_TRACKW))
        return 0;
    // Codes are unsigned but count down from zero, so the test above compares them as signed: just
    // those from HDN_TRACKW up to HDN_ITEMCHANGINGW get here. The parent's answer is returned,
    // which lets it refuse a change to the header.
    HWND parent = GetParent(list);
    return parent ? SendMessageW(parent, WM_NOTIFY, note->idFrom, reinterpret_cast<LPARAM>(note)) : 0;
}

}  // namespace

DWORD listViewStyle(HWND list)
{
    return static_cast<DWORD>(GetWindowLongW(list, GWL_STYLE));
}

// Sets the bits in `mask` to those in `value`, asking the parent first and telling it afterwards.
// False means a bad index or a refusal.
bool setListItemState(HWND list, ListViewState& state, int index, UINT value, UINT mask)
{
    if (!state.valid(index))
        return false;
    ListViewItem& item = state.items[static_cast<size_t>(index)];
    const UINT old = item.state;
    // Bits outside the mask survive: with focused (1) and selected (2) both set, value 0 and mask
    // 2 leave 1.
    const UINT next = (old & ~mask) | (value & mask);
    // Asking for the state the item already has succeeds without any notification.
    if (next == old)
        return true;
    // A nonzero answer to LVN_ITEMCHANGING is a refusal, and nothing has been changed yet at this
    // point.
    if (notifyList(list, LVN_ITEMCHANGING, index, next, old, LVIF_STATE, item.param))
        return false;
    // A single-selection list keeps one selected and one focused item.
    const UINT exclusive = (next & ~old) & (LVIS_FOCUSED | ((listViewStyle(list) & LVS_SINGLESEL) ? LVIS_SELECTED : 0));
    // Only bits newly switched on are taken from the others. Moving the focus from item 2 to 5
    // first clears it on 2, with that item's own notifications, then sets it on 5. The inner call
    // passes value 0, so it switches nothing on and goes no deeper.
    if (exclusive) {
        for (int i = 0; i < static_cast<int>(state.items.size()); ++i) {
            if (i != index && (state.items[static_cast<size_t>(i)].state & exclusive))
                setListItemState(list, state, i, 0, exclusive);
        }
    }
    // Looked up again by index: parent handlers have run since `item` was taken, and an insert
    // there could have moved the vector's storage.
    state.items[static_cast<size_t>(index)].state = next;
    notifyList(list, LVN_ITEMCHANGED, index, next, old, LVIF_STATE, state.items[static_cast<size_t>(index)].param);
    InvalidateRect(list, nullptr, TRUE);
    return true;
}

LRESULT listViewProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = extensionOf<ListViewState>(list);
    if (!state)
        return DefWindowProcW(list, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        // Created without a size; placeListHeader gives it its place. Its handle must be in the
        // state first, as column messages and headerNotification work through it.
        state->header = CreateWindowExW(0, u"SysHeader32", u"", WS_CHILD | HDS_BUTTONS, 0, 0, 0, 0, list,
                                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0)), nullptr, nullptr);
        placeListHeader(list, *state);
        return 0;
    case WM_SIZE:
    case WM_STYLECHANGED:
        // A style change can switch between report and list mode, so the header is placed anew, as
        // it is after a resize.
        placeListHeader(list, *state);
        InvalidateRect(list, nullptr, TRUE);
        return 0;
    case WM_SETFONT: {
        const LRESULT done = DefWindowProcW(list, message, wParam, lParam);
        // The header gets the same font as the list, and gets it before it is placed again.
        SendMessageW(state->header, WM_SETFONT, wParam, lParam);
        placeListHeader(list, *state);
        return done;
    }
    case WM_PAINT:
        paintControl(list, paintListView);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done and leaves the background to the painting, which avoids
        // flicker.
        return 1;
    case WM_TIMER:
        listLabelEditTimer(list, *state, wParam);
        return 0;
    case WM_NOTIFY:
        return headerNotification(list, *state, reinterpret_cast<NMHDR*>(lParam));
    case WM_GETDLGCODE:
        // Inside a dialog this keeps arrow keys and characters coming to the list, where the
        // dialog would otherwise use them to move between controls.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_KEYDOWN:
    case WM_VSCROLL:
        return listViewInput(list, *state, message, wParam, lParam);
    default:
        return listViewMessage(list, *state, message, wParam, lParam);
    }
}

}  // namespace platform::ui
