/*
 * Changes the emulated screen's size and makes the windows follow: setScreenSize sets the override
 * first, because followScreenSize then compares the desktop window with the size in force and does
 * nothing when they agree.
 */
#include "platform/ui/screen/VirtualScreen.h"

#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/window/MessageApi.h"

namespace platform::ui {

bool followScreenSize()
{
    std::vector<HWND> tops;
    {
        UiLock lock;
        Window& desktop = desktopWindow();
        const SIZE size = screenSize();
        const RECT screen {0, 0, size.cx, size.cy};
        if (EqualRect(&desktop.rect, &screen))
            return false;
        desktop.rect = screen;
        desktop.client = screen;
        exposeScreenLocked(Region(screen), ui().desktop);
        tops = desktop.children;
    }
    // The list was copied under the lock, so the messages are posted without holding it.
    for (HWND top : tops)
        PostMessageW(top, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    return true;
}

bool setScreenSize(int width, int height)
{
    // A single zero is refused too: 0 x 480 fails, 0 x 0 passes.
    if (width < 0 || height < 0 || (width == 0) != (height == 0))
        return false;
    overrideScreen(width, height, 0, 0, 0);
    followScreenSize();
    return true;
}

SIZE currentScreenSize()
{
    return screenSize();
}

}  // namespace platform::ui
