// What the "Edit" class keeps per field, and the layout and drawing shared by its sources. The
// text itself is the window's text.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/internal/UiState.h"

namespace platform::ui {

struct EditLine {
    int start = 0;
    int length = 0;  // without its line break
};

struct EditState : WindowExtension {
    int anchor = 0;  // the fixed end of the selection
    int caret = 0;   // the moving end, where the caret is
    int limit = 30000;
    bool modified = false;
    WCHAR password = 0;
    int leftMargin = 1;
    int rightMargin = 1;
    int xOffset = 0;    // pixels scrolled off to the left
    int firstLine = 0;  // of a multi-line field
    bool focused = false;
    bool tracking = false;
    std::vector<EditLine> lines;
    bool layoutValid = false;

    int selectionStart() const { return std::min(anchor, caret); }
    int selectionEnd() const { return std::max(anchor, caret); }
};

std::u16string editText(HWND edit);
void storeEditText(HWND edit, std::u16string text);
DWORD editStyle(HWND edit);

// The lines of the text as shown (after line breaks, and wrapped at words in a multi-line
// field without horizontal scrolling).
const std::vector<EditLine>& editLines(HWND edit, EditState& state);
int editLineOf(HWND edit, EditState& state, int index);  // the line that holds a text index
int editLineHeight(HWND edit);
RECT editFormatRect(HWND edit, const EditState& state);
// Client position of the caret before a text index, and the text index nearest a client point.
POINT editPositionOf(HWND edit, EditState& state, int index);
int editIndexAt(HWND edit, EditState& state, POINT client);
// Width of a part of a line, as shown.
int editTextWidth(HWND edit, const EditState& state, int start, int length);
// Scrolls so that the caret shows; true when the view moved.
bool editScrollToCaret(HWND edit, EditState& state);
void paintEdit(HWND edit, HDC dc);
// The messages about lines, positions and scrolling; others go to DefWindowProc.
LRESULT editLineMessage(HWND edit, EditState& state, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace platform::ui
