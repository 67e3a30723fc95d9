// The check repaints each window of the tree on its own, parents before children, so that every
// text call is seen as the control makes it: a call on a window's DC names its window, a call on
// a memory DC belongs to the window being painted.
#include "tools/gallery/layout/LayoutCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <utility>

#include "platform/base/Utf8.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/TextProbeApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace layout {

namespace {

// Texts below this contrast with their background are hard to read in daylight.
constexpr double kMinContrast = 3.0;

using platform::ui::DrawnText;

// One visible window as collect() found it; `texts` stays empty until watchTexts() has repainted
// the window.
struct Control {
    HWND window = nullptr;
    HWND top = nullptr;  // the top-level window it belongs to
    RECT rect {};        // screen coordinates
    std::vector<DrawnText> texts;
};

// The text on one line: its line ends written as "\n".
std::string narrow(const std::u16string& text)
{
    std::string bytes;
    platform::utf16ToUtf8(text, bytes);
    std::string line;
    for (char ch : bytes) {
        // Carriage returns are dropped, so "A\r\nB" gets one mark between its words, and a fault
        // stays on one line of the written list.
        if (ch == '\n')
            line += "\\n";
        else if (ch != '\r')
            line += ch;
    }
    return line;
}

std::u16string className(HWND window)
{
    WCHAR name[64] {};
    // A failed call answers 0, which gives an empty name; the name's end comes from the length,
    // not from the buffer's size.
    const int length = GetClassNameW(window, name, 64);
    return std::u16string(name, static_cast<size_t>(std::max(length, 0)));
}

std::u16string windowText(HWND window)
{
    WCHAR text[512] {};
    // A longer text is cut to 511 characters, which is enough to recognise the control in a fault.
    const int length = GetWindowTextW(window, text, 512);
    return std::u16string(text, static_cast<size_t>(std::max(length, 0)));
}

bool isBlank(const std::u16string& text)
{
    // An empty text counts as blank too, since nothing is found in it.
    return text.find_first_not_of(u" \t\r\n") == std::u16string::npos;
}

bool isEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

bool inside(const RECT& inner, const RECT& outer)
{
    // Edges may touch: a control exactly as large as its parent's client area is inside it.
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// Neighbours may share the line of pixels their frames stand on: more than that is an overlap.
bool overlap(const RECT& a, const RECT& b)
{
    // With a's right edge at 100, a left edge of b at 99 shares one pixel column and passes, while
    // 98 shares two and counts if the rows overlap as well. Rectangles that lie apart give a
    // negative difference.
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 1 &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 1;
}

std::string describe(const RECT& r)
{
    // Written as position and size, not as two corners: edges 10, 20, 110, 45 give "(10,20
    // 100x25)".
    char text[96];
    std::snprintf(text, sizeof text, "(%ld,%ld %ldx%ld)", static_cast<long>(r.left), static_cast<long>(r.top),
                  static_cast<long>(r.right - r.left), static_cast<long>(r.bottom - r.top));
    return text;
}

std::string hex(COLORREF color)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02X%02X%02X", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

RECT clientOnScreen(HWND window)
{
    // A client rectangle starts at 0,0, so its right and bottom are the width and height to add to
    // the corner's screen position.
    RECT client {};
    GetClientRect(window, &client);
    POINT corner {0, 0};
    ClientToScreen(window, &corner);
    return RECT {corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
}

// The window and its visible descendants, parents first.
void collect(HWND window, HWND top, std::vector<Control>& controls)
{
    // A hidden window ends the walk here, so its children are not checked either.
    if (!IsWindowVisible(window))
        return;
    Control control;
    control.window = window;
    control.top = top;
    GetWindowRect(window, &control.rect);
    controls.push_back(std::move(control));
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        collect(child, top, controls);
}

// Repaints each control on its own and keeps the text calls that draw on it.
void watchTexts(std::vector<Control>& controls)
{
    // The map points into the vector, so `controls` must not grow or be reordered while the probe
    // is set.
    std::map<HWND, Control*> byWindow;
    for (Control& control : controls)
        byWindow[control.window] = &control;
    HWND painting = nullptr;
    const platform::ui::TextProbe previous = platform::ui::setTextProbe([&](const DrawnText& drawn) {
        // A call on a memory DC carries no window and is credited to the control being repainted.
        // Texts of windows that were not collected are dropped.
        const auto found = byWindow.find(drawn.window ? drawn.window : painting);
        if (found != byWindow.end() && !isBlank(drawn.text))
            found->second->texts.push_back(drawn);
    });
    for (const Control& control : controls) {
        painting = control.window;
        // RDW_UPDATENOW has the paint done before the call returns, while `painting` still names
        // this control; RDW_NOCHILDREN leaves the children to their own turn.
        RedrawWindow(control.window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_UPDATENOW);
    }
    // The probe refers to this function's locals, so it has to be replaced before they go.
    platform::ui::setTextProbe(previous);
}

// Gathers the faults of one picture. placement() needs only the rectangles; the other checks read
// the texts, so watchTexts() must have run before them.
class Checker {
public:
    explicit Checker(const std::string& picture) : picture_(picture) { }

    void fault(const Control& control, const char* kind, const std::u16string& text, const std::string& detail)
    {
        // Only a child window has a control id; a top-level window is reported as -1.
        const int id = (GetWindowLongW(control.window, GWL_STYLE) & WS_CHILD) ? GetDlgCtrlID(control.window) : -1;
        faults_.push_back(picture_ + " " + std::to_string(id) + " " + kind + ": " + narrow(className(control.window)) +
                          " \"" + narrow(text) + "\" " + detail);
    }

    void placement(const Control& control)
    {
        const RECT screen {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (!inside(control.rect, screen))
            fault(control, "off-screen", windowText(control.window),
                  describe(control.rect) + " leaves the screen " + describe(screen));
        // A top-level window has no client area to stay within, and GetParent could answer its
        // owner instead.
        if (!(GetWindowLongW(control.window, GWL_STYLE) & WS_CHILD))
            return;
        const RECT parent = clientOnScreen(GetParent(control.window));
        if (!inside(control.rect, parent))
            fault(control, "outside-parent", windowText(control.window),
                  describe(control.rect) + " leaves its parent's client area " + describe(parent));
    }

    // Statics, buttons and check boxes show their whole text: their texts do not scroll.
    void fit(const Control& control)
    {
        const std::u16string name = className(control.window);
        if (name != u"Static" && name != u"Button")
            return;
        for (const DrawnText& drawn : control.texts) {
            // A text drawn on a window is measured against that window's client area on the
            // screen, one drawn on a memory DC against the whole surface, which starts at 0,0.
            const RECT area = drawn.window ? clientOnScreen(drawn.window) : RECT {0, 0, drawn.surface.cx, drawn.surface.cy};
            // Each text call gives one fault at most, the first that applies. An empty limit sets
            // no bounds, so such a text is compared with the area alone.
            if (drawn.shortened)
                fault(control, "cut", drawn.text, "is shortened by an ellipsis in " + describe(drawn.limit));
            else if (!isEmpty(drawn.limit) && !inside(drawn.box, drawn.limit))
                fault(control, "cut", drawn.text, "needs " + describe(drawn.box) + ", drawn in " + describe(drawn.limit));
            else if (!inside(drawn.box, area))
                fault(control, "cut", drawn.text, "needs " + describe(drawn.box) + ", the control shows " + describe(area));
        }
    }

    // The last rendition of a text counts, as it ends on top: an embossed text's dim shadow and
    // an outline come before it, an edit's selection is drawn over its plain line.
    void contrast(const Control& control)
    {
        // Disabled controls are left out, as their text is dimmed on purpose.
        if (!IsWindowEnabled(control.window))
            return;
        std::map<std::u16string, const DrawnText*> last;
        for (const DrawnText& drawn : control.texts) {
            // Without a known background there is no ratio to work out, and an earlier rendition
            // of the same text keeps its place.
            if (drawn.background != CLR_INVALID)
                last[drawn.text] = &drawn;
        }
        for (const auto& [text, drawn] : last) {
            const double ratio = contrastRatio(drawn->textColor, drawn->background);
            if (ratio >= kMinContrast)
                continue;
            char figure[16];
            std::snprintf(figure, sizeof figure, "%.2f", ratio);
            fault(control, "contrast", text,
                  std::string(figure) + ":1, text " + hex(drawn->textColor) + " on " + hex(drawn->background));
        }
    }

    // Two controls that show text, neither inside the other's tree, do not overlap; a group box
    // frames others and is left out.
    void overlaps(const std::vector<Control>& controls)
    {
        const auto showsText = [](const Control& control) {
            const auto style = static_cast<DWORD>(GetWindowLongW(control.window, GWL_STYLE));
            // The button types are numbers within the mask, not single bits, so the masked value
            // is compared as a whole; testing for the group box's bits would also catch check
            // boxes.
            const bool groupBox = className(control.window) == u"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX;
            return !control.texts.empty() && !groupBox;
        };
        for (size_t i = 0; i < controls.size(); ++i) {
            const Control& a = controls[i];
            if (!showsText(a))
                continue;
            // Starting after i meets each pair once, and the fault is named after the control
            // collected first.
            for (size_t k = i + 1; k < controls.size(); ++k) {
                const Control& b = controls[k];
                // Windows of different top-level windows may cover each other, as a dialog does
                // its owner. IsChild also sees deeper descendants, so a control within another is
                // no overlap.
                if (b.top != a.top || !showsText(b) || IsChild(a.window, b.window) || IsChild(b.window, a.window) ||
                    !overlap(a.rect, b.rect))
                    continue;
                // front() is valid on both sides because showsText() has ruled out controls
                // without texts.
                fault(a, "overlap", a.texts.front().text,
                      describe(a.rect) + " overlaps " + std::to_string(GetDlgCtrlID(b.window)) + " \"" +
                              narrow(b.texts.front().text) + "\" " + describe(b.rect));
            }
        }
    }

    // Moves the faults out, so this is the checker's last call.
    Faults take() { return std::move(faults_); }

private:
    std::string picture_;
    Faults faults_;
};

// All windows are collected before the first repaint, and all are repainted before the first
// check, because overlaps() compares the texts of controls across the whole list.
Faults check(const std::vector<HWND>& tops, const std::string& picture)
{
    std::vector<Control> controls;
    for (HWND top : tops)
        collect(top, top, controls);
    watchTexts(controls);
    Checker checker(picture);
    for (const Control& control : controls) {
        checker.placement(control);
        checker.fit(control);
        checker.contrast(control);
    }
    checker.overlaps(controls);
    return checker.take();
}

BOOL addTopWindow(HWND window, LPARAM tops)
{
    if (IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(tops)->push_back(window);
    // TRUE keeps the enumeration going, past hidden windows as well.
    return TRUE;
}

Faults& recorded()
{
    // One list for the process, made at first use; record() adds to it and writeRecorded() reads
    // it without emptying it.
    static Faults faults;
    return faults;
}

double luminance(COLORREF color)
{
    // Each channel is turned from its stored value into linear light before weighting. The weights
    // add up to 1, so black gives 0 and white 1.
    const auto channel = [](BYTE value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(color)) + 0.7152 * channel(GetGValue(color)) + 0.0722 * channel(GetBValue(color));
}

}  // namespace

Faults checkWindow(HWND window, const std::string& picture)
{
    return check({window}, picture);
}

Faults checkScreen(const std::string& picture)
{
    std::vector<HWND> tops;
    EnumWindows(addTopWindow, reinterpret_cast<LPARAM>(&tops));
    return check(tops, picture);
}

void record(const Faults& faults)
{
    recorded().insert(recorded().end(), faults.begin(), faults.end());
}

bool writeRecorded(const std::string& hostPath)
{
    // An earlier file is replaced, and a run without faults leaves an empty one.
    std::ofstream file(hostPath, std::ios::trunc);
    for (const std::string& fault : recorded())
        file << fault << '\n';
    // Flushing brings out errors still hidden by buffering; a file that could not be opened fails
    // here too.
    if (!file.flush()) {
        std::fprintf(stderr, "the layout faults cannot be written to %s\n", hostPath.c_str());
        return false;
    }
    return true;
}

double contrastRatio(COLORREF a, COLORREF b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The order of the colours does not matter, and the added 0.05 keeps the divisor above zero.
    // White on black gives 1.05 / 0.05 = 21, equal colours give 1, and the grey 808080 on white
    // about 1.05 / 0.266 = 3.95, which passes the limit of 3.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace layout
