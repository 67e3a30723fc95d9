// The themed button in a plain dialog: every kind's press and release, latch and its message, the
// click sound, the split button's menu part, the dialog's push buttons made themed buttons, and the
// face, frames, arrow, caption and bitmap at sampled pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "vkuiutils/ButtonTestSupport.h"
#include "zellibs/zelutils/fs/AppFolders.h"

using uitest::ButtonDialog;
using uitest::kDrawnButton;

namespace {

// A device of the screen size whose click sound can play, with the theme given back afterwards.
struct ButtonDevice {
    ButtonDevice(int width = 480, int height = 640)
        : device(width, height), moduleFolder(AppFolders::instance().getModuleFolder())
    {
        AppFolders::instance().setModuleFolder(u"\\Program", 0);
        std::string click = platform::utf16ToUtf8Lossy(std::u16string_view(getSoundPath(kClickSound).GetString()));
        for (char& c : click)
            c = c == '\\' ? '/' : c;
        device.write(click.substr(1), "RIFF");
        setClickSound(true);
        platform::ui::takeShellRecords();
    }
    ~ButtonDevice()
    {
        setClickSound(false);
        AppFolders::instance().setModuleFolder(moduleFolder, 0);
    }
    uitest::UiDevice device;
    CString moduleFolder;
    uitest::SavedTheme theme;
};

int clicksHeard()
{
    int clicks = 0;
    for (const std::string& record : platform::ui::takeShellRecords())
        clicks += record.find("click.wav") != std::string::npos;
    return clicks;
}

// The dialog's owner-drawn control as a themed button of the kind, 100 x 30 clear of the other
// controls, captioned.
struct KindButton {
    KindButton(ButtonDialog& dialog, int kind, const char16_t* caption = u"Go")
    {
        EXPECT_TRUE(button.SubclassDlgItem(kDrawnButton, dialog.object()));
        button.setKind(kind);
        button.SetWindowText(caption);
        dialog.place(kDrawnButton, 20, 170, 100, 30);
        dialog.take();
    }
    ~KindButton() { button.UnsubclassWindow(); }
    CZelButton button;
};

}  // namespace

TEST(ZelButton, EveryKindOnReleaseInsideAndOutside)
{
    ButtonDevice device;
    struct Case {
        int kind;
        bool startsLatched;
        bool latchedAfterTap;
        const char* posted;  // the latch message the tap posts, or none
        bool setCheckTakes;  // BM_SETCHECK changes the latch
        bool setCheckPosts;
    } cases[] = {
            {0, false, false, nullptr, false, false},    {1, false, false, nullptr, false, false},
            {2, false, false, nullptr, false, false},    {3, false, false, nullptr, false, false},
            {4, false, false, nullptr, false, false},    {5, false, false, nullptr, false, false},
            {6, false, false, nullptr, false, false},    {7, false, false, nullptr, false, false},
            {8, true, false, "latch 5 0", true, true},   {9, true, false, "latch 5 0", true, true},
            {10, false, true, "latch 5 1", true, true},  {11, false, true, nullptr, true, false},
            {12, false, true, nullptr, true, false},     {13, true, false, "latch 5 0", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        ButtonDialog dialog;
        KindButton kind(dialog, c.kind);
        HWND window = dialog.item(kDrawnButton);
        EXPECT_EQ(kind.button.isLatched(), c.startsLatched);
        EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), c.startsLatched ? 1 : 0);

        // A release outside: no click, no change, no sound.
        platform::ui::pointerDown(dialog.screenPoint(kDrawnButton, 50, 15));
        uitest::pump();
        platform::ui::pointerMove(dialog.screenPoint(kDrawnButton, 150, 15));
        platform::ui::pointerUp(dialog.screenPoint(kDrawnButton, 150, 15));
        uitest::pump();
        EXPECT_TRUE(dialog.take().empty());
        EXPECT_EQ(kind.button.isLatched(), c.startsLatched);
        EXPECT_EQ(clicksHeard(), 0);

        platform::ui::tap(dialog.screenPoint(kDrawnButton, 50, 15));
        uitest::pump();
        std::vector<std::string> expected {"command 5 0"};
        if (c.posted)
            expected.push_back(c.posted);
        EXPECT_EQ(dialog.take(), expected);
        EXPECT_EQ(kind.button.isLatched(), c.latchedAfterTap);
        EXPECT_EQ(SendMessageW(window, BM_GETCHECK, 0, 0), c.latchedAfterTap ? 1 : 0);
        EXPECT_EQ(clicksHeard(), 1);

        // A second tap: toggling kinds go back, latching kinds stay latched and post nothing.
        platform::ui::tap(dialog.screenPoint(kDrawnButton, 50, 15));
        uitest::pump();
        const bool toggles = c.kind == 8 || c.kind == 9 || c.kind == 10 || c.kind == 13;
        EXPECT_EQ(kind.button.isLatched(), toggles ? c.startsLatched : c.latchedAfterTap);
        EXPECT_EQ(dialog.take().size(), toggles ? 2u : 1u);
        clicksHeard();

        // BM_SETCHECK with any non-zero value latches the latching kinds only.
        const bool before = kind.button.isLatched();
        EXPECT_EQ(SendMessageW(window, BM_SETCHECK, before ? 0 : 2, 0), 0);
        uitest::pump();
        EXPECT_EQ(kind.button.isLatched(), c.setCheckTakes ? !before : before);
        EXPECT_EQ(dialog.take().size(), c.setCheckPosts ? 1u : 0u);
    }
}

