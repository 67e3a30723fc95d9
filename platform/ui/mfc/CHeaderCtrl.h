// The framework's object over a "SysHeader32" window.
#pragma once

#include "platform/ui/controls/HeaderApi.h"
#include "platform/ui/mfc/CImageList.h"
#include "platform/ui/mfc/CWnd.h"

// Drives a header window by message. Calls that exchange data pass a pointer to the caller's
// record, which the control reads or fills before the call returns. No fields are added here, so
// the items live in the control. In an HDITEMW the caller sets the mask first, as it selects which
// fields count.
class CHeaderCtrl : public CWnd {
    DECLARE_DYNAMIC(CHeaderCtrl)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(u"SysHeader32", u"", style, rect, parent, id);
    }
    int GetItemCount() const { return static_cast<int>(SendMessage(HDM_GETITEMCOUNT)); }
    // Returns the new item's index, or -1 on failure; an index past the last item appends.
    int InsertItem(int index, HDITEMW* item)
    {
        return static_cast<int>(
                SendMessage(HDM_INSERTITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL DeleteItem(int index) { return static_cast<BOOL>(SendMessage(HDM_DELETEITEM, static_cast<WPARAM>(index))); }
    BOOL GetItem(int index, HDITEMW* item) const
    {
        return static_cast<BOOL>(SendMessage(HDM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL SetItem(int index, HDITEMW* item)
    {
        return static_cast<BOOL>(SendMessage(HDM_SETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item)));
    }
    BOOL GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<BOOL>(
                SendMessage(HDM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    // Moves nothing itself: the control fills the WINDOWPOS that the record points to with the
    // size and place to use inside the given rectangle.
    BOOL Layout(HDLAYOUT* layout)
    {
        return static_cast<BOOL>(SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(layout)));
    }
    int HitTest(HDHITTESTINFO* info) const
    {
        return static_cast<int>(SendMessage(HDM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
    }
    // The lists are the caller's: the header neither copies nor destroys them.
    HIMAGELIST SetImageList(CImageList* images)
    {
        // Null images detach the current list; the previous one is returned.
        return reinterpret_cast<HIMAGELIST>(
                SendMessage(HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images ? images->GetSafeHandle() : nullptr)));
    }
    HIMAGELIST GetImageList() const { return reinterpret_cast<HIMAGELIST>(SendMessage(HDM_GETIMAGELIST)); }
};
