// The framework's object over an "Edit" window.
#pragma once

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/mfc/CWnd.h"

// Turns calls on an edit window into messages and casts the replies back to typed values. The
// class adds no data fields, so text, selection, limits and the modified flag live in the control,
// and a window must be attached before the calls mean anything. Text positions and line numbers
// are different units: LineIndex and LineFromChar convert between them.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
    {
        return CWnd::Create(u"Edit", u"", style, rect, parent, id);
    }
    // The start is in the low word and the end in the high word: a selection from 3 to 7 comes
    // back as 0x00070003. Positions above 65535 do not fit this form.
    DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
    void GetSel(int& start, int& end) const;
    // `noScroll` FALSE scrolls the caret into view.
    void SetSel(int start, int end, BOOL noScroll = FALSE);
    void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE)
    {
        SendMessage(EM_REPLACESEL, static_cast<WPARAM>(canUndo), reinterpret_cast<LPARAM>(text));
    }
    void SetLimitText(UINT limit) { SendMessage(EM_SETLIMITTEXT, limit); }
    void LimitText(int limit = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(limit)); }
    UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
    void SetPasswordChar(WCHAR c) { SendMessage(EM_SETPASSWORDCHAR, c); }
    WCHAR GetPasswordChar() const { return static_cast<WCHAR>(SendMessage(EM_GETPASSWORDCHAR)); }
    BOOL SetReadOnly(BOOL readOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, readOnly)); }
    BOOL GetModify() const { return SendMessage(EM_GETMODIFY) != 0; }
    void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(modified)); }
    void SetMargins(UINT left, UINT right)
    {
        // Both flags are set, so both margins change at once. MAKELONG keeps 16 bits of each: left
        // 4 and right 6 travel as 0x00060004.
        SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELONG(left, right));
    }
    DWORD GetMargins() const { return static_cast<DWORD>(SendMessage(EM_GETMARGINS)); }
    void GetRect(LPRECT rect) const { SendMessage(EM_GETRECT, 0, reinterpret_cast<LPARAM>(rect)); }
    int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
    int GetFirstVisibleLine() const { return static_cast<int>(SendMessage(EM_GETFIRSTVISIBLELINE)); }
    int LineIndex(int line = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINEINDEX, static_cast<WPARAM>(line)));
    }
    int LineLength(int index = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINELENGTH, static_cast<WPARAM>(index)));
    }
    int LineFromChar(int index = -1) const
    {
        return static_cast<int>(SendMessage(EM_LINEFROMCHAR, static_cast<WPARAM>(index)));
    }
    // Copies line `line` into `buffer` (no terminating zero is added); the units copied.
    int GetLine(int line, LPWSTR buffer, int maxUnits) const;
    // The message wants columns first and lines second, the reverse of the parameters here.
    void LineScroll(int lines, int columns = 0) { SendMessage(EM_LINESCROLL, static_cast<WPARAM>(columns), lines); }
    CPoint PosFromChar(UINT index) const;
    int CharFromPos(CPoint point) const;  // the text index in the low word, the line in the high word
    void Clear() { SendMessage(WM_CLEAR); }
    void Copy() { SendMessage(WM_COPY); }
    void Cut() { SendMessage(WM_CUT); }
    void Paste() { SendMessage(WM_PASTE); }
};
