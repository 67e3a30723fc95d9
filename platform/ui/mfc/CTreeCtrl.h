// The framework's object over a "SysTreeView32" window.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/controls/TreeViewApi.h"
#include "platform/ui/mfc/CImageList.h"
#include "platform/ui/mfc/CWnd.h"

// Wraps a tree view window as thin message calls. The items live in the control and are named by
// HTREEITEM handles, so a handle is of no use once its item has been deleted. The calls that walk
// the tree go through GetNextItem with a different relation each, while text, data and state calls
// go through GetItem and SetItem with a filled record. Check boxes are not a separate property:
// they are read and written as part of the item state.
class CTreeCtrl : public CWnd {
    DECLARE_DYNAMIC(CTreeCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(u"SysTreeView32", u"", style, rect, parent, id);
    }
    HTREEITEM InsertItem(const TVINSERTSTRUCTW* insert)
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(insert)));
    }
    // With the defaults the item becomes the last one at the top level.
    HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
    BOOL DeleteItem(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item)));
    }
    // TVI_ROOT stands for the invisible root, and deleting it removes the whole tree.
    BOOL DeleteAllItems() { return DeleteItem(TVI_ROOT); }
    UINT GetCount() const { return static_cast<UINT>(SendMessage(TVM_GETCOUNT)); }
    // The caller sets mask and hItem first, and for text also the buffer and its size; the control
    // fills in the fields named by the mask.
    BOOL GetItem(TVITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(TVITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(item)));
    }
    CString GetItemText(HTREEITEM item) const;
    BOOL SetItemText(HTREEITEM item, LPCWSTR text);
    DWORD_PTR GetItemData(HTREEITEM item) const;
    BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
    UINT GetItemState(HTREEITEM item, UINT mask) const
    {
        return static_cast<UINT>(
                SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
    }
    BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
    // The state image index sits in bits 12 to 15, with 1 for unchecked and 2 for checked: a state
    // of 0x2000 shifted right by 12 gives 2, so TRUE. An item without a check box has index 0 and
    // answers FALSE.
    BOOL GetCheck(HTREEITEM item) const { return (GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) == 2; }
    BOOL SetCheck(HTREEITEM item, BOOL check = TRUE)
    {
        // Checked writes 0x2000 and unchecked 0x1000. Writing 0 would take the box away instead of
        // clearing it.
        return SetItemState(item, (check ? 2u : 1u) << 12, TVIS_STATEIMAGEMASK);
    }
    BOOL Expand(HTREEITEM item, UINT action)
    {
        return static_cast<BOOL>(SendMessage(TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
    }
    BOOL SelectItem(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
    }
    HTREEITEM GetNextItem(HTREEITEM item, UINT relation) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
    }
    // The caret item is the selected one; no starting item is needed, hence the null.
    HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
    HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
    HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
    HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
    HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
    HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
    HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
    BOOL ItemHasChildren(HTREEITEM item) const { return GetChildItem(item) != nullptr; }
    HTREEITEM HitTest(TVHITTESTINFO* info) const
    {
        return reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    HTREEITEM HitTest(POINT point, UINT* flags) const;
    BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL labelOnly) const;
    BOOL EnsureVisible(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The zero WPARAM limits the sort to the direct children of the item; deeper levels keep their
    // order.
    BOOL SortChildren(HTREEITEM item)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item)));
    }
    // The comparison function receives the lParam values of two items, not their handles, so item
    // data must be set before sorting.
    BOOL SortChildrenCB(TVSORTCB* sort)
    {
        return static_cast<BOOL>(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort)));
    }
    // The list is the caller's: the control neither copies nor destroys it.
    HIMAGELIST SetImageList(CImageList* images, int which)
    {
        // Null images takes the list off the control. The answer is the list set before, which the
        // caller may still have to destroy.
        return reinterpret_cast<HIMAGELIST>(
                SendMessage(TVM_SETIMAGELIST, static_cast<WPARAM>(which),
                            reinterpret_cast<LPARAM>(images ? images->GetSafeHandle() : nullptr)));
    }
    HIMAGELIST GetImageList(int which) const
    {
        return reinterpret_cast<HIMAGELIST>(SendMessage(TVM_GETIMAGELIST, static_cast<WPARAM>(which)));
    }
};
