// The dialogs' background picture: its file by screen and scheme, how it loads (generated pictures
// in a temporary images folder, damaged ones included), the erase, and the controls' brushes cut
// from it.
#include <gtest/gtest.h>

#include <functional>

#include "common/DeathTestStyle.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "platform_ui/gdi/GdiTestSupport.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "vkuiutils/TestCanvas.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

using uitest::Canvas;

// A distinct colour for every pixel of the pictures the tests make.
COLORREF pictureColor(int x, int y)
{
    return RGB(x % 256, y % 256, (x / 256) * 40 + (y / 256) * 80 + 1);
}

// A 24-bit bottom-up BMP file of pictureColor.
std::string makeBmpFile(int width, int height)
{
    const int stride = (width * 3 + 3) / 4 * 4;
    std::string out(54, '\0');
    out[0] = 'B';
    out[1] = 'M';
    uitest::put32(out, 2, static_cast<unsigned>(54 + stride * height));  // file size
    uitest::put32(out, 10, 54);                                           // pixels' offset
    uitest::put32(out, 14, 40);                                           // header size
    uitest::put32(out, 18, static_cast<unsigned>(width));
    uitest::put32(out, 22, static_cast<unsigned>(height));
    uitest::put16(out, 26, 1);   // planes
    uitest::put16(out, 28, 24);  // bits per pixel
    uitest::put32(out, 34, static_cast<unsigned>(stride * height));
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const COLORREF c = pictureColor(x, y);
            out.push_back(static_cast<char>(GetBValue(c)));
            out.push_back(static_cast<char>(GetGValue(c)));
            out.push_back(static_cast<char>(GetRValue(c)));
        }
        out.append(static_cast<size_t>(stride - width * 3), '\0');
    }
    return out;
}

// A device with the screen, its images folder, and the theme given back afterwards.
struct PainterDevice {
    PainterDevice(int width, int height) : device(width, height) { setImagesFolder(u"\\images"); }
    ~PainterDevice()
    {
        setImagesFolder(CString());
        reloadBackgroundBitmap(true);
    }
    void picture(const std::string& name, const std::string& bytes) const { device.write("images/" + name, bytes); }

    uitest::UiDevice device;
    uitest::SavedTheme theme;
};

// A top-level "dialog" of the client size with one child control at `control`.
struct Dialog {
    Dialog(int width, int height, const RECT& control, DWORD controlStyle = 0)
    {
        window = CreateWindowExW(0, u"Static", u"dialog", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                                 nullptr, nullptr);
        child = CreateWindowExW(0, u"Static", u"label", WS_CHILD | WS_VISIBLE | controlStyle, control.left, control.top,
                                control.right - control.left, control.bottom - control.top, window, nullptr, nullptr,
                                nullptr);
    }
    ~Dialog() { DestroyWindow(window); }
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    HWND window = nullptr;
    HWND child = nullptr;
};

// Counts the pixels of the control's brush that differ from what the erase drew under it.
int brushDifferences(DlgPainter& painter, const Dialog& dialog, const RECT& control, const Canvas& erased)
{
    HBRUSH brush = painter.getControlBrush(dialog.window, dialog.child);
    Canvas filled(control.right - control.left, control.bottom - control.top);
    filled.fillWith(brush);
    int differences = 0;
    for (int y = control.top; y < control.bottom; ++y)
        for (int x = control.left; x < control.right; ++x)
            differences += filled.at(x - control.left, y - control.top) != erased.at(x, y);
    return differences;
}

}  // namespace

