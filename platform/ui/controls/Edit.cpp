// The "Edit" class's window procedure: typing, keys and the pointer move the caret and the
// selection; every change of the text goes through one replacement that applies the field's
// rules (read-only, digits only, case, the text limit, a single line) and tells the parent.
#include <algorithm>
#include <utility>

#include "platform/ui/clipboard/ClipboardApi.h"
#include "platform/ui/controls/EditState.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// EM_LIMITTEXT stores this for a limit of zero. Subtracting the length of the kept text from it in
// replaceSelection stays within an int.
constexpr int kNoLimit = 0x7FFFFFFE;

bool keyHeld(int key)
{
    // The high bit of GetKeyState tells whether the key is down; the low bit is only its toggle
    // state, so it is masked out.
    return (GetKeyState(key) & 0x8000) != 0;
}

void redrawEdit(HWND edit)
{
    // No erase is asked for, since WM_ERASEBKGND does nothing here and paintEdit fills the whole
    // client area itself.
    InvalidateRect(edit, nullptr, FALSE);
}

void notifyChange(HWND edit)
{
    // Both messages go out after the text and the caret have been updated, so a parent that reads
    // the field from its handler finds the new content.
    notifyParentCommand(edit, EN_UPDATE);
    notifyParentCommand(edit, EN_CHANGE);
}