// The menu part of a split button is the strip at its right, in the button's own coordinates; the
// parent asking on the click learns where the press landed, and nothing is left pressed after.
TEST(ZelButton, SplitButtonsTellWhetherThePressLandedInTheMenuPart)
{
    ButtonDevice device;
    // 480 x 640: arrow width 18 and area 30 give the strip from 120 + 18 - 60 + 2 = 80.
    struct Case {
        int kind;
        int x;
        bool inMenuPart;
    } cases[] = {{6, 10, false}, {6, 79, false}, {6, 80, true}, {6, 118, true}, {7, 90, true}, {7, 60, false},
                 {3, 110, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " at " + std::to_string(c.x));
        ButtonDialog dialog;
        KindButton kind(dialog, c.kind, u"Split");
        dialog.place(kDrawnButton, 150, 170, 120, 30);
        platform::ui::pointerDown(dialog.screenPoint(kDrawnButton, c.x, 15));
        uitest::pump();
        EXPECT_EQ(kind.button.isMenuPartPressed(), c.inMenuPart);
        platform::ui::pointerUp(dialog.screenPoint(kDrawnButton, c.x, 15));
        uitest::pump();
        EXPECT_EQ(dialog.take(), (std::vector<std::string> {c.inMenuPart ? "command 5 0 menu" : "command 5 0"}));
        EXPECT_FALSE(kind.button.isMenuPartPressed());
    }
}

TEST(ZelButton, DialogPushButtonsBecomeThemedButtonsThatGoWithTheirWindows)
{
    ButtonDevice device;
    ButtonDialog dialog;
    subclassChildButtons(dialog.window());
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        auto* button = dynamic_cast<CZelButton*>(CWnd::FromHandlePermanent(dialog.item(id)));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->getKind(), 2);
        EXPECT_EQ(GetWindowLongW(dialog.item(id), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_OWNERDRAW));
        EXPECT_EQ(GetWindowLongW(dialog.item(id), GWL_USERDATA), id == 1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
    // The former type stays readable: a default push button is still a push button to the toolkit.
    EXPECT_EQ(getWindowKind(dialog.item(1)), WK_PUSH_BUTTON);
    for (int id : {3, 4, 5})
        EXPECT_EQ(CWnd::FromHandlePermanent(dialog.item(id)), nullptr) << id;
    CWnd* first = CWnd::FromHandlePermanent(dialog.item(1));
    subclassChildButtons(dialog.window());
    EXPECT_EQ(CWnd::FromHandlePermanent(dialog.item(1)), first);  // not bound twice

    // The themed push button still clicks, with the toolkit's sound.
    platform::ui::tap(dialog.screenPoint(2, 5, 5));
    uitest::pump();
    EXPECT_EQ(dialog.take(), (std::vector<std::string> {"command 2 0"}));
    EXPECT_EQ(clicksHeard(), 1);
    // Deleted once the window is gone (the sanitizers' build sees a leak or a double delete).
    DestroyWindow(dialog.item(2));
    flushDeferredButtons();
    flushDeferredButtons();
}

