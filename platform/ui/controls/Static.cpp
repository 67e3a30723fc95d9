// The "Static" class: text (left, centred, right, wrapped or not), filled rectangles, and a
// bitmap or icon set with STM_SETIMAGE. The parent chooses the colours with WM_CTLCOLORSTATIC.
#include <utility>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Shows text, a filled rectangle, a bitmap or an icon, and keeps only the image with the window.
// staticProc leads creation to loadNamedImage, the image messages to setImage and painting to
// paintStatic, which reads the style and text afresh each time. An image loaded at creation
// belongs to the control and is freed by dropOwnedImage, either when another replaces it or at
// WM_NCDESTROY; an image set by message stays the sender's and is handed back when replaced.
struct StaticState : WindowExtension {
    HGDIOBJ image = nullptr;
    // Must describe the handle in image at all times: it picks both the drawing call and the call
    // that frees it.
    UINT imageType = IMAGE_BITMAP;
    bool ownsImage = false;  // loaded from the resource named at creation
};

void dropOwnedImage(StaticState& state)
{
    if (!state.ownsImage || !state.image)
        return;
    if (state.imageType == IMAGE_ICON)
        DestroyIcon(static_cast<HICON>(state.image));
    else
        DeleteObject(state.image);
    state.image = nullptr;
    state.ownsImage = false;
}

// A bitmap or icon static made with a resource id as its text shows that resource, at its size.
void loadNamedImage(HWND window, const CREATESTRUCTW* cs)
{
    const DWORD type = static_cast<DWORD>(cs->style) & SS_TYPEMASK;
    if ((type != SS_BITMAP && type != SS_ICON) || !cs->lpszName || !IS_INTRESOURCE(cs->lpszName))
        return;
    auto state = extensionOf<StaticState>(window);
    if (!state)
        return;
    HGDIOBJ image = type == SS_BITMAP ? static_cast<HGDIOBJ>(LoadBitmapW(cs->hInstance, cs->lpszName))
                                      : static_cast<HGDIOBJ>(LoadIconW(cs->hInstance, cs->lpszName));
    if (!image)
        return;
    state->image = image;
    state->imageType = type == SS_BITMAP ? IMAGE_BITMAP : IMAGE_ICON;
    state->ownsImage = true;
    BITMAP bm {};
    if (!(cs->style & (SS_CENTERIMAGE | SS_REALSIZEIMAGE)) && GetObjectW(image, sizeof(bm), &bm))
        SetWindowPos(window, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void drawImage(HDC dc, const StaticState& state, const RECT& client, DWORD style)
{
    if (!state.image)
        return;
    if (state.imageType == IMAGE_ICON) {
        DrawIcon(dc, 0, 0, static_cast<HICON>(state.image));
        return;
    }
    BITMAP bm {};
    if (!GetObjectW(state.image, sizeof(bm), &bm))
        return;
    int x = 0;
    int y = 0;
    if (style & SS_CENTERIMAGE) {
        // A bitmap 40 wide in a client 100 wide starts at 30; one 140 wide starts at -20 and loses
        // as much on each side.
        x = (client.right - bm.bmWidth) / 2;
        y = (client.bottom - bm.bmHeight) / 2;
    }
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, state.image);
    BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before that is deleted; while selected there it could
    // not be freed by its owner or selected elsewhere.
    SelectObject(memory, old);
    DeleteDC(memory);
}

UINT textFormat(DWORD style)
{
    // Three steps build the flags, and the later ones may undo the wrapping chosen first.
    // SS_CENTER with SS_CENTERIMAGE begins as DT_CENTER | DT_WORDBREAK and ends as DT_CENTER |
    // DT_SINGLELINE | DT_VCENTER, since DrawTextW centres vertically only on a single line.
    UINT format = (style & SS_NOPREFIX) ? DT_NOPREFIX : 0;
    switch (style & SS_TYPEMASK) {
    case SS_CENTER:
        format |= DT_CENTER | DT_WORDBREAK;
        break;
    case SS_RIGHT:
        format |= DT_RIGHT | DT_WORDBREAK;
        break;
    case SS_LEFTNOWORDWRAP:
        format |= DT_LEFT | DT_SINGLELINE;
        break;
    default:
        format |= DT_LEFT | DT_WORDBREAK;
        break;
    }
    // A text centred vertically, or shortened with an ellipsis, stands on one line.
    if (style & SS_CENTERIMAGE)
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
    // The ellipsis styles are values of one field, not separate bits: SS_WORDELLIPSIS has the bits
    // of both others, so the field is compared whole.
    switch (style & SS_ELLIPSISMASK) {
    case SS_ENDELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_END_ELLIPSIS;
        break;
    case SS_PATHELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_PATH_ELLIPSIS;
        break;
    case SS_WORDELLIPSIS:
        format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_WORD_ELLIPSIS;
        break;
    default:
        break;
    }
    return format;
}

void paintStatic(HWND window, HDC dc)
{
    const auto style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    const DWORD type = style & SS_TYPEMASK;
    RECT client {};
    GetClientRect(window, &client);
    // The rectangles use system colours and return before the parent is asked for a brush or the
    // sunken edge is drawn.
    if (type == SS_BLACKRECT || type == SS_WHITERECT) {
        FillRect(dc, &client, GetSysColorBrush(type == SS_BLACKRECT ? COLOR_WINDOWFRAME : COLOR_WINDOW));
        return;
    }
    HBRUSH brush = controlColors(window, dc, WM_CTLCOLORSTATIC);
    // The background is filled here because WM_ERASEBKGND is answered without drawing anything.
    FillRect(dc, &client, brush);
    if (type == SS_BITMAP || type == SS_ICON) {
        if (auto state = extensionOf<StaticState>(window))
            drawImage(dc, *state, client, style);
    } else if (type != SS_OWNERDRAW) {
        // Holds 1023 characters and the terminator; longer text is cut.
        WCHAR text[1024] {};
        const int length = GetWindowTextW(window, text, 1024);
        HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        // Comes after controlColors, so the grey replaces the text colour the parent chose.
        if (!IsWindowEnabled(window))
            SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        DrawTextW(dc, text, length, &client, textFormat(style));
        SelectObject(dc, oldFont);
    }
    if (style & SS_SUNKEN)
        DrawEdge(dc, &client, BDR_SUNKENOUTER, BF_RECT);
}

LRESULT setImage(HWND window, UINT type, HGDIOBJ image)
{
    auto state = extensionOf<StaticState>(window);
    if (!state)
        return 0;
    // Must run before imageType changes, as the old type decides how the old image is freed.
    dropOwnedImage(*state);
    state->imageType = type;
    // If the old image was the control's own, it is freed and null by now, so the sender gets 0
    // and not a dead handle; otherwise the sender gets back the handle set before.
    HGDIOBJ previous = std::exchange(state->image, image);
    InvalidateRect(window, nullptr, TRUE);
    return reinterpret_cast<LRESULT>(previous);
}

}  // namespace

