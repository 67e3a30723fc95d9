// The framework's object over a "SysTreeView32" window: the calls that fill in item records.
#include "platform/ui/mfc/CTreeCtrl.h"

// Implements the tree calls that need a record built around their arguments. They zero a
// structure, set the mask bits for the fields that count, and pass it to the inline message
// wrappers of the class, whose result they return or unpack.
IMPLEMENT_DYNAMIC(CTreeCtrl, CWnd)

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after)
{
    TVINSERTSTRUCTW insert {};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(text);
    return InsertItem(&insert);
}

CString CTreeCtrl::GetItemText(HTREEITEM item) const
{
    // Holds 1023 characters and the terminator; a longer label comes back cut.
    WCHAR buffer[1024] {};
    TVITEMW fields {};
    fields.mask = TVIF_TEXT | TVIF_HANDLE;
    fields.hItem = item;
    fields.pszText = buffer;
    fields.cchTextMax = 1024;
    return GetItem(&fields) ? CString(buffer) : CString();
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text)
{
    TVITEMW fields {};
    fields.mask = TVIF_TEXT | TVIF_HANDLE;
    fields.hItem = item;
    fields.pszText = const_cast<LPWSTR>(text);
    return SetItem(&fields);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const
{
    TVITEMW fields {};
    fields.mask = TVIF_PARAM | TVIF_HANDLE;
    fields.hItem = item;
    // Zero means either that the lookup failed or that the item's data is 0.
    return GetItem(&fields) ? static_cast<DWORD_PTR>(fields.lParam) : 0;
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data)
{
    TVITEMW fields {};
    fields.mask = TVIF_PARAM | TVIF_HANDLE;
    fields.hItem = item;
    fields.lParam = static_cast<LPARAM>(data);
    return SetItem(&fields);
}

BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask)
{
    TVITEMW fields {};
    fields.mask = TVIF_STATE | TVIF_HANDLE;
    fields.hItem = item;
    fields.state = state;
    // Bits outside the mask keep their value, whatever state holds there.
    fields.stateMask = mask;
    return SetItem(&fields);
}

HTREEITEM CTreeCtrl::HitTest(POINT point, UINT* flags) const
{
    TVHITTESTINFO info {point, 0, nullptr};
    HTREEITEM item = HitTest(&info);
    // The flags tell which part was hit, and are also given when no item was.
    if (flags)
        *flags = info.flags;
    return item;
}

BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL labelOnly) const
{
    // The rectangle is input as well as output: the message reads the item handle from its first
    // bytes, then overwrites it with the answer.
    if (!rect)
        return FALSE;
    *reinterpret_cast<HTREEITEM*>(rect) = item;
    return static_cast<BOOL>(SendMessage(TVM_GETITEMRECT, labelOnly, reinterpret_cast<LPARAM>(rect)));
}
