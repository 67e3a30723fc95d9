// The "Edit" class's messages about lines, positions and scrolling.
#include <algorithm>

#include "platform/ui/controls/EditState.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Scrolls a multi-line field by lines and by average character widths.
void scrollLines(HWND edit, EditState& state, int columns, int lines)
{
    const int count = static_cast<int>(editLines(edit, state).size());
    // The last line may become the top line, but the view never goes beyond it.
    state.firstLine = std::clamp(state.firstLine + lines, 0, std::max(0, count - 1));
    // A column counts as half the line height, at least one pixel: a height of 16 and 3 columns
    // move the view 24 pixels. The offset stops at 0 on the left.
    state.xOffset = std::max(0, state.xOffset + columns * std::max(1, editLineHeight(edit) / 2));
    InvalidateRect(edit, nullptr, FALSE);
}

int copyLine(HWND edit, EditState& state, int line, LPARAM buffer)
{
    const std::vector<EditLine>& lines = editLines(edit, state);
    // A single-line field ignores the line number, so even an invalid one gives its only line.
    if (!(editStyle(edit) & ES_MULTILINE))
        line = 0;
    if (!buffer || line < 0 || line >= static_cast<int>(lines.size()))
        return 0;
    auto* out = reinterpret_cast<WCHAR*>(buffer);
    // Must be read before the copy, which overwrites it.
    const int room = *reinterpret_cast<const WORD*>(out);  // the caller's size, in the first unit
    const std::u16string text = editText(edit);
    // A size of 5 and a line of 8 units copy 5. No terminating zero is written, so the caller has
    // to rely on the returned count.
    const int n = std::min(room, lines[line].length);
    std::copy_n(text.begin() + lines[line].start, n, out);
    return n;
}

}  // namespace

LRESULT editLineMessage(HWND edit, EditState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const bool multi = (editStyle(edit) & ES_MULTILINE) != 0;
    const int length = static_cast<int>(editText(edit).size());
    switch (message) {
    case EM_GETRECT:
        if (lParam)
            *reinterpret_cast<RECT*>(lParam) = editFormatRect(edit, state);
        return 0;
    case EM_SCROLLCARET:
        if (editScrollToCaret(edit, state))
            InvalidateRect(edit, nullptr, FALSE);
        return TRUE;
    case EM_LINESCROLL:
        if (!multi)
            return FALSE;
        scrollLines(edit, state, static_cast<int>(wParam), static_cast<int>(lParam));
        return TRUE;
    case EM_GETLINECOUNT:
        return static_cast<LRESULT>(editLines(edit, state).size());
    case EM_GETFIRSTVISIBLELINE:
        // A single-line field answers its first visible character.
        return multi ? state.firstLine : editIndexAt(edit, state, POINT {editFormatRect(edit, state).left, 0});
    case EM_LINEINDEX: {
        // A negative line number means the line with the caret.
        const int line = static_cast<int>(wParam) < 0 ? editLineOf(edit, state, state.caret) : static_cast<int>(wParam);
        const std::vector<EditLine>& lines = editLines(edit, state);
        // A line past the last one answers -1, so that it cannot be mistaken for a valid index.
        return line < static_cast<int>(lines.size()) ? lines[line].start : -1;
    }
    case EM_LINEFROMCHAR: {
        // A negative index stands for the start of the selection here, while EM_LINELENGTH below
        // takes the caret.
        const int index = static_cast<int>(wParam) < 0 ? state.selectionStart() : static_cast<int>(wParam);
        return editLineOf(edit, state, std::min(index, length));
    }
    case EM_LINELENGTH: {
        const int index = static_cast<int>(wParam) < 0 ? state.caret : std::min(static_cast<int>(wParam), length);
        return editLines(edit, state)[editLineOf(edit, state, index)].length;
    }
    case EM_GETLINE:
        return copyLine(edit, state, static_cast<int>(wParam), lParam);
    case EM_POSFROMCHAR: {
        const int index = static_cast<int>(wParam);
        // The index just past the last unit is no character, so it also answers -1.
        if (index < 0 || index >= length)
            return -1;
        const POINT p = editPositionOf(edit, state, index);
        // A character scrolled out of view can have negative coordinates; the low 16 bits keep
        // them readable as signed values.
        return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    }
    case EM_CHARFROMPOS: {
        const POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        const int index = editIndexAt(edit, state, p);
        // The index goes in the low half and its line in the high half, each cut to 16 bits.
        return MAKELONG(static_cast<WORD>(index), static_cast<WORD>(editLineOf(edit, state, index)));
    }
    default:
        return DefWindowProcW(edit, message, wParam, lParam);
    }
}

}  // namespace platform::ui
