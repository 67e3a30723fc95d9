// The "Button" class: push buttons drawn by the layer (raised face, sunken while pressed, a
// dark frame for the default button, a focus rectangle), owner-drawn buttons that their parent
// draws on WM_DRAWITEM, and the check state of check boxes and radio buttons. A click is a press and a release inside
// the button, or Space, or BM_CLICK; it sends BN_CLICKED to the parent.
#include <algorithm>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Runs buttons of every type from one small state: the check, whether the button looks pushed,
// whether it has the focus and whether the mouse is holding it. Mouse, Space and BM_CLICK meet in
// click, which changes the check first and then notifies the parent, so the parent's handler reads
// the new value. State changes invalidate the window, and the drawing follows in WM_PAINT. The end
// of the code holds helpers for controls in general: painting, notifying the parent, font metrics
// and colours.
struct ButtonState : WindowExtension {
    UINT check = BST_UNCHECKED;
    bool pushed = false;
    bool focused = false;
    // True from a mouse press until its release or the loss of the capture. A press by Space sets
    // `pushed` alone, which is how the two are told apart.
    bool tracking = false;
};

// The type is a number in the low style bits, not a set of flags, so it is compared whole after
// masking.
DWORD buttonType(HWND window)
{
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE)) & BS_TYPEMASK;
}

bool isPushType(DWORD type)
{
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW;
}

