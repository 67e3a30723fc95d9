// What every title bar shares: its sizes for the screen type and the background picture for the
// colour scheme and screen, loaded once and kept until the scheme or screen changes.
#include <algorithm>
#include <optional>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/resources/ResourceApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/TitlebarParts.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Empty until getTitleBarMetrics first needs the sizes.
std::optional<TitlebarMetrics>& barMetrics()
{
    static std::optional<TitlebarMetrics> metrics;
    return metrics;
}

TitlebarMetrics metricsForScreen()
{
    const bool qvga = getScreenType() == SCREEN_QVGA;
    TitlebarMetrics m;
    m.gap = qvga ? 2 : 4;
    m.barHeight = qvga ? 25 : 52;
    m.buttonHeight = qvga ? 23 : 50;
    // On QVGA this gives 25 * 13 / 10 = 32. Elsewhere 52 * 13 / 10 = 67, which is then raised to
    // 72.
    m.buttonWidth = m.barHeight * 13 / 10;
    if (!qvga)
        m.buttonWidth = std::max(m.buttonWidth, 72);
    return m;
}

// An id of 0 means that no picture is held, so it never matches a real resource id in
// loadTitleBarBitmap.
struct BarPicture {
    HBITMAP bitmap = nullptr;
    DWORD id = 0;
    SIZE size {};
    bool tried = false;
};

BarPicture& barPicture()
{
    static BarPicture picture;
    return picture;
}

// Schemes outside 1 to 4 share the default row. pickForScreenType chooses within the triple.
ScreenIdTriple barPictureIds(int scheme)
{
    switch (scheme) {
    case 1:
        return {13021, 13041, 13031};
    case 2:
        return {13022, 13042, 13032};
    case 3:
        return {13023, 13043, 13033};
    case 4:
        return {13024, 13044, 13034};
    default:
        return {13020, 13040, 13030};
    }
}

// Leaves `tried` set, so after a failed load draw does not start another.
void dropBarPicture()
{
    BarPicture& picture = barPicture();
    if (picture.bitmap)
        DeleteObject(picture.bitmap);
    picture.bitmap = nullptr;
    picture.id = 0;
    picture.size = SIZE {};
}

}  // namespace

bool titlebar_parts::barPictureTried()
{
    return barPicture().tried;
}

const TitlebarMetrics& getTitleBarMetrics()
{
    auto& metrics = barMetrics();
    if (!metrics)
        metrics = metricsForScreen();
    return *metrics;
}

int getTitleBarHeight()
{
    return getTitleBarMetrics().barHeight;
}

// Only the shared values change here; no bar is laid out again.
void refreshTitleBarResources()
{
    loadTitleBarBitmap();
    barMetrics() = metricsForScreen();
}

// True means a new picture was loaded or the skin needs none. False covers both a failure and a
// picture that is already the right one, so it is no proof of an error.
bool loadTitleBarBitmap()
{
    if (!isOwnBrandSkin())
        return true;
    BarPicture& picture = barPicture();
    picture.tried = true;
    const DWORD id = pickForScreenType(barPictureIds(getColorScheme()));
    if (id == picture.id)
        return false;
    // The old picture goes before the new one is loaded. If that fails, none is left and
    // drawBackground uses the theme colour; the id stays 0, so a later call tries again.
    dropBarPicture();
    HBITMAP loaded = LoadBitmapW(nullptr, MAKEINTRESOURCE(id));
    BITMAP info {};
    if (!loaded || !GetObjectW(loaded, sizeof(info), &info)) {
        LogPrintf(u"The title-bar picture %u does not load", static_cast<unsigned>(id));
        if (loaded)
            DeleteObject(loaded);
        return false;
    }
    picture.bitmap = loaded;
    picture.id = id;
    picture.size = SIZE {info.bmWidth, info.bmHeight};
    return true;
}

// Does nothing while no picture is held, whether none was loaded yet or the last load failed.
void reloadTitleBarBitmap()
{
    if (barPicture().bitmap)
        loadTitleBarBitmap();
}

// The handle stays shared: callers must not delete it, nor keep it across a load that may replace
// it.
HBITMAP getTitleBarBitmap()
{
    return barPicture().bitmap;
}

SIZE getTitleBarBitmapSize()
{
    return barPicture().size;
}
