/*
 * Looks colours up in constant tables by colour index and scheme, and moves the process from one
 * scheme to another. The lookups take the column from one atomic scheme number, which a switch
 * stores only after a range check, so they index the table without testing it again. A switch
 * stores the number first and then refreshes what was derived from the old one: system colours,
 * the installed hook's work, the title-bar picture. The integer hue, saturation and value
 * conversion at the end shares no state with the rest.
 */
#include "source_vk/vkUiUtils/ColorSchemes.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>

#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "source_vk/vkutils/SettingsFuncs.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Rows are colour indices, columns the schemes 0 to 5; values as the platform writes colours
// (0x00BBGGRR). Selected text (12) is black wherever the selection (11) is orange: white on it
// reads at 2.5:1 only.
constexpr std::array<std::array<COLORREF, kColorSchemeCount>, kThemeColorCount> kSchemes = {{
        {0x000000, 0x52F3FF, 0xFFE7CE, 0xEFEFEF, 0x73BA94, 0xCCCCCC},
        {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x414141},
        {0x000000, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000},
        {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x414141},
        {0xFFFFFF, 0x7F7F7F, 0x7F7F7F, 0x7F7F7F, 0x7F7F7F, 0x666666},
        {0x333333, 0x12E2F8, 0xCC9966, 0xB7B7B7, 0x90C4A8, 0x414141},
        {0x515151, 0x51F5FE, 0xFFCC99, 0xDCDCDC, 0xD0E8D8, 0x666666},
        {0x4FADE6, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFFFF},
        {0x000000, 0x52F3FF, 0xFFE7CE, 0xEFEFEF, 0x73BA94, 0xA0A300},
        {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFFFF},
        {0x0A92DF, 0x0A92DF, 0xFFCC99, 0x0A92DF, 0x2D9875, 0xA0A300},
        {0x000000, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFFFF},
        {0x388EF7, 0x388EF7, 0x388EF7, 0x388EF7, 0x388EF7, 0x388EF7},
        {0x2820CF, 0x2820CF, 0x2820CF, 0x2820CF, 0x2820CF, 0x2820CF},
        {0x808080, 0x7FFEFF, 0xFFE5CA, 0xEEEEEE, 0xC0E0D0, 0xE0E0E0},
        {0x404040, 0x23EDFE, 0xFFE5CA, 0xEEEEEE, 0xC0E0D0, 0xE0E0E0},
        {0x202020, 0x15E4FA, 0xFFCC99, 0xDCDCDC, 0x90C8A8, 0xB8B8B8},
        {0x000000, 0x10E0F6, 0xFFCC99, 0xDCDCDC, 0x90C8A8, 0xB8B8B8},
        {0x4FADE6, 0x4FADE6, 0xFFCC99, 0xBBEEFF, 0x2D9875, 0xE0E0E0},
        {0x0A92DF, 0x0A92DF, 0xFFCC99, 0xBBEEFF, 0x2D9875, 0xE0E0E0},
        {0x007DC8, 0x007DC8, 0xCC9966, 0x66CCFF, 0x1B8663, 0xE0E0E0},
        {0x0068A5, 0x0068A5, 0xCC9966, 0x66CCFF, 0x1B8663, 0xE0E0E0},
        {0x007DC8, 0x149CE9, 0xCC9966, 0x149CE9, 0x1B8663, 0xA0A300},
        {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0x414141},
        {0xFFFFFF, 0x000000, 0x000000, 0x000000, 0x000000, 0xFFFFFF},
        {0xE3E3E3, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000},
        {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF},
        {0x696969, 0x000000, 0x000000, 0x000000, 0x000000, 0x000000},
        {0xA0A0A0, 0xA0A0A0, 0xA0A0A0, 0xA0A0A0, 0xA0A0A0, 0xA0A0A0},
        {0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0x008080, 0xC0C0C0},
        {0x505050, 0x12E2F8, 0xDCDCDC, 0xB7B7B7, 0xD0E8D8, 0xB7B7B7},
}};