bool isRadio(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// An owner-drawn button leaves all its drawing to its parent, on the device context the parent
// has just been asked to colour as a button's (its text colour is the caption's).
void askParentToDraw(HWND window, HDC dc, const ButtonState& state, const RECT& client)
{
    HWND parent = GetParent(window);
    if (!parent)
        return;
    DRAWITEMSTRUCT item {};
    item.CtlType = ODT_BUTTON;
    item.CtlID = static_cast<UINT>(GetDlgCtrlID(window));
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = (state.pushed ? ODS_SELECTED : 0) | (state.focused ? ODS_FOCUS : 0) |
                     (IsWindowEnabled(window) ? 0 : ODS_DISABLED);
    item.hwndItem = window;
    item.hDC = dc;
    item.rcItem = client;
    // Sent, not posted: the parent draws before this returns, so `item` can live on the stack and
    // `dc` is still valid.
    SendMessageW(parent, WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void paintButton(HWND window, HDC dc)
{
    auto state = extensionOf<ButtonState>(window);
    if (!state)
        return;
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD type = style & BS_TYPEMASK;
    const bool enabled = IsWindowEnabled(window);
    RECT client {};
    GetClientRect(window, &client);
    if (type == BS_OWNERDRAW) {
        // The brush is not needed here; the call lets the parent set the colours of `dc` before it
        // draws.
        controlColors(window, dc, WM_CTLCOLORBTN);
        askParentToDraw(window, dc, *state, client);
        return;
    }
    // Captions are drawn up to 255 characters, the last place being the terminator.
    WCHAR text[256] {};
    const int length = GetWindowTextW(window, text, 256);
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    // The parent chooses the brush, text colour and background mode; a push button asks as a
    // button, the others as statics.
    HBRUSH brush = controlColors(window, dc, isPushType(type) ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC);
    // A push button's face and frame cover all of it; the others show the brush around their parts.
    if (!isPushType(type))
        FillRect(dc, &client, brush);
    // Comes after controlColors, in which the parent may set its own text colour; the other way
    // round the grey would be lost.
    if (!enabled)
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    if (isPushType(type)) {
        RECT face = client;
        // The dark frame takes one pixel on each side and the face shrinks inside it, so the label
        // and focus rectangle follow.
        if (type == BS_DEFPUSHBUTTON) {
            FrameRect(dc, &face, GetSysColorBrush(COLOR_WINDOWFRAME));
            InflateRect(&face, -1, -1);
        }
        DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (state->pushed ? DFCS_PUSHED : 0));
        // A copy is shifted while pressed, so the caption moves and the face and focus rectangle
        // stay in place.
        RECT label = face;
        if (state->pushed)
            OffsetRect(&label, 1, 1);
        DrawTextW(dc, text, length, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (state->focused) {
            InflateRect(&face, -3, -3);
            DrawFocusRect(dc, &face);
        }
    } else {
        if (type == BS_GROUPBOX) {
            RECT frame = client;
            // Starts the frame 6 below the top, so its upper line runs behind the caption's row,
            // which is 14 high.
            frame.top += 6;
            DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
            RECT label {client.left + 8, client.top, client.right - 8, client.top + 14};
            // DT_CALCRECT draws nothing: it fits the rectangle to the text. The fill then wipes
            // out the frame line just behind the caption, before the text is drawn.
            DrawTextW(dc, text, length, &label, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
            FillRect(dc, &label, brush);
            DrawTextW(dc, text, length, &label, DT_LEFT | DT_SINGLELINE);
        } else {
            // A whole-number scale: 96 and 144 dpi give 1, 192 dpi gives 2, so the side is 13 or
            // 26, but no more than the button's height.
            const int scale = std::max(1, GetDeviceCaps(dc, LOGPIXELSX) / 96);
            const int side = std::min<int>(13 * scale, client.bottom - client.top);
            RECT box {client.left, client.top, client.left + side, client.bottom};
            UINT frameState = isRadio(type) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
            if (state->check & BST_CHECKED)
                frameState |= DFCS_CHECKED;
            if (!enabled || (state->check & BST_INDETERMINATE))
                frameState |= DFCS_INACTIVE;
            DrawFrameControl(dc, &box, DFC_BUTTON, frameState);
            RECT label {box.right + 4 * scale, client.top, client.right, client.bottom};
            DrawTextW(dc, text, length, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    SelectObject(dc, oldFont);
}

// The click's effect on an automatic check box or radio button.
void toggle(HWND window)
{
    const DWORD type = buttonType(window);
    auto state = extensionOf<ButtonState>(window);
    if (!state)
        return;
    if (type == BS_AUTOCHECKBOX) {
        SendMessageW(window, BM_SETCHECK, (state->check & BST_CHECKED) ? BST_UNCHECKED : BST_CHECKED, 0);
    } else if (type == BS_AUTO3STATE) {
        // Cycles unchecked 0, checked 1, indeterminate 2, then back to 0.
        SendMessageW(window, BM_SETCHECK, (state->check + 1) % 3, 0);
    } else if (type == BS_AUTORADIOBUTTON) {
        // The other automatic radio buttons of the group are cleared.
        HWND parent = GetParent(window);
        HWND first = window;
        // Walks back to the window that starts the group, the nearest one with WS_GROUP, or to the
        // first sibling if none has it.
        while (!(GetWindowLongW(first, GWL_STYLE) & WS_GROUP)) {
            HWND prev = GetWindow(first, GW_HWNDPREV);
            if (!prev)
                break;
            first = prev;
        }
        for (HWND w = first; w; w = GetWindow(w, GW_HWNDNEXT)) {
            // The next WS_GROUP starts another group. `first` is exempt because it normally
            // carries the style itself, and the loop would end at once.
            if (w != first && (GetWindowLongW(w, GWL_STYLE) & WS_GROUP))
                break;
            if (GetParent(w) == parent && w != window && buttonType(w) == BS_AUTORADIOBUTTON)
                SendMessageW(w, BM_SETCHECK, BST_UNCHECKED, 0);
        }
        SendMessageW(window, BM_SETCHECK, BST_CHECKED, 0);
    }
}

void click(HWND window)
{
    toggle(window);
    notifyParentCommand(window, BN_CLICKED);
}

void setPushed(HWND window, bool pushed)
{
    auto state = extensionOf<ButtonState>(window);
    // Redraws on a real change only, so mouse moves on the same side of the edge and repeated key
    // presses cost nothing.
    if (state && state->pushed != pushed) {
        state->pushed = pushed;
        InvalidateRect(window, nullptr, FALSE);
    }
}

bool inside(HWND window, LPARAM lParam)
{
    RECT client {};
    GetClientRect(window, &client);
    // The coordinates are signed. With the capture held, a pointer 1 pixel left of the button
    // arrives as 0xFFFF and must be read as -1, not 65535.
    return PtInRect(&client, POINT {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
}

// Tells the dialog how to treat the button. The default and undefault answers mark push buttons
// that can take over the default role; a group box answers as a static.
LRESULT dialogCode(HWND window)
{
    const DWORD type = buttonType(window);
    if (type == BS_DEFPUSHBUTTON)
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW)
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    if (isRadio(type))
        return DLGC_BUTTON | DLGC_RADIOBUTTON;
    if (type == BS_GROUPBOX)
        return DLGC_STATIC;
    return DLGC_BUTTON;
}

}  // namespace

LRESULT buttonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        paintControl(window, paintButton);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, since painting covers it; erasing first would flicker.
        return 1;
    case WM_GETDLGCODE:
        return dialogCode(window);
    case WM_NCHITTEST:
        // A group box lets the pointer through to what lies under it.
        return buttonType(window) == BS_GROUPBOX ? HTTRANSPARENT : DefWindowProcW(window, message, wParam, lParam);
    case WM_LBUTTONDOWN:
        if (auto state = extensionOf<ButtonState>(window)) {
            state->tracking = true;
            // The capture keeps moves and the release coming here when the pointer leaves the
            // button. Without it a release outside would go unseen and leave the button down.
            SetCapture(window);
            SetFocus(window);
            setPushed(window, true);
        }
        return 0;
    case WM_MOUSEMOVE:
        // Dragging out raises the button and dragging back sinks it again, as long as the press
        // lasts.
        if (auto state = extensionOf<ButtonState>(window); state && state->tracking)
            setPushed(window, inside(window, lParam));
        return 0;
    case WM_LBUTTONUP: {
        auto state = extensionOf<ButtonState>(window);
        if (!state || !state->tracking)
            return 0;
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds no press to cancel.
        state->tracking = false;
        // Worked out before setPushed, which clears the flag it reads.
        const bool clicked = state->pushed && inside(window, lParam);
        setPushed(window, false);
        ReleaseCapture();
        // The click comes last: the parent's handler runs inside it and may open a dialog, so the
        // press must be over and the capture given up.
        if (clicked)
            click(window);
        return 0;
    }
    case WM_CAPTURECHANGED:
        // Losing the capture in the middle of a press cancels it without a click.
        if (auto state = extensionOf<ButtonState>(window); state && state->tracking) {
            state->tracking = false;
            setPushed(window, false);
        }
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE)
            setPushed(window, true);
        return 0;
    case WM_KEYUP:
        if (wParam == VK_SPACE) {
            auto state = extensionOf<ButtonState>(window);
            // A Space that was pressed in another control and let go here finds the button not
            // pushed and does not click.
            if (state && state->pushed) {
                setPushed(window, false);
                click(window);
            }
        }
        return 0;
    case BM_CLICK:
        // Clicks without showing a press; a disabled button ignores it.
        if (IsWindowEnabled(window))
            click(window);
        return 0;
    case BM_GETCHECK:
        if (auto state = extensionOf<ButtonState>(window))
            return state->check & (BST_CHECKED | BST_INDETERMINATE);
        return 0;
    case BM_SETCHECK:
        if (auto state = extensionOf<ButtonState>(window)) {
            // A two-state button takes any set value as checked; push buttons and group boxes
            // have no check.
            const DWORD type = buttonType(window);
            const bool threeStates = type == BS_3STATE || type == BS_AUTO3STATE;
            const bool twoStates = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || isRadio(type);
            // The highest value the type can hold. Setting 2 on a check box gives min(2, 1) = 1,
            // on a three-state button 2, on a push button 0.
            const UINT most = threeStates ? BST_INDETERMINATE : twoStates ? BST_CHECKED : BST_UNCHECKED;
            state->check = std::min(static_cast<UINT>(wParam), most);
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case BM_GETSTATE:
        // Check, press and focus use separate bits: a checked button with the focus answers 1 | 8
        // = 9.
        if (auto state = extensionOf<ButtonState>(window))
            return (state->check & 3) | (state->pushed ? BST_PUSHED : 0) | (state->focused ? BST_FOCUS : 0);
        return 0;
    case BM_SETSTATE:
        setPushed(window, wParam != 0);
        return 0;
    case BM_SETSTYLE: {
        const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        // Replaces the low 16 bits, where the button styles are, and keeps the window styles above
        // them, such as WS_CHILD and WS_VISIBLE.
        SetWindowLongW(window, GWL_STYLE, static_cast<LONG>((style & ~0xFFFFu) | (wParam & 0xFFFF)));
        if (LOWORD(lParam))
            InvalidateRect(window, nullptr, FALSE);
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        if (auto state = extensionOf<ButtonState>(window)) {
            state->focused = message == WM_SETFOCUS;
            // A press by Space ends with the focus, as its key release will go elsewhere. A mouse
            // press is left to the capture to end.
            if (message == WM_KILLFOCUS && state->pushed && !state->tracking)
                state->pushed = false;
            InvalidateRect(window, nullptr, FALSE);
            if (GetWindowLongW(window, GWL_STYLE) & BS_NOTIFY)
                notifyParentCommand(window, message == WM_SETFOCUS ? BN_SETFOCUS : BN_KILLFOCUS);
        }
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETTEXT: {
        // The default procedure stores the text first, so the repaint shows the new caption.
        const LRESULT done = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, FALSE);
        return done;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

// BeginPaint clears the update region; without this pair WM_PAINT would keep coming back.
void paintControl(HWND control, void (*paint)(HWND, HDC))
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(control, &ps);
    paint(control, dc);
    EndPaint(control, &ps);
}

void notifyParentCommand(HWND control, WORD code)
{
    // For a window that is not a child, GetParent may answer its owner, so the style is checked
    // too. The message carries the id in the low word and the code in the high word.
    HWND parent = GetParent(control);
    if (parent && (GetWindowLongW(control, GWL_STYLE) & WS_CHILD))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), code), reinterpret_cast<LPARAM>(control));
}

TEXTMETRICW controlFontMetrics(HWND control)
{
    HDC dc = GetDC(control);
    // The metrics are those of the font selected in the context, so the control's font goes in
    // first and the old one is put back before the release.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return metrics;
}

// Uses the same steps as paintButton, 13 at 96 dpi and 26 at 192; the two must agree for layouts
// to fit what is drawn.
int checkBoxSide()
{
    return 13 * std::max(1, screenDpi() / 96);
}

// Asks the parent first and falls back to the default procedure when it gives no brush. The
// handler may also set the text colour and background mode of `dc`, so call this before drawing
// text.
HBRUSH controlColors(HWND control, HDC dc, UINT message)
{
    HWND parent = GetParent(control);
    LRESULT brush = 0;
    if (parent && (GetWindowLongW(control, GWL_STYLE) & WS_CHILD))
        brush = SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    if (!brush)
        brush = DefWindowProcW(control, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control));
    return reinterpret_cast<HBRUSH>(brush);
}

}  // namespace platform::ui
