// Press-and-hold: the pen went down on a window, and the call decides from the pen's next messages
// (their queue times) whether it stayed there long enough to ask for a context menu.
#include <algorithm>
#include <cstdlib>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowMessages.h"

namespace {

// How far the pen may wander, in pixels on each axis, and still be holding.
constexpr LONG kTolerance = 5;

bool withinTolerance(POINT a, POINT b)
{
    return std::labs(a.x - b.x) <= kTolerance && std::labs(a.y - b.y) <= kTolerance;
}

// What the pen's next message says: still holding (a move within the tolerance before the
// deadline), released (anything else before the deadline), or held (it came at or after it).
enum class Next { Holding, Released, Held };

Next judge(const MSG& message, POINT down, DWORD deadline)
{
    const bool late = static_cast<LONG>(message.time - deadline) >= 0;
    if (message.message == WM_MOUSEMOVE && withinTolerance(message.pt, down))
        return late ? Next::Held : Next::Holding;
    return late ? Next::Held : Next::Released;
}

}  // namespace

DWORD SHRecognizeGesture(SHRGINFO* info)
{
    if (!info || info->cbSize != sizeof(SHRGINFO) || !IsWindow(info->hwndClient))
        return 0;
    POINT down = info->ptDown;
    ClientToScreen(info->hwndClient, &down);
    const DWORD hold = platform::ui::getTapAndHoldTime() * ((info->dwFlags & SHRG_LONGDELAY) ? 2 : 1);
    const DWORD deadline = GetMessageTime() + hold;
    for (;;) {
        MSG message {};
        if (PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_LBUTTONUP, PM_NOREMOVE)) {
            const Next next = judge(message, down, deadline);
            if (next == Next::Released)
                return 0;
            if (next == Next::Held)
                return GN_CONTEXTMENU;
            PeekMessageW(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE);
            continue;
        }
        const DWORD now = GetTickCount();
        if (static_cast<LONG>(now - deadline) >= 0)
            return GN_CONTEXTMENU;
        Sleep(std::min<DWORD>(10, deadline - now));
    }
}