// The colours 15, 16, 17, 18 and 24 of the button styles 1 to 10, whatever the scheme.
constexpr std::array<std::array<COLORREF, 5>, kButtonStyleCount - 1> kButtonStyles = {{
        {0xAEB2B7, 0x6B7886, 0x6B7886, 0x4D5A68, 0xFFFFFF},
        {0x7670E8, 0x4040E8, 0x2020E8, 0x0000E8, 0xFFFFFF},
        {0x808080, 0x404040, 0x202020, 0x000000, 0xFFFFFF},
        {0xACA9A8, 0x989594, 0x67635E, 0x5F5B57, 0xFFFFFF},
        {0xACA980, 0x989580, 0x67634A, 0x5F5B4D, 0xFFFFFF},
        {0xA8A590, 0x93917C, 0x8F8D78, 0x7B7964, 0xFFFFFF},
        {0xACA9A8, 0x989594, 0x67635E, 0x5F5B57, 0xFFFFFF},
        {0xACA9A8, 0x989594, 0x67635E, 0x5F5B57, 0xFFFFFF},
        {0x7DB8FB, 0x479BF8, 0x3391F8, 0x1D6CF8, 0xFFFFFF},
        {0x265441, 0x254A39, 0x1E402F, 0x1B3628, 0xFFFFFF},
}};

constexpr int kHueSector = 30720;
constexpr int kHueCircle = 6 * kHueSector;
// Marks a hue that has no meaning. The number also lies inside the hue circle, so a grey must be
// recognised by its saturation of 0, as fromHsv does.
constexpr int kHueNone = 65535;

std::atomic<int> g_scheme {3};

// Guards reloadHook(). Both are function-local statics, made at first use, so a hook can be
// installed while other static objects are still being constructed.
std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::function<void()>& reloadHook()
{
    static std::function<void()> hook;
    return hook;
}

// Maps a colour index to its column in kButtonStyles: 15 to 18 give 0 to 3, 24 gives 4, and -1
// means that the styles do not replace this colour.
int buttonStyleSlot(int index)
{
    switch (index) {
    case 15:
    case 16:
    case 17:
    case 18:
        return index - 15;
    case 24:
        return 4;
    default:
        return -1;
    }
}

BYTE clampByte(int value)
{
    return static_cast<BYTE>(std::clamp(value, 0, 255));
}

}  // namespace

COLORREF getThemeColor(int index)
{
    if (index < 0 || index >= kThemeColorCount) {
        DBGCHK("");
        return RGB(0, 0, 0);
    }
    // With the skin off the stored scheme is kept but ignored, so it takes effect again once the
    // skin is on.
    const int scheme = isOwnBrandSkin() ? g_scheme.load() : kNeutralColorScheme;
    return kSchemes[static_cast<size_t>(index)][static_cast<size_t>(scheme)];
}

COLORREF getButtonStyleColor(int style, int index)
{
    if (style < 0 || style >= kButtonStyleCount) {
        DBGCHK("");
        return getThemeColor(index);
    }
    const int slot = buttonStyleSlot(index);
    if (style == 0 || slot < 0)
        return getThemeColor(index);
    // The table has no row for style 0, hence the shift by one: style 2 with index 17 reads row 1,
    // column 2, which is 0x2020E8.
    return kButtonStyles[static_cast<size_t>(style - 1)][static_cast<size_t>(slot)];
}

int getColorScheme()
{
    return g_scheme;
}

CString getColorSchemeSuffix()
{
    // Read once, so that the range test and the formatted number agree even if another thread
    // switches in between.
    const int scheme = g_scheme;
    if (scheme < 1 || scheme > 4)
        return CString();
    CString suffix;
    suffix.Format(u"_cs%d", scheme);
    return suffix;
}

void switchColorScheme(int scheme)
{
    // Replaces the request before the checks below, so a repeated switch in this mode ends there
    // as a switch to the current scheme.
    if (GetDebugModeSettings().noltDemo)
        scheme = 1;
    if (scheme < 0 || scheme >= kColorSchemeCount || scheme == g_scheme)
        return;
    // Must come before the refreshes: applySystemColors reads its colours through getThemeColor,
    // which uses this number.
    g_scheme = scheme;
    applySystemColors();
    std::function<void()> hook;
    {
        // The hook is copied under the lock and run after its release. The mutex is not recursive,
        // so a hook that installs another one would otherwise deadlock.
        std::lock_guard lock(hookMutex());
        hook = reloadHook();
    }
    if (hook)
        hook();
    reloadTitleBarBitmap();
}

