// The framework's object over a "SysListView32" window: the calls that fill in item records.
#include "platform/ui/mfc/CListCtrl.h"

// Builds the item and column records for list view messages, so callers pass plain values. The
// records are zeroed locals, and where a mask is set it says which fields count. InsertItem and
// the item data pair finish through the overloads and methods that take a record; the others send
// their message directly.
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem)
{
    LVCOLUMNW fields {};
    // A negative width or subItem leaves its flag out, so the control ignores that field: width 80
    // with subItem -1 sends format, text and width.
    fields.mask = LVCF_FMT | LVCF_TEXT | (width >= 0 ? LVCF_WIDTH : 0) | (subItem >= 0 ? LVCF_SUBITEM : 0);
    fields.fmt = format;
    fields.cx = width;
    fields.pszText = const_cast<LPWSTR>(heading);
    fields.iSubItem = subItem;
    return static_cast<int>(
            SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&fields)));
}

int CListCtrl::InsertItem(int index, LPCWSTR text, int image)
{
    LVITEMW item {};
    item.mask = LVIF_TEXT | (image >= 0 ? LVIF_IMAGE : 0);
    item.iItem = index;
    item.pszText = const_cast<LPWSTR>(text);
    item.iImage = image;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text)
{
    LVITEMW item {};
    item.iSubItem = subItem;
    item.pszText = const_cast<LPWSTR>(text);
    return static_cast<BOOL>(
            SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

CString CListCtrl::GetItemText(int index, int subItem) const
{
    WCHAR buffer[1024] {};
    LVITEMW item {};
    item.iSubItem = subItem;
    item.pszText = buffer;
    // The size counts the terminating zero, so at most 1023 units come back and longer text is
    // cut.
    item.cchTextMax = 1024;
    SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    return CString(buffer);
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data)
{
    LVITEMW item {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    item.lParam = static_cast<LPARAM>(data);
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int index) const
{
    LVITEMW item {};
    item.mask = LVIF_PARAM;
    item.iItem = index;
    // Zero also stands for a failed read, so a stored zero cannot be told from a bad index.
    return GetItem(&item) ? static_cast<DWORD_PTR>(item.lParam) : 0;
}

// Only bits set in the mask change; an index of -1 applies them to all items.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask)
{
    LVITEMW item {};
    item.state = state;
    item.stateMask = mask;
    return static_cast<BOOL>(
            SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)));
}

BOOL CListCtrl::GetItemRect(int index, LPRECT rect, UINT part) const
{
    if (!rect)
        return FALSE;
    // The message reads the wanted part, such as LVIR_BOUNDS, from `left` before it overwrites the
    // rectangle.
    rect->left = static_cast<LONG>(part);
    return static_cast<BOOL>(SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
}
