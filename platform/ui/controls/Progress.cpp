// The "msctls_progress32" class.
#include <algorithm>

#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Keeps the range, position, step and colours with the window and paints the filled share of the
// bar. progressProc fetches this state for each message; the messages that set or step the
// position meet in moveBarTo, which clamps it and asks for a repaint only when it changed. The
// drawing follows with WM_PAINT, from the state as it is by then.
struct ProgressState : WindowExtension {
    int low = 0;
    int high = 100;
    int position = 0;
    int step = 10;
    COLORREF bar = CLR_DEFAULT;
    COLORREF background = CLR_DEFAULT;
};

void fillPart(HDC dc, const RECT& rect, COLORREF color, int systemColor)
{
    // A system brush is shared and must not be deleted, while a created one belongs to this call;
    // hence the same test again after the fill.
    HBRUSH brush = color == CLR_DEFAULT ? GetSysColorBrush(systemColor) : CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    if (color != CLR_DEFAULT)
        DeleteObject(brush);
}

void paintProgress(HWND bar, HDC dc)
{
    auto state = extensionOf<ProgressState>(bar);
    if (!state)
        return;
    RECT client {};
    GetClientRect(bar, &client);
    fillPart(dc, client, state->background, COLOR_BTNFACE);
    RECT inside = client;
    DrawEdge(dc, &inside, BDR_SUNKENOUTER, BF_RECT);
    // DrawEdge leaves the rectangle as it was without BF_ADJUST, so the one-pixel edge is taken
    // off by hand.
    InflateRect(&inside, -1, -1);
    // At least 1, so a range with equal ends does not divide by zero. The wide type keeps pixels
    // times progress from overflowing: 50 of 0 to 200 on a width of 100 fills 25.
    const long long span = std::max(1, state->high - state->low);
    const long long done = std::clamp(state->position - state->low, 0, state->high - state->low);
    RECT filled = inside;
    // A vertical bar grows upwards from the bottom edge.
    if (GetWindowLongW(bar, GWL_STYLE) & PBS_VERTICAL)
        filled.top = inside.bottom - static_cast<LONG>((inside.bottom - inside.top) * done / span);
    else
        filled.right = inside.left + static_cast<LONG>((inside.right - inside.left) * done / span);
    if (filled.right > filled.left && filled.bottom > filled.top)
        fillPart(dc, filled, state->bar, COLOR_HIGHLIGHT);
}

// Sets the position within the range; answers the old one.
LRESULT moveBarTo(HWND bar, ProgressState& state, long long position)
{
    const int old = state.position;
    // The position arrives in a wide type so that the sums for PBM_DELTAPOS and PBM_STEPIT are
    // clamped before they are narrowed.
    state.position = static_cast<int>(std::clamp<long long>(position, state.low, state.high));
    if (state.position != old)
        InvalidateRect(bar, nullptr, FALSE);
    return old;
}

LRESULT setBarRange(HWND bar, ProgressState& state, int low, int high)
{
    // The packed answer has room for the low 16 bits of each limit; PBM_GETRANGE gives them in
    // full.
    const LRESULT old = MAKELONG(static_cast<WORD>(state.low), static_cast<WORD>(state.high));
    state.low = low;
    state.high = high;
    state.position = std::clamp(state.position, std::min(low, high), std::max(low, high));
    InvalidateRect(bar, nullptr, FALSE);
    return old;
}

}  // namespace

LRESULT progressProc(HWND bar, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto state = extensionOf<ProgressState>(bar);
    if (!state)
        return DefWindowProcW(bar, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        paintControl(bar, paintProgress);
        return 0;
    case WM_ERASEBKGND:
        // paintProgress fills the whole client area itself, so erasing first would only flicker.
        return 1;
    case PBM_SETRANGE:
        return setBarRange(bar, *state, LOWORD(lParam), HIWORD(lParam));
    case PBM_SETRANGE32:
        return setBarRange(bar, *state, static_cast<int>(wParam), static_cast<int>(lParam));
    case PBM_GETRANGE:
        if (lParam)
            *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE {state->low, state->high};
        return wParam ? state->low : state->high;
    case PBM_SETPOS:
        return moveBarTo(bar, *state, static_cast<int>(wParam));
    case PBM_DELTAPOS:
        return moveBarTo(bar, *state, static_cast<long long>(state->position) + static_cast<int>(wParam));
    case PBM_GETPOS:
        return state->position;
    case PBM_SETSTEP: {
        const int old = state->step;
        state->step = static_cast<int>(wParam);
        return old;
    }
    case PBM_STEPIT: {
        long long next = static_cast<long long>(state->position) + state->step;
        // The overshoot is carried over: in 0 to 100, position 95 with a step of 10 gives 105 and
        // then 5. Exactly 100 stays, so a full bar is shown before the next step wraps.
        if (next > state->high)
            next = state->low + (next - state->low) % std::max(1, state->high - state->low);
        return moveBarTo(bar, *state, next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        COLORREF& slot = message == PBM_SETBARCOLOR ? state->bar : state->background;
        const COLORREF old = slot;
        slot = static_cast<COLORREF>(lParam);
        InvalidateRect(bar, nullptr, FALSE);
        return static_cast<LRESULT>(old);
    }
    default:
        return DefWindowProcW(bar, message, wParam, lParam);
    }
}

}  // namespace platform::ui