// The field's rules applied to text the user (or the program) puts in.
std::u16string editFiltered(HWND edit, std::u16string_view insert, bool typed)
{
    const DWORD style = editStyle(edit);
    std::u16string text(insert);
    // "ab\r\ncd" becomes "ab", and text that begins with a line break becomes empty.
    if (!(style & ES_MULTILINE)) {
        const size_t stop = text.find_first_of(u"\r\n");
        if (stop != std::u16string::npos)
            text.resize(stop);  // a single-line field takes the first line
    }
    // One non-digit refuses the whole typed piece. Pasted text and EM_REPLACESEL come with `typed`
    // false and skip this test.
    if (typed && (style & ES_NUMBER) && text.find_first_not_of(u"0123456789") != std::u16string::npos)
        return {};
    // Only the ASCII letters change case, one unit for one unit, so the length that
    // replaceSelection checks against the limit is not affected.
    for (char16_t& c : text) {
        if ((style & ES_UPPERCASE) && c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
        else if ((style & ES_LOWERCASE) && c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return text;
}

// A line break of two units is never split.
int keepPairs(const std::u16string& text, int index)
{
    // In "a\r\nb" index 2 lies between the two units and becomes 1. Indices at or beyond either
    // end pass through unchanged; moveCaret clamps them.
    if (index > 0 && index < static_cast<int>(text.size()) && text[index - 1] == u'\r' && text[index] == u'\n')
        return index - 1;
    return index;
}

// Replaces the selection with `insert`; false when nothing could change. The text limit and,
// for a single-line field without horizontal scrolling, the field's width cut the insertion
// short, and the parent hears EN_MAXTEXT.
bool replaceSelection(HWND edit, EditState& state, std::u16string_view insert, bool typed)
{
    // Does not look at ES_READONLY: the callers that act for the user test it first, while
    // EM_REPLACESEL comes straight here and so can change a read-only field.
    std::u16string text = editText(edit);
    const int start = state.selectionStart();
    const int end = state.selectionEnd();
    std::u16string piece = editFiltered(edit, insert, typed);
    // A refused key must leave the selection alone, so it ends here. An insertion that was empty
    // from the start goes on, because that is how clearSelection deletes.
    if (typed && piece.empty() && !insert.empty())
        return false;
    // The selected units are about to go, so they count as free. With a limit of 10, 8 units of
    // text and 3 selected, room is 10 - (8 - 3) = 5. Text set by the program may already exceed
    // the limit; room is then 0, not negative.
    const int room = std::max(0, state.limit - (static_cast<int>(text.size()) - (end - start)));
    bool full = false;
    if (static_cast<int>(piece.size()) > room) {
        piece.resize(static_cast<size_t>(room));
        full = true;
    }
    std::u16string changed = text.substr(0, start) + piece + text.substr(end);
    const DWORD style = editStyle(edit);
    // A field that can neither scroll sideways nor wrap holds only what fits its width, so the
    // piece loses units from its end until the whole text fits.
    if (!(style & (ES_MULTILINE | ES_AUTOHSCROLL))) {
        const RECT format = editFormatRect(edit, state);
        // Kept so that the window's text can be put back after the trials below.
        const std::u16string kept = text;
        while (!piece.empty()) {
            // editTextWidth measures the window's own text, so each candidate has to be stored
            // before it can be measured.
            storeEditText(edit, changed);
            if (editTextWidth(edit, state, 0, static_cast<int>(changed.size())) <= format.right - format.left)
                break;
            piece.pop_back();
            changed = text.substr(0, start) + piece + text.substr(end);
            full = true;
        }
        // Undoes the trials; without this the early return below would leave a trial text in the
        // window.
        storeEditText(edit, kept);
    }
    if (full)
        notifyParentCommand(edit, EN_MAXTEXT);
    // Nothing to insert and nothing selected, as when a key is typed into a full field. With a
    // selection the call goes on, and the selection is removed even if no unit of the piece had
    // room.
    if (piece.empty() && start == end)
        return false;
    // Storing also drops the cached layout, so it must come before the scrolling, which measures
    // the new lines.
    storeEditText(edit, std::move(changed));
    // The selection collapses behind the inserted piece: a start of 2 and a piece of 3 units put
    // both ends at 5.
    state.anchor = state.caret = start + static_cast<int>(piece.size());
    state.modified = true;
    editScrollToCaret(edit, state);
    redrawEdit(edit);
    notifyChange(edit);
    return true;
}

void copySelection(HWND edit, const EditState& state)
{
    // A password field never gives its text to the clipboard, and an empty selection leaves the
    // clipboard as it was.
    if (state.password || state.selectionStart() == state.selectionEnd())
        return;
    const std::u16string text = editText(edit);
    writeClipboardText(edit, std::u16string_view(text).substr(state.selectionStart(),
                                                              state.selectionEnd() - state.selectionStart()));
}

bool editReadOnly(HWND edit)
{
    return (editStyle(edit) & ES_READONLY) != 0;
}

void clearSelection(HWND edit, EditState& state)
{
    // The read-only test has to be here because replaceSelection makes none. Cut, clear, Delete
    // and Backspace all end in this function and share the test.
    if (!editReadOnly(edit) && state.selectionStart() != state.selectionEnd())
        replaceSelection(edit, state, u"", false);
}

void editPaste(HWND edit, EditState& state)
{
    std::u16string text;
    if (!editReadOnly(edit) && readClipboardText(edit, text) && !text.empty())
        replaceSelection(edit, state, text, false);
}

// Moves the caret; with `extend` the anchor stays and the selection grows or shrinks.
void moveCaret(HWND edit, EditState& state, int to, bool extend)
{
    // Callers may pass the caret plus or minus one without checking the ends: -1 becomes 0, and an
    // index past the text becomes its length.
    state.caret = std::clamp(to, 0, static_cast<int>(editText(edit).size()));
    if (!extend)
        state.anchor = state.caret;
    editScrollToCaret(edit, state);
    redrawEdit(edit);
}

// The text index on the line `lines` away from the caret's, nearest the caret's column.
int verticalTarget(HWND edit, EditState& state, int lines)
{
    // editLines gives at least one line even for empty text, so the clamp below always has a valid
    // range.
    const int count = static_cast<int>(editLines(edit, state).size());
    // On the first or last line the target is the caret's own line, so Up or Down leaves the caret
    // where it is.
    const int target = std::clamp(editLineOf(edit, state, state.caret) + lines, 0, count - 1);
    POINT p = editPositionOf(edit, state, state.caret);
    // The target line is made the top line for a moment, so that a point at the top of the format
    // rectangle falls on it even when it is out of view. The old value is put back at once, and
    // moveCaret does the real scrolling.
    const int first = std::exchange(state.firstLine, target);
    p.y = editFormatRect(edit, state).top;
    const int index = editIndexAt(edit, state, p);
    state.firstLine = first;
    return index;
}

void editKeyDown(HWND edit, EditState& state, WPARAM key)
{
    const bool shift = keyHeld(VK_SHIFT);
    const bool control = keyHeld(VK_CONTROL);
    const std::u16string text = editText(edit);
    const int length = static_cast<int>(text.size());
    const bool selection = state.anchor != state.caret;
    const std::vector<EditLine>& lines = editLines(edit, state);
    // A copy, not a reference: editLines clears and refills its vector when the layout is rebuilt.
    const EditLine line = lines[editLineOf(edit, state, state.caret)];
    switch (key) {
    case VK_LEFT:
        // Without Shift a selection collapses to its left end instead of moving one further:
        // anchor 2 and caret 5 give 2, not 4.
        if (selection && !shift)
            moveCaret(edit, state, state.selectionStart(), false);
        else
            moveCaret(edit, state, keepPairs(text, state.caret - 1), shift);
        break;
    case VK_RIGHT:
        if (selection && !shift) {
            moveCaret(edit, state, state.selectionEnd(), false);
        } else {
            int to = state.caret + 1;
            // Steps over a whole line break: in "a\r\nb" the caret goes from 1 to 3. At the end of
            // the text the length test fails first, and moveCaret clamps the index.
            if (to < length && text[to - 1] == u'\r' && text[to] == u'\n')
                ++to;
            moveCaret(edit, state, to, shift);
        }
        break;
    case VK_HOME:
        moveCaret(edit, state, control ? 0 : line.start, shift);
        break;
    case VK_END:
        moveCaret(edit, state, control ? length : line.start + line.length, shift);
        break;
    case VK_UP:
    case VK_DOWN:
        // A single-line field has no line to go to, so Up and Down act as one step left and right.
        if (editStyle(edit) & ES_MULTILINE)
            moveCaret(edit, state, verticalTarget(edit, state, key == VK_UP ? -1 : 1), shift);
        else
            moveCaret(edit, state, key == VK_UP ? keepPairs(text, state.caret - 1) : state.caret + 1, shift);
        break;
    case VK_DELETE:
        if (shift) {
            SendMessageW(edit, WM_CUT, 0, 0);
        } else if (!editReadOnly(edit)) {
            // Delete without a selection first selects the unit after the caret, or both units of
            // a line break, and then clears that. In "a\r\nb" with the caret at 1, the caret moves
            // to 3 and the anchor stays at 1. At the end of the text nothing gets selected and
            // nothing happens.
            if (!selection && state.caret < length) {
                const bool pair =
                        state.caret + 1 < length && text[state.caret] == u'\r' && text[state.caret + 1] == u'\n';
                state.caret += pair ? 2 : 1;
            }
            clearSelection(edit, state);
        }
        break;
    case VK_INSERT:
        if (control)
            SendMessageW(edit, WM_COPY, 0, 0);
        else if (shift)
            SendMessageW(edit, WM_PASTE, 0, 0);
        break;
    default:
        break;
    }
}

void editTyped(HWND edit, EditState& state, WPARAM unit)
{
    const auto c = static_cast<char16_t>(unit);
    switch (c) {
    // The clipboard keys go through the edit's own messages, as on the device, so that a
    // subclass sees (and may filter) what is copied and pasted.
    case 0x03:  // Ctrl+C
        SendMessageW(edit, WM_COPY, 0, 0);
        return;
    case 0x16:  // Ctrl+V
        SendMessageW(edit, WM_PASTE, 0, 0);
        return;
    case 0x18:  // Ctrl+X
        SendMessageW(edit, WM_CUT, 0, 0);
        return;
    default:
        break;
    }
    // Comes after the clipboard keys because copying is allowed in a read-only field; cut and
    // paste make this test themselves.
    if (editReadOnly(edit))
        return;
    if (c == u'\b') {
        // Backspace works like Delete, but moves the anchor back instead of the caret. After
        // "a\r\n" the caret is at 3 and the anchor goes to 1, so the whole line break goes.
        if (state.anchor == state.caret && state.caret > 0)
            state.anchor = keepPairs(editText(edit), state.caret - 1);
        clearSelection(edit, state);
    } else if (c == u'\r') {
        if (editStyle(edit) & ES_MULTILINE)
            replaceSelection(edit, state, u"\r\n", true);
    } else if (c >= 0x20) {
        // Control units below 0x20 that no branch above handles, such as Tab and Escape, insert
        // nothing.
        replaceSelection(edit, state, std::u16string_view(&c, 1), true);
    }
}

void editSetSelection(HWND edit, EditState& state, WPARAM wParam, LPARAM lParam)
{
    const int length = static_cast<int>(editText(edit).size());
    const int start = static_cast<int>(wParam);
    const int end = static_cast<int>(lParam);
    // A start of 0 with an end of -1 selects everything. The ends are not sorted: 5 and 2 put the
    // anchor at 5 and the caret at 2. The view does not scroll; EM_SCROLLCARET does that.
    if (start == -1) {
        state.anchor = state.caret;  // the selection goes, the caret stays
    } else {
        state.anchor = std::clamp(start, 0, length);
        state.caret = end < 0 ? length : std::clamp(end, 0, length);
    }
    redrawEdit(edit);
}

LRESULT editPointer(HWND edit, EditState& state, UINT message, LPARAM lParam)
{
    // The coordinates are signed, and during a drag the capture also delivers points left of or
    // above the field, which are negative.
    const POINT p {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        if (GetFocus() != edit)
            SetFocus(edit);
        // With Shift the old anchor stays and the selection reaches to the click; otherwise both
        // ends go there and the drag starts from it.
        moveCaret(edit, state, editIndexAt(edit, state, p), keyHeld(VK_SHIFT));
        state.tracking = true;
        // The capture keeps moves and the button's release coming here when the pointer leaves the
        // field.
        SetCapture(edit);
        return 0;
    case WM_MOUSEMOVE:
        if (state.tracking)
            moveCaret(edit, state, editIndexAt(edit, state, p), true);
        return 0;
    default:  // WM_LBUTTONUP
        if (state.tracking) {
            state.tracking = false;
            ReleaseCapture();
        }
        return 0;
    }
}

LRESULT editDialogCode(HWND edit, LPARAM lParam)
{
    LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // Return is claimed only when both styles are set; otherwise the dialog keeps it for its
    // default button. lParam is null when the dialog asks without a particular message.
    if (msg && msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN &&
        (editStyle(edit) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN))
        code |= DLGC_WANTALLKEYS;
    return code;
}

void editSetMargins(HWND edit, EditState& state, WPARAM which, LPARAM sizes)
{
    int left = LOWORD(sizes);
    int right = HIWORD(sizes);
    // This value stands for the whole request, so it is tested before the flag bits. An average
    // character width of 10 gives 5 pixels on each side.
    if (which == EC_USEFONTINFO) {
        which = EC_LEFTMARGIN | EC_RIGHTMARGIN;
        left = right = controlFontMetrics(edit).tmAveCharWidth / 2;
    }
    if (which & EC_LEFTMARGIN)
        state.leftMargin = left;
    if (which & EC_RIGHTMARGIN)
        state.rightMargin = right;
    // The margins change the width that lines wrap to, so the layout is dropped before the
    // scrolling asks for it.
    state.layoutValid = false;
    editScrollToCaret(edit, state);
    redrawEdit(edit);
}

LRESULT editSetText(HWND edit, EditState& state, WPARAM wParam, LPARAM lParam)
{
    const LRESULT done = DefWindowProcW(edit, WM_SETTEXT, wParam, lParam);
    state.layoutValid = false;
    // The old indices and scroll offsets belong to the old text and could lie beyond the end of
    // the new one.
    state.anchor = state.caret = 0;
    state.xOffset = 0;
    state.firstLine = 0;
    state.modified = false;
    redrawEdit(edit);
    // A multi-line field does not report text set by the program.
    if (!(editStyle(edit) & ES_MULTILINE))
        notifyChange(edit);
    return done;
}

void editSetStyleBit(HWND edit, DWORD bit, bool on)
{
    // The style word is the one place where these flags live: editStyle reads it afresh each time,
    // so the change takes effect at the next key or paint.
    const DWORD style = editStyle(edit);
    SetWindowLongW(edit, GWL_STYLE, static_cast<LONG>(on ? (style | bit) : (style & ~bit)));
}

}  // namespace

LRESULT editProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Without its state the field cannot edit, so such messages get the default handling.
    auto state = extensionOf<EditState>(edit);
    if (!state)
        return DefWindowProcW(edit, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        if (editStyle(edit) & ES_PASSWORD)
            state->password = u'*';
        return 0;
    case WM_PAINT:
        paintControl(edit, paintEdit);
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased; paintEdit fills it in the same pass as the text.
        return 1;
    case WM_GETDLGCODE:
        return editDialogCode(edit, lParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // Set before the repaint and the notification, since painting uses it to decide on the
        // caret and the highlighted selection.
        state->focused = message == WM_SETFOCUS;
        redrawEdit(edit);
        notifyParentCommand(edit, state->focused ? EN_SETFOCUS : EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return editPointer(edit, *state, message, lParam);
    case WM_CAPTURECHANGED:
        // Losing the capture ends the drag; otherwise later moves would go on selecting with no
        // button down.
        state->tracking = false;
        return 0;
    case WM_KEYDOWN:
        editKeyDown(edit, *state, wParam);
        return 0;
    case WM_CHAR:
        editTyped(edit, *state, wParam);
        return 0;
    case WM_SETTEXT:
        return editSetText(edit, *state, wParam, lParam);
    case WM_SETFONT:
    case WM_SIZE: {
        const LRESULT done = DefWindowProcW(edit, message, wParam, lParam);
        // Line widths depend on the font and wrapping on the client width, so the lines are
        // rebuilt before the caret is scrolled into view.
        state->layoutValid = false;
        editScrollToCaret(edit, *state);
        redrawEdit(edit);
        return done;
    }
    case WM_ENABLE:
        redrawEdit(edit);
        return 0;
    case WM_CUT:
        // Copies first, because clearing removes the text to be copied. In a read-only field only
        // the copy happens.
        copySelection(edit, *state);
        clearSelection(edit, *state);
        return 0;
    case WM_COPY:
        copySelection(edit, *state);
        return 0;
    case WM_PASTE:
        editPaste(edit, *state);
        return 0;
    case WM_CLEAR:
        clearSelection(edit, *state);
        return 0;
    case EM_GETSEL:
        if (wParam)
            *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(state->selectionStart());
        if (lParam)
            *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(state->selectionEnd());
        // Each half holds 16 bits, so a position of 70000 is answered as 65535; the pointers above
        // receive the full value.
        return MAKELONG(std::min(state->selectionStart(), 0xFFFF), std::min(state->selectionEnd(), 0xFFFF));
    case EM_SETSEL:
        editSetSelection(edit, *state, wParam, lParam);
        return 0;
    case EM_REPLACESEL: {
        const auto* text = reinterpret_cast<LPCWSTR>(lParam);
        // A null text counts as empty and so deletes the selection.
        replaceSelection(edit, *state, text ? std::u16string_view(text) : std::u16string_view(), false);
        return 0;
    }
    case EM_GETMODIFY:
        return state->modified;
    case EM_SETMODIFY:
        state->modified = wParam != 0;
        return 0;
    case EM_LIMITTEXT:
        // Text already in the field is not shortened; the limit only bounds later insertions.
        state->limit = wParam == 0 ? kNoLimit : static_cast<int>(std::min<WPARAM>(wParam, kNoLimit));
        return 0;
    case EM_GETLIMITTEXT:
        return state->limit;
    case EM_SETPASSWORDCHAR:
        state->password = static_cast<WCHAR>(wParam);
        // Keeps the style bit in step with the character; zero turns masking off.
        editSetStyleBit(edit, ES_PASSWORD, state->password != 0);
        // The masking character has a different width from the letters it replaces, so the
        // measured lines no longer hold.
        state->layoutValid = false;
        redrawEdit(edit);
        return 0;
    case EM_GETPASSWORDCHAR:
        return state->password;
    case EM_SETREADONLY:
        editSetStyleBit(edit, ES_READONLY, wParam != 0);
        redrawEdit(edit);
        return TRUE;
    case EM_SETMARGINS:
        editSetMargins(edit, *state, wParam, lParam);
        return 0;
    case EM_GETMARGINS:
        return MAKELONG(state->leftMargin, state->rightMargin);
    default:
        return editLineMessage(edit, *state, message, wParam, lParam);
    }
}

}  // namespace platform::ui
