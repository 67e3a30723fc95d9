// The colour schemes: lookups by scheme, skin and index, button styles, the scheme switch with the
// system colours it sets, and the hue conversion.
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "common/DeathTestStyle.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform_ui/UiTestSupport.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Switches to `scheme` from another one, so that the switch is real whatever was current.
void selectScheme(int scheme)
{
    switchColorScheme(scheme == 0 ? 1 : 0);
    switchColorScheme(scheme);
}

}  // namespace

TEST(ColorSchemes, ColoursBySchemeSkinAndIndex)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    struct Case {
        int scheme;
        bool ownBrand;
        int index;
        COLORREF color;
    } cases[] = {
            {0, true, 0, 0x000000},
            {1, true, 0, 0x52F3FF},
            {2, true, 0, 0xFFE7CE},
            {3, true, 0, 0xEFEFEF},
            {4, true, 0, 0x73BA94},
            {5, true, 0, 0xCCCCCC},
            {4, true, 30, 0x008080},
            {0, true, 8, 0x4FADE6},
            {2, true, 31, 0xDCDCDC},
            {5, true, 9, 0xA0A300},
            {1, true, 23, 0x149CE9},
            {0, true, 26, 0xE3E3E3},
            // Without the own-brand skin every scheme reads as the neutral one.
            {0, false, 0, 0xCCCCCC},
            {1, false, 0, 0xCCCCCC},
            {3, false, 0, 0xCCCCCC},
            {4, false, 30, 0xC0C0C0},
            {2, false, 11, 0xA0A300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scheme " << c.scheme << " own brand " << c.ownBrand << " index "
                                        << c.index);
        setOwnBrandSkin(true);
        selectScheme(c.scheme);
        setOwnBrandSkin(c.ownBrand);
        EXPECT_EQ(getThemeColor(c.index), c.color);
        EXPECT_EQ(getColorScheme(), c.scheme);  // the skin changes lookups, not the scheme
    }
}

TEST(ColorSchemes, IndexOutsideTheTableIsBlack)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    selectScheme(0);  // a scheme whose neighbours of the table's ends are not black
    const size_t reports = uitest::loggedFaultReports();
    for (int index : {-1, 32, 1000})
        EXPECT_EQ(getThemeColor(index), 0x000000u) << index;
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 3);
    EXPECT_EQ(getThemeColor(31), 0x505050u);
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 3);
}

TEST(ColorSchemes, ButtonStylesReplaceTheFacesOnly)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    for (int scheme = 0; scheme < kColorSchemeCount; ++scheme) {
        SCOPED_TRACE(scheme);
        selectScheme(scheme);
        EXPECT_EQ(getButtonStyleColor(3, 16), 0x404040u);
        EXPECT_EQ(getButtonStyleColor(1, 15), 0xAEB2B7u);
        EXPECT_EQ(getButtonStyleColor(10, 18), 0x1B3628u);
        EXPECT_EQ(getButtonStyleColor(9, 24), 0xFFFFFFu);
        EXPECT_EQ(getButtonStyleColor(3, 2), getThemeColor(2));
        EXPECT_EQ(getButtonStyleColor(0, 16), getThemeColor(16));
        // A style outside the table is reported and takes the scheme's colour.
        const size_t reports = uitest::loggedFaultReports();
        EXPECT_EQ(getButtonStyleColor(11, 16), getThemeColor(16));
        EXPECT_EQ(getButtonStyleColor(-1, 24), getThemeColor(24));
        EXPECT_EQ(uitest::loggedFaultReports(), reports + 2);
    }
}

TEST(ColorSchemes, SwitchSetsTheSystemColoursAndReloads)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    int reloads = 0;
    setColorSchemeReloadHook([&reloads] { ++reloads; });
    struct Case {
        int scheme;
        int current;  // the scheme after the switch
        int reloads;  // counted since the case began
        const char* suffix;
    } cases[] = {
            {2, 2, 1, "_cs2"}, {2, 2, 0, "_cs2"},  // the current scheme changes nothing
            {5, 5, 1, ""},     {6, 5, 0, ""},     {-1, 5, 0, ""}, {0, 0, 1, ""}, {4, 4, 1, "_cs4"}, {1, 1, 1, "_cs1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        reloads = 0;
        switchColorScheme(c.scheme);
        EXPECT_EQ(getColorScheme(), c.current);
        EXPECT_EQ(reloads, c.reloads);
        EXPECT_EQ(toUtf8(getColorSchemeSuffix()), c.suffix);
        EXPECT_EQ(GetSysColor(COLOR_SCROLLBAR), getThemeColor(15));
        EXPECT_EQ(GetSysColor(COLOR_BTNFACE), getThemeColor(15));
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), getThemeColor(11));
        EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHTTEXT), getThemeColor(12));
        EXPECT_EQ(GetSysColor(COLOR_GRAYTEXT), 0x808080u);
        EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), 0x515151u);
    }
}

TEST(ColorSchemes, SwitchToTheCurrentSchemeSetsNoSystemColour)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    int reloads = 0;
    setColorSchemeReloadHook([&reloads] { ++reloads; });
    switchColorScheme(2);
    const int index = COLOR_HIGHLIGHT;
    const COLORREF marker = 0x123456;
    ASSERT_TRUE(SetSysColors(1, &index, &marker));
    reloads = 0;
    switchColorScheme(2);
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), marker);
    EXPECT_EQ(reloads, 0);
    // Setting them directly restores what differs.
    applySystemColors();
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), getThemeColor(11));
}