namespace {

// Each scheme's two bands of the raised face, per channel means of colours 15 and 16 above and
// 17 and 18 below.
struct Bands {
    int scheme;
    COLORREF upper;
    COLORREF lower;
};

}  // namespace

TEST(ZelButtonPixels, FaceEdgesBandsAndFrames)
{
    ButtonDevice device;
    const Bands bands[] = {
            {0, RGB(0x60, 0x60, 0x60), RGB(0x10, 0x10, 0x10)}, {1, RGB(0xFE, 0xF5, 0x51), RGB(0xF8, 0xE2, 0x12)},
            {2, RGB(0xCA, 0xE5, 0xFF), RGB(0x99, 0xCC, 0xFF)}, {3, RGB(0xEE, 0xEE, 0xEE), RGB(0xDC, 0xDC, 0xDC)},
            {4, RGB(0xD0, 0xE0, 0xC0), RGB(0xA8, 0xC8, 0x90)}, {5, RGB(0xE0, 0xE0, 0xE0), RGB(0xB8, 0xB8, 0xB8)},
    };
    for (const Bands& b : bands) {
        SCOPED_TRACE("scheme " + std::to_string(b.scheme));
        switchColorScheme(b.scheme);
        ButtonDialog dialog;
        KindButton kind(dialog, 1, u"");
        SetFocus(dialog.item(1));
        uitest::pump();
        EXPECT_EQ(dialog.pixel(kDrawnButton, 50, 2), b.upper);
        EXPECT_EQ(dialog.pixel(kDrawnButton, 50, 14), b.upper);
        EXPECT_EQ(dialog.pixel(kDrawnButton, 50, 15), b.lower);
        EXPECT_EQ(dialog.pixel(kDrawnButton, 50, 27), b.lower);
        // Raised edge.
        EXPECT_EQ(dialog.pixel(kDrawnButton, 0, 0), getThemeColor(26));
        EXPECT_EQ(dialog.pixel(kDrawnButton, 1, 1), getThemeColor(27));
        EXPECT_EQ(dialog.pixel(kDrawnButton, 99, 29), getThemeColor(28));
        EXPECT_EQ(dialog.pixel(kDrawnButton, 98, 28), getThemeColor(29));
    }
    switchColorScheme(3);
    struct Look {
        const char* name;
        int kind;
        bool focused;
        bool disabled;
        COLORREF corner;  // (0, 0)
        COLORREF inner;   // (1, 1)
        COLORREF face;    // (50, 20)
    } looks[] = {
            {"focused", 1, true, false, getThemeColor(23), getThemeColor(23), RGB(0xDC, 0xDC, 0xDC)},
            {"disabled", 1, false, true, getThemeColor(29), getThemeColor(27), getThemeColor(31)},
            {"latched", 8, false, false, getThemeColor(29), getThemeColor(28), getThemeColor(23)},
            {"bare", 0, false, false, 0, 0, 0},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        ButtonDialog dialog;
        KindButton kind(dialog, look.kind, u"");
        SetFocus(dialog.item(look.focused ? kDrawnButton : 1));
        EnableWindow(dialog.item(kDrawnButton), !look.disabled);
        uitest::pump();
        if (look.kind == 0) {
            // No face: the dialog's background shows through.
            POINT beside {10, 190};
            ClientToScreen(dialog.window(), &beside);
            EXPECT_EQ(dialog.pixel(kDrawnButton, 50, 20), platform::ui::screenPixel(beside.x, beside.y));
            continue;
        }
        EXPECT_EQ(dialog.pixel(kDrawnButton, 0, 0), look.corner);
        EXPECT_EQ(dialog.pixel(kDrawnButton, 1, 1), look.inner);
        EXPECT_EQ(dialog.pixel(kDrawnButton, 50, 20), look.face);
    }

    // A focused button that was the dialog's default push button, with the default frame allowed.
    ButtonDialog dialog;
    subclassChildButtons(dialog.window());
    auto* ok = dynamic_cast<CZelButton*>(CWnd::FromHandlePermanent(dialog.item(1)));
    ASSERT_NE(ok, nullptr);
    ok->setKind(1);
    dialog.place(1, 20, 220, 80, 30);
    SetFocus(dialog.item(1));
    uitest::pump();
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    EXPECT_EQ(dialog.pixel(1, 0, 0), dark);
    EXPECT_EQ(dialog.pixel(1, 79, 29), dark);
    EXPECT_EQ(dialog.pixel(1, 78, 10), dark);
    EXPECT_EQ(dialog.pixel(1, 10, 28), dark);
    EXPECT_EQ(dialog.pixel(1, 10, 1), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(dialog.pixel(1, 77, 10), GetSysColor(COLOR_BTNSHADOW));
    // The plain push button beside it has neither focus nor default frame.
    EXPECT_EQ(dialog.pixel(2, 0, 0), getThemeColor(26));
}

TEST(ZelButtonPixels, CaptionsAndTheirDollarSigns)
{
    ButtonDevice device;
    struct Case {
        const char16_t* caption;
        bool drawn;
    } cases[] = {{u"$", true}, {u"A", true}, {u"Shown", true}, {u"$Hidden", false}, {u"Hidden$", false}, {u"$$", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::utf16ToUtf8Lossy(c.caption));
        ButtonDialog dialog;
        KindButton kind(dialog, 1, c.caption);
        uitest::pump();
        EXPECT_EQ(dialog.count(kDrawnButton, RECT {4, 2, 96, 28}, getThemeColor(24)) > 0, c.drawn);
    }
    // Disabled: embossed, white one pixel right and down under theme colour 30.
    ButtonDialog dialog;
    KindButton kind(dialog, 1, u"Off");
    EnableWindow(dialog.item(kDrawnButton), FALSE);
    uitest::pump();
    EXPECT_GT(dialog.count(kDrawnButton, RECT {4, 2, 96, 28}, getThemeColor(30)), 0);
    EXPECT_GT(dialog.count(kDrawnButton, RECT {4, 2, 96, 28}, RGB(255, 255, 255)), 0);
    EXPECT_EQ(dialog.count(kDrawnButton, RECT {4, 2, 96, 28}, getThemeColor(24)), 0);
}

// On the QVGA screen type the arrow is 9 x 5 pixels: rows of 9, 7, 5, 3 and 1.
TEST(ZelButtonPixels, ArrowOnQvga)
{
    ButtonDevice device(320, 240);
    for (int kind : {3, 4}) {
        SCOPED_TRACE(kind);
        ButtonDialog dialog;
        KindButton button(dialog, kind, u"Go");
        SetFocus(dialog.item(1));
        uitest::pump();
        const COLORREF arrow = getThemeColor(24);
        ASSERT_NE(dialog.pixel(kDrawnButton, 90, 5), arrow);
        RECT box {100, 100, -1, -1};
        int pixels = 0;
        // Inside the edge (whose colours may be the arrow's).
        for (int y = 2; y < 28; ++y) {
            for (int x = 100 - 15; x < 98; ++x) {
                if (dialog.pixel(kDrawnButton, x, y) != arrow)
                    continue;
                ++pixels;
                box = RECT {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                            std::max<LONG>(box.bottom, y + 1)};
            }
        }
        EXPECT_EQ(box.right - box.left, 9);
        EXPECT_EQ(box.bottom - box.top, 5);
        EXPECT_EQ(pixels, 25);
        EXPECT_EQ(box.left, 100 - 15);
        // Downward the widest row is on top, upward at the bottom.
        const int wide = kind == 3 ? box.top : box.bottom - 1;
        EXPECT_EQ(dialog.count(kDrawnButton, RECT {85, wide, 98, wide + 1}, arrow), 9);
    }
}

TEST(ZelButtonPixels, BitmapsReplaceTheCaptionAndADisabledOneWithoutAlphaStaysOpaque)
{
    ButtonDevice device;
    ButtonDialog dialog;
    KindButton kind(dialog, 0, u"Hidden");
    dialog.place(kDrawnButton, 20, 170, 60, 40);
    // The menus' 26-pixel check mark: ink (32, 32, 32) on a key colour.
    kind.button.loadBitmap(15675, kxToolkitTestResources());
    EnableWindow(dialog.item(kDrawnButton), FALSE);
    uitest::pump();
    // Centred: (60 - 26) / 2 = 17, (40 - 26) / 2 = 7; the ink at (4, 12) of the picture.
    EXPECT_EQ(dialog.pixel(kDrawnButton, 17 + 4, 7 + 12), RGB(32, 32, 32));
    EXPECT_EQ(dialog.count(kDrawnButton, RECT {4, 4, 56, 36}, getThemeColor(30)), 0);  // no caption

    // An id of 0 takes the bitmap away and brings the caption back.
    kind.button.loadBitmap(0);
    kind.button.setKind(1);
    EnableWindow(dialog.item(kDrawnButton), TRUE);
    uitest::pump();
    EXPECT_NE(dialog.pixel(kDrawnButton, 17 + 4, 7 + 12), RGB(32, 32, 32));
    EXPECT_GT(dialog.count(kDrawnButton, RECT {4, 4, 56, 36}, getThemeColor(24)), 0);

    // A bitmap that does not load is logged and still switches the caption off.
    kind.button.loadBitmap(9999);
    uitest::pump();
    EXPECT_EQ(dialog.count(kDrawnButton, RECT {4, 4, 56, 36}, getThemeColor(24)), 0);
    LogFlush();
    std::filesystem::path host;
    ASSERT_TRUE(platform::mapDevicePath(getLogFilePath().GetString(), host));
    EXPECT_NE(TempDeviceRoot::readHost(host).find("CZelButton failed to load bitmap 9999"), std::string::npos);

    // Subclassed and given its bitmap in one call; no control, no bitmap.
    CZelButton cancel;
    EXPECT_FALSE(cancel.subclassAndLoadBitmap(999, dialog.object(), 15675, kxToolkitTestResources()));
    ASSERT_TRUE(cancel.subclassAndLoadBitmap(2, dialog.object(), 15675, kxToolkitTestResources()));
    cancel.setKind(0);
    dialog.place(2, 150, 170, 60, 40);
    EXPECT_EQ(dialog.pixel(2, 17 + 4, 7 + 12), RGB(32, 32, 32));
    cancel.UnsubclassWindow();
}

TEST(ZelButton, KindsAndFrameKindsOutOfRangeAreRefused)
{
    ButtonDevice device;
    CZelButton button;
    button.setKind(9);
    const size_t before = uitest::loggedFaultReports();
    button.setKind(14);
    button.setFrameKind(5);
    EXPECT_EQ(uitest::loggedFaultReports(), before + 2);
    EXPECT_EQ(button.getKind(), 9);
    EXPECT_TRUE(button.isLatched());
}