void applySystemColors()
{
    const int indexes[] = {COLOR_SCROLLBAR,     COLOR_BTNFACE,  COLOR_HIGHLIGHT,
                           COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT, COLOR_WINDOWTEXT};
    // Paired with indexes by position, so both arrays must change together. The last two colours
    // are the same in every scheme.
    const COLORREF colors[] = {getThemeColor(15), getThemeColor(15), getThemeColor(11),
                               getThemeColor(12), 0x808080,          0x515151};
    // Setting system colours makes the platform notify the top-level windows, so the call is
    // skipped when nothing would change.
    bool differs = false;
    for (size_t i = 0; i < std::size(indexes); ++i)
        differs = differs || GetSysColor(indexes[i]) != colors[i];
    if (differs)
        SetSysColors(static_cast<int>(std::size(indexes)), indexes, colors);
}

// Replaces the earlier hook. A switch that has already taken its copy still runs the old one.
void setColorSchemeReloadHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex());
    reloadHook() = std::move(hook);
}

HsvColor toHsv(COLORREF color)
{
    const int r = GetRValue(color);
    const int g = GetGValue(color);
    const int b = GetBValue(color);
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    HsvColor hsv;
    hsv.value = max;
    // Greys, black included, leave here, so neither d nor max can be zero in the divisions below.
    if (max == min) {
        hsv.hue = kHueNone;
        hsv.saturation = 0;
        return hsv;
    }
    const int d = max - min;
    if (r == max)
        hsv.hue = (g - b) * kHueSector / d;
    else if (g == max)
        hsv.hue = (b - r) * kHueSector / d + 2 * kHueSector;
    else
        hsv.hue = (r - g) * kHueSector / d + 4 * kHueSector;
    // Only the red branch can go negative, when blue exceeds green: red 255, green 0, blue 255
    // gives -30720, which becomes 153600.
    if (hsv.hue < 0)
        hsv.hue += kHueCircle;
    // Subtracting 8 keeps full saturation within a byte: d and max of 255 give 65272 / 255 = 255,
    // where 256 * d alone would give 256. A difference of 1 under a maximum of 255 truncates to 0,
    // so such a colour comes back from fromHsv as a grey.
    hsv.saturation = (256 * d - 8) / max;
    return hsv;
}

// Rebuilds the channels from the sector of the hue and the position f within it. For example,
// 0x0A92DF (red 223, green 146, blue 10) has hue 19614, saturation 244 and value 223; here that is
// sector 0 with t = 146 and p = 10, the same colour again.
COLORREF fromHsv(const HsvColor& color)
{
    const int value = std::clamp(color.value, 0, 255);
    const int saturation = std::clamp(color.saturation, 0, 255);
    if (saturation == 0)
        return RGB(clampByte(value), clampByte(value), clampByte(value));
    // The remainder of a negative number is negative in C++, so the circle is added and the
    // remainder taken again: -1 becomes 184319. This keeps the sector within 0 to 5, the bounds of
    // bySector.
    const int hue = ((color.hue % kHueCircle) + kHueCircle) % kHueCircle;
    const int sector = hue / kHueSector;
    const long long f = hue - sector * kHueSector;
    constexpr long long kScale = static_cast<long long>(kHueSector) * 256;
    // p is the lowest channel, q falls from value towards p as f grows, and t rises from p towards
    // value.
    const int p = (256 - saturation) * value / 256;
    const int q = static_cast<int>(value * (kScale - f * saturation) / kScale);
    const int t = static_cast<int>(value * (kScale - (kHueSector - f) * saturation) / kScale);
    struct Rgb {
        int r, g, b;
    };
    const Rgb bySector[] = {{value, t, p}, {q, value, p}, {p, value, t}, {p, q, value}, {t, p, value}, {value, p, q}};
    const auto [r, g, b] = bySector[sector];
    return RGB(clampByte(r), clampByte(g), clampByte(b));
}

COLORREF withBrightness(COLORREF color, float fraction)
{
    HsvColor hsv = toHsv(color);
    const float scaled = fraction * 255.0f;
    // The limits are tested on the float because converting one outside the range of int is
    // undefined.
    hsv.value = scaled <= 0.0f ? 0 : scaled >= 255.0f ? 255 : static_cast<int>(scaled);
    return fromHsv(hsv);
}
