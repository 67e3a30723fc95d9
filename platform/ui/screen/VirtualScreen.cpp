#include "platform/ui/screen/VirtualScreen.h"

#include <vector>

#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/window/MessageApi.h"

namespace platform::ui {

bool setScreenSize(int width, int height)
{
    if (width < 0 || height < 0 || (width == 0) != (height == 0))
        return false;
    overrideScreen(width, height, 0, 0, 0);
    std::vector<HWND> tops;
    {
        UiLock lock;
        Window& desktop = desktopWindow();
        const SIZE size = screenSize();
        desktop.rect = RECT {0, 0, size.cx, size.cy};
        desktop.client = desktop.rect;
        exposeScreenLocked(Region(desktop.rect), ui().desktop);
        tops = desktop.children;
    }
    for (HWND top : tops)
        PostMessageW(top, WM_SETTINGCHANGE, SETTINGCHANGE_RESET, 0);
    return true;
}

SIZE currentScreenSize()
{
    return screenSize();
}

}  // namespace platform::ui