LRESULT staticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        loadNamedImage(window, reinterpret_cast<const CREATESTRUCTW*>(lParam));
        return 0;
    case WM_NCDESTROY:
        if (auto state = extensionOf<StaticState>(window))
            dropOwnedImage(*state);
        return DefWindowProcW(window, message, wParam, lParam);
    case WM_PAINT:
        paintControl(window, paintStatic);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_NCHITTEST:
        // Without SS_NOTIFY the pen passes through to the window underneath, so a plain label
        // takes no clicks.
        return (GetWindowLongW(window, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
        if (GetWindowLongW(window, GWL_STYLE) & SS_NOTIFY)
            notifyParentCommand(window, STN_CLICKED);
        return 0;
    case STM_SETIMAGE:
        return setImage(window, static_cast<UINT>(wParam), reinterpret_cast<HGDIOBJ>(lParam));
    case STM_SETICON:
        return setImage(window, IMAGE_ICON, reinterpret_cast<HGDIOBJ>(wParam));
    case STM_GETIMAGE:
    case STM_GETICON:
        if (auto state = extensionOf<StaticState>(window))
            return reinterpret_cast<LRESULT>(state->image);
        return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
        // The default handling stores the new text or enabled state first; the repaint then shows
        // it.
        const LRESULT done = DefWindowProcW(window, message, wParam, lParam);
        InvalidateRect(window, nullptr, TRUE);
        return done;
    }
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace platform::ui
