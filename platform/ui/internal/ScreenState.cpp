/*
 * Answers the screen's size, density, dialog units and system metrics, taking an override first
 * and the device profile with its defaults otherwise. The sizes of window parts follow from the
 * density, which itself falls back on the screen size. The override is shared by all threads under
 * a mutex that is not recursive, so a function here must let go of it before calling another that
 * locks it.
 */
#include "platform/ui/internal/ScreenState.h"

#include <algorithm>
#include <mutex>

#include "platform/os/device/DeviceProfile.h"
#include "platform/os/system/DeviceInfoApi.h"
#include "platform/ui/internal/ScreenSurface.h"

namespace platform::ui {

namespace {

// Zero means not overridden. The width decides for both sides of the size, and baseX for both base
// units.
struct ScreenOverride {
    std::mutex mutex;
    int width = 0;
    int height = 0;
    int dpi = 0;
    int baseX = 0;
    int baseY = 0;
};

ScreenOverride& screenOverride()
{
    static ScreenOverride o;
    return o;
}

int defaultDpi(SIZE size)
{
    // The area decides, so orientation doesn't matter: 320 x 240 and 240 x 320 give 96, while 480
    // x 640 gives 192. Sides up to 32767 keep the product within 32 bits.
    return size.cx * size.cy <= 320 * 240 ? 96 : 192;
}

}  // namespace

SIZE screenSize()
{
    {
        std::lock_guard lock(screenOverride().mutex);
        if (screenOverride().width > 0)
            return SIZE {screenOverride().width, screenOverride().height};
    }
    // The device's screen coordinates are 16-bit signed numbers; a size outside gives the default.
    return SIZE {static_cast<LONG>(profileInt("Screen", "Width", 480, 1, 32767)),
                 static_cast<LONG>(profileInt("Screen", "Height", 640, 1, 32767))};
}

int screenDpi()
{
    {
        std::lock_guard lock(screenOverride().mutex);
        if (screenOverride().dpi > 0)
            return screenOverride().dpi;
        // An overridden size without a density gets the default for that size, not the profile's
        // Dpi. The size is read from the fields because screenSize would lock the held mutex
        // again.
        if (screenOverride().width > 0)
            return defaultDpi(SIZE {screenOverride().width, screenOverride().height});
    }
    return static_cast<int>(profileInt("Screen", "Dpi", defaultDpi(screenSize()), 48, 960));
}

SIZE dialogBaseUnits()
{
    // Remembered outside the block because screenDpi below takes the same mutex.
    bool overridden = false;
    {
        std::lock_guard lock(screenOverride().mutex);
        if (screenOverride().baseX > 0)
            return SIZE {screenOverride().baseX, screenOverride().baseY};
        overridden = screenOverride().width > 0;
    }
    // Whole steps only: 96 and 144 give 1, 192 gives 2, and 48 would give 0 but is raised to 1.
    const int scale = std::max(1, screenDpi() / 96);
    if (overridden)
        return SIZE {7 * scale, 14 * scale};
    return SIZE {static_cast<LONG>(profileInt("Screen", "DialogBaseUnitX", 7 * scale, 1, 100)),
                 static_cast<LONG>(profileInt("Screen", "DialogBaseUnitY", 14 * scale, 1, 100))};
}

// Passing zeros returns every value to the profile; systemMetric stays registered as the provider.
void overrideScreen(int width, int height, int dpi, int baseX, int baseY)
{
    platform::setSystemMetricsProvider(systemMetric);
    std::lock_guard lock(screenOverride().mutex);
    screenOverride().width = width;
    screenOverride().height = height;
    screenOverride().dpi = dpi;
    screenOverride().baseX = baseX;
    screenOverride().baseY = baseY;
}

int systemMetric(int index)
{
    // The same whole-number scale as in dialogBaseUnits: at 192 a scroll bar is 26 pixels wide, at
    // 144 still 13.
    const int scale = std::max(1, screenDpi() / 96);
    const SIZE size = screenSize();
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
        return size.cx;
    case SM_CYSCREEN:
    case SM_CYFULLSCREEN:
        return size.cy;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
        return 13 * scale;
    case SM_CYCAPTION:
        return 20 * scale;
    case SM_CXBORDER:
    case SM_CYBORDER:
        // Borders stay one pixel wide at every density.
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3 * scale;
    case SM_CXICON:
    case SM_CYICON:
        return 32 * scale;
    case SM_CYMENU:
        return 20 * scale;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4 * scale;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2 * scale;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16 * scale;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER:
        return 1;
    default:
        // An index not listed above answers 0.
        return 0;
    }
}

void paintDesktop(const Region& screenArea)
{
    fillScreen(screenArea, desktopColor());
}

}  // namespace platform::ui