// The system colours are set, and every window told, only when one of the six differs; then all
// six are set at once.
TEST(ColorSchemes, SystemColoursAreSetOnlyWhenOneDiffers)
{
    uitest::UiDevice device;
    uitest::SavedTheme saved;
    HWND window = CreateWindowExW(0, uitest::recordingClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    const auto told = [window] {
        int count = 0;
        MSG msg;
        while (PeekMessageW(&msg, window, WM_SYSCOLORCHANGE, WM_SYSCOLORCHANGE, PM_REMOVE))
            ++count;
        return count;
    };
    const int indexes[] = {COLOR_SCROLLBAR,     COLOR_BTNFACE,  COLOR_HIGHLIGHT,
                           COLOR_HIGHLIGHTTEXT, COLOR_GRAYTEXT, COLOR_WINDOWTEXT};
    for (const int scheme : {2, 4}) {
        SCOPED_TRACE(scheme);
        selectScheme(scheme);
        const std::vector<COLORREF> expected {getThemeColor(15), getThemeColor(15), getThemeColor(11),
                                              getThemeColor(12), 0x808080,          0x515151};
        told();
        applySystemColors();
        EXPECT_EQ(told(), 0) << "all six are as they should be";
        for (size_t changed = 0; changed < std::size(indexes); ++changed) {
            SCOPED_TRACE(changed);
            const COLORREF marker = 0x123456;
            ASSERT_TRUE(SetSysColors(1, &indexes[changed], &marker));
            told();
            applySystemColors();
            EXPECT_EQ(told(), 1);
            std::vector<COLORREF> now;
            for (const int index : indexes)
                now.push_back(GetSysColor(index));
            EXPECT_EQ(now, expected);
        }
    }
    DestroyWindow(window);
}

// The debug-mode settings are read once per process: the partner skin is tried in a fresh one.
TEST(ColorSchemes, PartnerSkinSelectsSchemeOne)
{
    ScopedDeathTestStyle style("threadsafe");
    EXPECT_EXIT(
            {
                TempDeviceRoot device("kxvkui");
                device.write("Program/debug_mode.ini", "[Settings]\r\nNoltDemo=1\r\n");
                AppFolders::instance().setModuleFolder(u"\\Program", 0);
                int reloads = 0;
                setColorSchemeReloadHook([&reloads] { ++reloads; });
                bool ok = getColorScheme() == 3;
                switchColorScheme(4);
                ok = ok && getColorScheme() == 1 && reloads == 1;
                switchColorScheme(5);
                ok = ok && getColorScheme() == 1 && reloads == 1;
                switchColorScheme(-1);  // a switch with no scheme at all is still the partner's
                ok = ok && getColorScheme() == 1;
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}

TEST(HsvColor, ConvertsBothWays)
{
    struct Case {
        COLORREF color;
        int hue, saturation, value;
    } cases[] = {
            {0xFF0000, 122880, 255, 255},                                // blue: the start of sector 4
            {0x0000FF, 0, 255, 255},                                     // red
            {0x00FF00, 61440, 255, 255},                                 // green
            {0x808080, 65535, 0, 128},                                   // a grey has no hue
            {0x000000, 65535, 0, 0},      {0xFF00FF, 153600, 255, 255},  // magenta
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.color);
        const HsvColor hsv = toHsv(c.color);
        EXPECT_EQ(hsv.hue, c.hue);
        EXPECT_EQ(hsv.saturation, c.saturation);
        EXPECT_EQ(hsv.value, c.value);
        EXPECT_EQ(fromHsv(hsv), c.color);
    }
    // A red whose hue is negative before it is wrapped (more blue than green).
    EXPECT_EQ(toHsv(RGB(200, 0, 100)).hue, (0 - 100) * 30720 / 200 + 184320);
}

TEST(HsvColor, OutOfRangeInputsStayOnTheCircle)
{
    EXPECT_EQ(fromHsv({184320 + 122880, 255, 255}), 0xFF0000u);  // the hue wraps
    EXPECT_EQ(fromHsv({-61440, 255, 255}), 0xFF0000u);
    EXPECT_EQ(fromHsv({0, 400, 300}), 0x0000FFu);  // clamped saturation and value
}

TEST(HsvColor, BrightnessReplacesTheValue)
{
    for (COLORREF grey : {0x000000u, 0x7F7F7Fu, 0xC0C0C0u, 0xFFFFFFu})
        EXPECT_EQ(withBrightness(grey, 0.5f), 0x7F7F7Fu) << std::hex << grey;
    EXPECT_EQ(withBrightness(0x0000FF, 0.5f), 0x00007Fu);
    EXPECT_EQ(withBrightness(0x0000FF, 2.0f), 0x0000FFu);  // clamped to 255
    EXPECT_EQ(withBrightness(0x0000FF, -1.0f), 0x000000u);
    EXPECT_EQ(toHsv(withBrightness(0x2D9875, 0.25f)).value, 63);
}
