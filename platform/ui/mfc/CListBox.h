// The framework's object over a "ListBox" window. An owner-drawn list whose object is attached
// draws and measures its items itself: the parent's WM_DRAWITEM and WM_MEASUREITEM come back to
// DrawItem and MeasureItem.
#pragma once

#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/mfc/CWnd.h"

// Sends list box messages to a window of class ListBox and casts the replies to typed values.
// Items, selection and per-item data live in the control, which names items by zero-based index;
// adding or deleting can shift those indices. Failure is commonly reported as LB_ERR, which is -1,
// so test for a negative value before using a reply as an index. Single-selection lists use
// GetCurSel and SetCurSel, while multiple-selection lists use SetSel, GetSelCount and GetSelItems.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(u"ListBox", u"", style, rect, parent, id);
    }
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    // In a list with LBS_SORT the text goes to its sorted place, so use the returned index rather
    // than assuming the end.
    int AddString(LPCWSTR text)
    {
        return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text)));
    }
    // Index -1 appends; the list is not sorted even with LBS_SORT.
    int InsertString(int index, LPCWSTR text)
    {
        return static_cast<int>(
                SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text)));
    }
    // Returns how many items remain. Items after the deleted one move down, so a loop that deletes
    // several should run from the highest index.
    int DeleteString(UINT index) { return static_cast<int>(SendMessage(LB_DELETESTRING, index)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetText(int index, CString& text) const;
    int GetTextLen(int index) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(index))); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    int SetCurSel(int index) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(index))); }
    int GetSel(int index) const { return static_cast<int>(SendMessage(LB_GETSEL, static_cast<WPARAM>(index))); }
    int SetSel(int index, BOOL select = TRUE)
    {
        // The state goes first and the index second; index -1 applies the state to the whole list.
        return static_cast<int>(SendMessage(LB_SETSEL, static_cast<WPARAM>(select), index));
    }
    int GetSelCount() const { return static_cast<int>(SendMessage(LB_GETSELCOUNT)); }
    // `room` counts ints, not bytes; GetSelCount tells how many to allow for.
    int GetSelItems(int room, LPINT items) const
    {
        return static_cast<int>(
                SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(room), reinterpret_cast<LPARAM>(items)));
    }
    DWORD_PTR GetItemData(int index) const
    {
        return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index)));
    }
    int SetItemData(int index, DWORD_PTR data)
    {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
    }
    int GetItemHeight(int index = 0) const
    {
        return static_cast<int>(SendMessage(LB_GETITEMHEIGHT, static_cast<WPARAM>(index)));
    }
    int SetItemHeight(int index, UINT height)
    {
        return static_cast<int>(SendMessage(LB_SETITEMHEIGHT, static_cast<WPARAM>(index), MAKELPARAM(height, 0)));
    }
    int GetItemRect(int index, LPRECT rect) const
    {
        return static_cast<int>(
                SendMessage(LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(rect)));
    }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int index) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(index))); }
    int GetCaretIndex() const { return static_cast<int>(SendMessage(LB_GETCARETINDEX)); }
    int SetCaretIndex(int index) { return static_cast<int>(SendMessage(LB_SETCARETINDEX, static_cast<WPARAM>(index))); }
    // Matches the beginning of an item, ignoring case. The search starts at the item below `after`
    // and wraps to the top, so -1 searches from the first item.
    int FindString(int after, LPCWSTR text) const
    {
        return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    int FindStringExact(int after, LPCWSTR text) const
    {
        return static_cast<int>(
                SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    int SelectString(int after, LPCWSTR text)
    {
        return static_cast<int>(
                SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(after), reinterpret_cast<LPARAM>(text)));
    }
    // The item under a client point; `outside` says the point lies below the items.
    UINT ItemFromPoint(CPoint point, BOOL& outside) const;

    // Owner drawing; the defaults do nothing.
    virtual void DrawItem(LPDRAWITEMSTRUCT item);
    // An override answers by writing itemHeight into the record.
    virtual void MeasureItem(LPMEASUREITEMSTRUCT item);

protected:
    DECLARE_MESSAGE_MAP()
};
