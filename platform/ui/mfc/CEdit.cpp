/*
 * Wraps edit control messages that pack several values into one argument or answer.
 */
#include "platform/ui/mfc/CEdit.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CEdit, CWnd)

void CEdit::GetSel(int& start, int& end) const
{
    DWORD s = 0;
    DWORD e = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    start = static_cast<int>(s);
    end = static_cast<int>(e);
}

void CEdit::SetSel(int start, int end, BOOL noScroll)
{
    // Start 0 with end -1 selects all the text; start -1 removes the selection.
    SendMessage(EM_SETSEL, static_cast<WPARAM>(start), end);
    if (!noScroll)
        SendMessage(EM_SCROLLCARET);
}

int CEdit::GetLine(int line, LPWSTR buffer, int maxUnits) const
{
    if (!buffer || maxUnits <= 0)
        return 0;
    // EM_GETLINE reads the buffer's size from its first word, hence the cap at 0xFFFF. The copied
    // line gets no terminating null.
    buffer[0] = static_cast<WCHAR>(std::min(maxUnits, 0xFFFF));
    return static_cast<int>(SendMessage(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer)));
}

CPoint CEdit::PosFromChar(UINT index) const
{
    const auto p = static_cast<DWORD>(SendMessage(EM_POSFROMCHAR, index));
    // Read as signed, because scrolled-off text has negative coordinates: 0xFFF6 becomes -10.
    return CPoint(static_cast<short>(LOWORD(p)), static_cast<short>(HIWORD(p)));
}

int CEdit::CharFromPos(CPoint point) const
{
    // The answer packs the character index in the low word and the line in the high word.
    return static_cast<int>(SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(point.x, point.y)));
}