TEST(DlgPainter, BackgroundFileNamesFollowScreenAndScheme)
{
    struct Case {
        int width, height, scheme;
        const char16_t* name;
    } cases[] = {
            {320, 240, 2, u"\\images/bkgnd_TarVen_cs2.bmp"},
            {640, 480, 1, u"\\images/bkgnd_TarVen_ppc_wide_cs1.bmp"},
            {480, 640, 4, u"\\images/bkgnd_TarVen_ppc_cs4.bmp"},
            {480, 640, 5, u"\\images/bkgnd_TarVen_ppc.bmp"},  // the neutral scheme has no suffix
            {800, 480, 3, u"\\images/bkgnd_TarVen_ppc_wide_cs3.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        PainterDevice device(c.width, c.height);
        switchColorScheme(c.scheme);
        EXPECT_EQ(getBackgroundFileName(), CString(c.name));
    }
}

// The debug-mode settings are read once per process: the partner skin is tried in a fresh one.
TEST(DlgPainter, PartnerSkinPicturesEndInNolt)
{
    ScopedDeathTestStyle style("threadsafe");
    EXPECT_EXIT(
            {
                PainterDevice device(320, 240);
                device.device.write("Program/debug_mode.ini", "[Settings]\r\nNoltDemo=1\r\n");
                AppFolders::instance().setModuleFolder(u"\\Program", 0);
                switchColorScheme(4);  // the partner skin always takes scheme 1
                std::exit(getBackgroundFileName() == u"\\images/bkgnd_TarVen_cs1_nolt.bmp" ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}

TEST(DlgPainter, PicturesLoadStretchedToTheScreenOrAsTheyAre)
{
    struct Case {
        const char* name;
        int screenWidth, screenHeight;
        const char* file;
        int fileWidth, fileHeight;
        SIZE loaded;
        POINT probe;       // a pixel of the loaded background ...
        POINT fromPicture;  // ... and the picture's pixel it shows
    } cases[] = {
            {"smaller: stretched once", 320, 240, "bkgnd_TarVen_cs3.bmp", 200, 100, {320, 240}, {160, 120}, {100, 50}},
            {"larger: kept", 640, 480, "bkgnd_TarVen_ppc_wide_cs3.bmp", 800, 600, {800, 600}, {700, 500}, {700, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PainterDevice device(c.screenWidth, c.screenHeight);
        device.picture(c.file, makeBmpFile(c.fileWidth, c.fileHeight));
        reloadBackgroundBitmap(true);
        ASSERT_NE(getBackgroundBitmap(), nullptr);
        EXPECT_EQ(getBackgroundSize().cx, c.loaded.cx);
        EXPECT_EQ(getBackgroundSize().cy, c.loaded.cy);
        Canvas canvas(c.loaded.cx, c.loaded.cy);
        BitBlt(canvas.dc(), 0, 0, c.loaded.cx, c.loaded.cy, CDlgMemDC(canvas.dc(), getBackgroundBitmap()), 0, 0,
               SRCCOPY);
        EXPECT_EQ(canvas.at(c.probe.x, c.probe.y), pictureColor(c.fromPicture.x, c.fromPicture.y));
    }
}

// Whatever goes wrong with the picture, dialogs are erased plain in theme colour 0.
TEST(DlgPainter, BadPicturesGiveThePlainBackground)
{
    const std::string good = makeBmpFile(320, 240);
    struct Case {
        const char* name;
        std::string bytes;  // none: no file
    } cases[] = {
            {"missing", ""},
            {"truncated", good.substr(0, good.size() / 2)},
            {"forged size", uitest::with32(good, 18, 0x1040)},  // far more pixels than the file holds
            {"damaged offset", uitest::with32(good, 10, 0xFFFFFFFFu)},
            {"header only", good.substr(0, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PainterDevice device(320, 240);
        if (!c.bytes.empty())
            device.picture("bkgnd_TarVen_cs3.bmp", c.bytes);
        const size_t reports = uitest::loggedFaultReports();
        reloadBackgroundBitmap(true);
        EXPECT_EQ(getBackgroundBitmap(), nullptr);
        EXPECT_GT(uitest::loggedFaultReports(), reports);
        DlgPainter painter;
        const RECT control {10, 10, 50, 30};
        Dialog dialog(320, 240, control);
        Canvas canvas(320, 240);
        EXPECT_TRUE(painter.eraseBackground(canvas.dc(), dialog.window));
        EXPECT_EQ(canvas.at(0, 0), getThemeColor(0));
        EXPECT_EQ(canvas.at(319, 239), getThemeColor(0));
        // The statics show the same plain colour.
        EXPECT_EQ(brushDifferences(painter, dialog, control, canvas), 0);
    }
}

TEST(DlgPainter, WithoutTheOwnBrandSkinNoFileIsRead)
{
    PainterDevice device(320, 240);
    device.picture("bkgnd_TarVen_cs3.bmp", makeBmpFile(320, 240));
    setOwnBrandSkin(false);
    reloadBackgroundBitmap(true);
    ASSERT_NE(getBackgroundBitmap(), nullptr);
    DlgPainter painter;
    Dialog dialog(320, 240, RECT {0, 0, 10, 10});
    Canvas canvas(320, 240);
    painter.eraseBackground(canvas.dc(), dialog.window);
    EXPECT_EQ(canvas.at(100, 100), 0xCCCCCCu);
}

// A static's brush shows exactly the background the erase drew under it, whether the erase
// copied the picture or stretched it over a larger dialog.
TEST(DlgPainter, ControlBrushesMatchTheBackgroundUnderThem)
{
    struct Case {
        const char* name;
        int screenWidth, screenHeight, fileWidth, fileHeight, dialogWidth, dialogHeight;
        bool stretched;
    } cases[] = {
            {"copied", 640, 480, 800, 600, 640, 480, false},
            {"stretched", 320, 240, 320, 240, 640, 480, true},
    };
    const RECT control {40, 20, 140, 60};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PainterDevice device(c.screenWidth, c.screenHeight);
        device.picture(c.screenWidth == 320 ? "bkgnd_TarVen_cs3.bmp" : "bkgnd_TarVen_ppc_wide_cs3.bmp",
                       makeBmpFile(c.fileWidth, c.fileHeight));
        reloadBackgroundBitmap(true);
        ASSERT_NE(getBackgroundBitmap(), nullptr);
        DlgPainter painter;
        Dialog dialog(c.dialogWidth, c.dialogHeight, control);
        Canvas erased(c.dialogWidth, c.dialogHeight);
        painter.eraseBackground(erased.dc(), dialog.window);
        const int scale = c.stretched ? 2 : 1;
        EXPECT_EQ(erased.at(101, 51), pictureColor(101 / scale, 51 / scale));
        EXPECT_EQ(brushDifferences(painter, dialog, control, erased), 0);
        // Kept per control until a refresh.
        EXPECT_EQ(painter.getControlBrush(dialog.window, dialog.child),
                  painter.getControlBrush(dialog.window, dialog.child));
    }
}

// After a refresh no erase is known: a stretched background cannot be scaled from it, and the
// control gets the solid brush until the next erase.
TEST(DlgPainter, NoBrushIsCutBeforeTheNextEraseOfAStretchedBackground)
{
    PainterDevice device(320, 240);
    device.picture("bkgnd_TarVen_cs3.bmp", makeBmpFile(320, 240));
    reloadBackgroundBitmap(true);
    DlgPainter painter;
    const RECT control {40, 20, 140, 60};
    Dialog dialog(640, 480, control);
    Canvas erased(640, 480);
    painter.eraseBackground(erased.dc(), dialog.window);
    Canvas probe(1, 1);
    const HBRUSH solid = painter.getControlColors(dialog.window, probe.dc(), dialog.child, kCtlColorEdit);
    painter.refresh();
    EXPECT_EQ(painter.getControlBrush(dialog.window, dialog.child), solid);
    painter.eraseBackground(erased.dc(), dialog.window);
    EXPECT_NE(painter.getControlBrush(dialog.window, dialog.child), solid);
    EXPECT_EQ(brushDifferences(painter, dialog, control, erased), 0);
}

TEST(DlgPainter, ControlColorsByTypeAndStyle)
{
    PainterDevice device(320, 240);
    device.picture("bkgnd_TarVen_cs3.bmp", makeBmpFile(320, 240));
    reloadBackgroundBitmap(true);
    DlgPainter painter;
    const COLORREF dimmed = withBrightness(getThemeColor(1), 0.5f);
    struct Case {
        const char* name;
        UINT type;
        DWORD style;
        bool solid;
        int mode;  // 0: left as it was
        COLORREF text;
    } cases[] = {
            {"edit", kCtlColorEdit, 0, true, OPAQUE, getThemeColor(3)},
            {"list box", kCtlColorListBox, 0, true, OPAQUE, getThemeColor(3)},
            {"button", kCtlColorButton, 0, false, 0, getThemeColor(3)},
            {"button 0x200804", kCtlColorButton, 0x200804, true, OPAQUE, getThemeColor(3)},
            {"button 0x800 only", kCtlColorButton, 0x800, false, 0, getThemeColor(3)},
            {"static", kCtlColorStatic, 0, false, TRANSPARENT, getThemeColor(3)},
            {"read-only edit", kCtlColorStatic, 0x800, false, TRANSPARENT, dimmed},
            // Several lines to read: full strength, as an edit's text.
            {"read-only multi-line edit", kCtlColorStatic, 0x804, true, OPAQUE, getThemeColor(3)},
            {"dialog", kCtlColorDialog, 0x800, false, TRANSPARENT, getThemeColor(3)},
    };
    Canvas probe(1, 1);
    const HBRUSH solid = painter.getControlColors(nullptr, probe.dc(), nullptr, kCtlColorEdit);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dialog dialog(320, 240, RECT {10, 10, 60, 30}, c.style);
        Canvas erased(320, 240);
        painter.eraseBackground(erased.dc(), dialog.window);
        const int before = c.mode == OPAQUE ? TRANSPARENT : OPAQUE;
        SetBkMode(probe.dc(), before);
        const HBRUSH brush = painter.getControlColors(dialog.window, probe.dc(), dialog.child, c.type);
        EXPECT_EQ(brush == solid, c.solid);
        EXPECT_EQ(GetBkMode(probe.dc()), c.mode ? c.mode : before);
        EXPECT_EQ(GetTextColor(probe.dc()), c.text);
        EXPECT_EQ(GetBkColor(probe.dc()), getThemeColor(2));
    }
}

// A scheme switch reloads the picture of the new scheme; switching to the current one does not.
TEST(DlgPainter, SchemeSwitchReloadsTheBackground)
{
    PainterDevice device(320, 240);
    device.picture("bkgnd_TarVen_cs3.bmp", makeBmpFile(320, 240));
    device.picture("bkgnd_TarVen_cs2.bmp", makeBmpFile(400, 300));
    reloadBackgroundBitmap(true);
    DlgPainter painter;
    EXPECT_EQ(getBackgroundSize().cx, 320);
    switchColorScheme(3);
    EXPECT_EQ(getBackgroundSize().cx, 320);
    switchColorScheme(2);
    EXPECT_EQ(getBackgroundSize().cx, 400);
    // Unforced, only a new screen type reloads.
    device.picture("bkgnd_TarVen_cs2.bmp", makeBmpFile(500, 300));
    reloadBackgroundBitmap(false);
    EXPECT_EQ(getBackgroundSize().cx, 400);
}

TEST(DlgPainter, MemoryContextsHoldTheirBitmapWhileTheyLive)
{
    uitest::UiDevice device;
    Canvas canvas(4, 4);
    const size_t reports = uitest::loggedFaultReports();
    CDlgMemDC withoutBitmap(canvas.dc(), nullptr);
    EXPECT_FALSE(withoutBitmap.isValid());
    HBITMAP bitmap = CreateCompatibleBitmap(canvas.dc(), 2, 2);
    {
        CDlgMemDC memory(canvas.dc(), bitmap);
        EXPECT_TRUE(memory.isValid());
        EXPECT_EQ(GetCurrentObject(memory, OBJ_BITMAP), bitmap);
    }
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 1);
    DeleteObject(bitmap);
}
