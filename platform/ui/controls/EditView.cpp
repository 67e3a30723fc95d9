// The layout and drawing of the "Edit" class: lines, wrapping, positions of text indices,
// scrolling that follows the caret, and the paint with the parent's colours.
#include <algorithm>

#include "platform/ui/controls/EditState.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// A device context on the field with its font selected, for measuring.
class FieldDc {
public:
    explicit FieldDc(HWND edit) : edit_(edit), dc_(GetDC(edit))
    {
        // Measuring needs the field's own font, as a fresh device context has the default one. The
        // previous object is kept for the destructor.
        old_ = SelectObject(dc_, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    }
    ~FieldDc()
    {
        // The old font goes back in before the release, so the field's font is not left selected
        // in a context that has been given up.
        SelectObject(dc_, old_);
        ReleaseDC(edit_, dc_);
    }
    // A copy would release the same device context twice.
    FieldDc(const FieldDc&) = delete;
    FieldDc& operator=(const FieldDc&) = delete;
    HDC get() const { return dc_; }

private:
    HWND edit_;
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// The text as it shows: a password field shows its password character for each unit.
std::u16string shownText(HWND edit, const EditState& state)
{
    // The units are replaced one for one, so an index into the shown text is also an index into
    // the real one.
    std::u16string text = editText(edit);
    if (state.password)
        std::fill(text.begin(), text.end(), state.password);
    return text;
}

int widthIn(HDC dc, std::u16string_view text)
{
    SIZE size {};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

// Wraps one paragraph at spaces so that each line fits `width` (a word wider than the line is
// cut where it no longer fits).
void wrapParagraph(HDC dc, std::u16string_view text, int start, int length, int width, std::vector<EditLine>& out)
{
    int begin = start;
    const int end = start + length;
    // Each turn cuts one line off the front, until the rest fits.
    while (end - begin > 0 && widthIn(dc, text.substr(begin, end - begin)) > width) {
        int fit = begin;
        int lastSpace = -1;
        // Grows the line unit by unit while it fits, remembering the last space passed.
        while (fit < end && widthIn(dc, text.substr(begin, fit + 1 - begin)) <= width) {
            if (text[fit] == u' ')
                lastSpace = fit;
            ++fit;
        }
        // With units of 10 pixels and a width of 60, "abc defgh" fits up to 6 units with the space
        // at 3, so the cut is at 4 and the lines are "abc " and "defgh". The space stays on the
        // line it ends. Taking at least one unit makes the loop end even when the width is 0.
        int cut = lastSpace >= begin ? lastSpace + 1 : std::max(fit, begin + 1);
        out.push_back(EditLine {begin, cut - begin});
        begin = cut;
    }
    // The rest is added even when it is empty, so a blank paragraph still has a line for the
    // caret.
    out.push_back(EditLine {begin, end - begin});
}

int lineOffset(HWND edit, const EditState& state, const EditLine& line)
{
    const DWORD align = editStyle(edit) & (ES_CENTER | ES_RIGHT);
    if (!align)
        return 0;
    const RECT format = editFormatRect(edit, state);
    const int room = (format.right - format.left) - editTextWidth(edit, state, line.start, line.length);
    // A line as wide as the field or wider starts at the left, and xOffset alone decides which
    // part shows.
    if (room <= 0)
        return 0;
    // With 40 pixels to spare, a centred line moves 20 to the right and a right-aligned one 40.
    return align == ES_CENTER ? room / 2 : room;
}

}  // namespace

std::u16string editText(HWND edit)
{
    UiLock lock;
    Window* w = findWindow(edit);
    // Returns a copy made under the lock, so callers can go on using it after the lock is
    // released. A window that no longer exists gives empty text.
    return w ? w->text : std::u16string();
}

void storeEditText(HWND edit, std::u16string text)
{
    {
        UiLock lock;
        if (Window* w = findWindow(edit))
            w->text = std::move(text);
    }
    // The cached lines index the old text. The anchor and the caret are not touched; the caller
    // has to bring them into the new text's range.
    if (auto state = extensionOf<EditState>(edit))
        state->layoutValid = false;
}

DWORD editStyle(HWND edit)
{
    return static_cast<DWORD>(GetWindowLongW(edit, GWL_STYLE));
}

RECT editFormatRect(HWND edit, const EditState& state)
{
    RECT client {};
    GetClientRect(edit, &client);
    client.left += state.leftMargin;
    // Margins wider than the client area give a width of 0, never a negative one.
    client.right = std::max(client.left, client.right - state.rightMargin);
    return client;
}

int editLineHeight(HWND edit)
{
    // At least 1, because row calculations divide by it.
    return std::max<int>(1, controlFontMetrics(edit).tmHeight);
}

int editTextWidth(HWND edit, const EditState& state, int start, int length)
{
    const std::u16string text = shownText(edit, state);
    start = std::clamp(start, 0, static_cast<int>(text.size()));
    // Clamped after `start`, against what is left behind it, so the part never reaches past the
    // text.
    length = std::clamp(length, 0, static_cast<int>(text.size()) - start);
    FieldDc dc(edit);
    return widthIn(dc.get(), std::u16string_view(text).substr(start, length));
}

const std::vector<EditLine>& editLines(HWND edit, EditState& state)
{
    // The lines are kept until something that shapes them changes; whoever changes the text, font,
    // size, margins or masking character has to clear layoutValid. A rebuild refills this same
    // vector, so references into it do not survive one.
    if (state.layoutValid)
        return state.lines;
    const std::u16string text = shownText(edit, state);
    const DWORD style = editStyle(edit);
    state.lines.clear();
    if (!(style & ES_MULTILINE)) {
        state.lines.push_back(EditLine {0, static_cast<int>(text.size())});
    } else {
        const bool wrap = !(style & ES_AUTOHSCROLL);
        const RECT format = editFormatRect(edit, state);
        FieldDc dc(edit);
        int start = 0;
        for (;;) {
            const size_t lf = text.find(u'\n', static_cast<size_t>(start));
            int end = lf == std::u16string::npos ? static_cast<int>(text.size()) : static_cast<int>(lf);
            // Taken before `end` is shortened, so that the next line starts behind the whole
            // break.
            const int next = end + 1;
            // In "ab\r\nc" the line feed is at 3, so the lines are {0, 2} and {4, 1}. A carriage
            // return with no line feed after it stays part of its line.
            if (end > start && text[end - 1] == u'\r' && lf != std::u16string::npos)
                --end;
            if (wrap)
                wrapParagraph(dc.get(), text, start, end - start, format.right - format.left, state.lines);
            else
                state.lines.push_back(EditLine {start, end - start});
            // Text that ends in a break gets one more, empty line, where the caret can stand.
            if (lf == std::u16string::npos)
                break;
            start = next;
        }
    }
    state.layoutValid = true;
    return state.lines;
}

int editLineOf(HWND edit, EditState& state, int index)
{
    const std::vector<EditLine>& lines = editLines(edit, state);
    int line = 0;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        // The last line that starts at or before the index wins, so an index at a wrap belongs to
        // the later line and one on a line break to the line it ends.
        if (lines[i].start <= index)
            line = i;
    }
    return line;
}

POINT editPositionOf(HWND edit, EditState& state, int index)
{
    const int line = editLineOf(edit, state, index);
    const EditLine& l = editLines(edit, state)[line];
    const RECT format = editFormatRect(edit, state);
    // An index within the line break is placed at the end of the visible line.
    const int x = format.left + lineOffset(edit, state, l) - state.xOffset +
                  editTextWidth(edit, state, l.start, std::min(index, l.start + l.length) - l.start);
    // Lines above the view come out above the format rectangle, and those below it further down.
    return POINT {x, format.top + (line - state.firstLine) * editLineHeight(edit)};
}

int editIndexAt(HWND edit, EditState& state, POINT client)
{
    const std::vector<EditLine>& lines = editLines(edit, state);
    const RECT format = editFormatRect(edit, state);
    int line = state.firstLine;
    if (editStyle(edit) & ES_MULTILINE) {
        // Division rounds towards zero, so a point just above the text would count as row 0; the
        // explicit -1 lets a drag above the field reach the previous line.
        const int row = client.y < format.top ? -1 : (client.y - format.top) / editLineHeight(edit);
        line = std::clamp(state.firstLine + row, 0, static_cast<int>(lines.size()) - 1);
    }
    const EditLine& l = lines[line];
    const int x = client.x - format.left - lineOffset(edit, state, l) + state.xOffset;
    // The boundary nearest the point.
    int best = l.start;
    int previous = 0;
    for (int n = 1; n <= l.length; ++n) {
        const int width = editTextWidth(edit, state, l.start, n);
        // A unit counts as passed from its middle on. With boundaries at 0, 10 and 20, an x of 14
        // passes 5 but not 15 and gives the boundary at 10.
        if (x >= (previous + width) / 2)
            best = l.start + n;
        previous = width;
    }
    return best;
}

bool editScrollToCaret(HWND edit, EditState& state)
{
    const RECT format = editFormatRect(edit, state);
    const int width = format.right - format.left;
    const int oldX = state.xOffset;
    const int oldLine = state.firstLine;
    const int line = editLineOf(edit, state, state.caret);
    if (editStyle(edit) & ES_MULTILINE) {
        const int visible = std::max(1, static_cast<int>((format.bottom - format.top) / editLineHeight(edit)));
        if (line < state.firstLine)
            state.firstLine = line;
        else if (line >= state.firstLine + visible)
            state.firstLine = line - visible + 1;
    }
    const EditLine& l = editLines(edit, state)[line];
    const int x = editTextWidth(edit, state, l.start, state.caret - l.start);
    // Scrolling goes a third of the width further than needed, so the caret does not sit at the
    // edge and scroll again with each key.
    if (x < state.xOffset)
        state.xOffset = std::max(0, x - width / 3);
    else if (x > state.xOffset + width - 1)
        state.xOffset = x - width + 1 + width / 3;
    const int full = editTextWidth(edit, state, l.start, l.length);
    // Takes back what would only show blank space behind the line. With a width of 90, a line of
    // 200 and the caret at its end, the step above gives 141 and this makes it 111, which leaves
    // the caret in the last visible column. It also pulls the view back after text was deleted.
    state.xOffset = std::clamp(state.xOffset, 0, std::max(0, std::max(full - width + 1, x - width + 1)));
    return oldX != state.xOffset || oldLine != state.firstLine;
}

void paintEdit(HWND edit, HDC dc)
{
    auto state = extensionOf<EditState>(edit);
    if (!state)
        return;
    const DWORD style = editStyle(edit);
    const bool enabled = IsWindowEnabled(edit);
    RECT client {};
    GetClientRect(edit, &client);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(edit, WM_GETFONT, 0, 0)));
    // A field the user cannot change asks for its colours as a static.
    const bool staticLook = (style & ES_READONLY) || !enabled;
    HBRUSH brush = controlColors(edit, dc, staticLook ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
    // Covers the margins too, so it has to come before the clipping below.
    FillRect(dc, &client, brush);
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const RECT format = editFormatRect(edit, *state);
    // Text scrolled sideways would otherwise be drawn over the margins.
    IntersectClipRect(dc, format.left, format.top, format.right, format.bottom);
    const std::u16string text = shownText(edit, *state);
    const std::vector<EditLine>& lines = editLines(edit, *state);
    const int height = editLineHeight(edit);
    // Without the focus the selection is kept but not shown, unless the style asks for it.
    const bool showSelection = state->focused || (style & ES_NOHIDESEL);
    const int selStart = state->selectionStart();
    const int selEnd = state->selectionEnd();
    for (int i = state->firstLine; i < static_cast<int>(lines.size()); ++i) {
        const int y = format.top + (i - state->firstLine) * height;
        if (y >= format.bottom)
            break;
        const EditLine& l = lines[i];
        const int x0 = format.left + lineOffset(edit, *state, l) - state->xOffset;
        TextOutW(dc, x0, y, text.data() + l.start, l.length);
        // The part of the selection on this line: a selection of 3 to 12 on a line of 5 to 9 gives
        // 5 to 9. When they do not meet, `from` is not below `to` and nothing is highlighted.
        const int from = std::max(selStart, l.start);
        const int to = std::min(selEnd, l.start + l.length);
        if (showSelection && from < to) {
            const int x = x0 + widthIn(dc, std::u16string_view(text).substr(l.start, from - l.start));
            const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
            const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
            const int oldMode = SetBkMode(dc, OPAQUE);
            // Draws the selected part again over the plain text; the opaque mode fills its
            // background with the highlight colour.
            TextOutW(dc, x, y, text.data() + from, to - from);
            // Put back for the next line, which is drawn in the normal colours first.
            SetBkMode(dc, oldMode);
            SetBkColor(dc, oldBack);
            SetTextColor(dc, oldText);
        }
    }
    // The caret is painted as a bar one pixel wide, so it moves only with a repaint; moveCaret
    // asks for one each time.
    if (state->focused && enabled) {
        const POINT caret = editPositionOf(edit, *state, state->caret);
        RECT bar {caret.x, caret.y, caret.x + 1, caret.y + height};
        FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
    SelectObject(dc, oldFont);
}

}  // namespace platform::ui
