// The toolkit's shared drawing: dimmed bitmaps, outlined text, the pattern fill, and the themed
// tree view's colours and border.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/DeathTestStyle.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/ZelTreeCtrl.h"
#include "vkuiutils/TestCanvas.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

using uitest::Canvas;

constexpr COLORREF kPaper = RGB(250, 240, 230);
constexpr COLORREF kText = RGB(0, 0, 200);
constexpr COLORREF kOutline = RGB(255, 255, 0);

// The pixels of the canvas that are not paper.
std::vector<POINT> inked(const Canvas& canvas, int width, int height)
{
    std::vector<POINT> points;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (canvas.at(x, y) != kPaper)
                points.push_back(POINT {x, y});
    return points;
}

}  // namespace

TEST(ThemeDrawing, DimmedBitmapsAreDrawnAtHalfOpacity)
{
    uitest::UiDevice device;
    Canvas white(2, 2, RGB(255, 255, 255));
    HBITMAP black = CreateBitmap(2, 2, 1, 32, std::vector<DWORD>(4, 0xFF000000u).data());
    Canvas plain(2, 2, RGB(255, 255, 255)), dimmed(2, 2, RGB(255, 255, 255));
    EXPECT_TRUE(drawBitmap(plain.dc(), 0, 0, -1, -1, black, false));
    EXPECT_TRUE(drawBitmap(dimmed.dc(), 0, 0, -1, -1, black, true));
    EXPECT_EQ(plain.at(1, 1), RGB(0, 0, 0));
    EXPECT_NEAR(GetRValue(dimmed.at(1, 1)), 255 - 127, 1);
    DeleteObject(black);
}

// The text in its colour exactly where plain text would be, ringed by the outline colour at the
// four diagonal offsets, on a transparent background.
TEST(ThemeDrawing, OutlinedTextRingsTheTextWithTheOutlineColour)
{
    uitest::UiDevice device;
    constexpr int kWidth = 80, kHeight = 30;
    const RECT box {10, 5, 70, 25};
    struct Case {
        const char* name;
        bool inRectangle;
        const RECT* rect;
    } cases[] = {{"at a point", false, nullptr}, {"in a rectangle", true, &box}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas plain(kWidth, kHeight, kPaper), outlined(kWidth, kHeight, kPaper);
        SetBkMode(plain.dc(), TRANSPARENT);
        SetTextColor(plain.dc(), kText);
        RECT place = box;
        if (c.inRectangle)
            DrawTextW(plain.dc(), u"Hi", -1, &place, DT_CENTER | DT_SINGLELINE);
        else
            TextOutW(plain.dc(), 20, 8, u"Hi", 2);
        SetBkMode(outlined.dc(), OPAQUE);
        drawOutlinedText(outlined.dc(), 20, 8, u"Hi", c.inRectangle ? -1 : 2, c.rect, kText, kOutline, c.inRectangle,
                         DT_CENTER | DT_SINGLELINE);
        EXPECT_EQ(GetBkMode(outlined.dc()), OPAQUE);  // the context's mode comes back
        // Text is smoothed: only the pixels the plain text covers fully are compared.
        std::vector<POINT> ink;
        for (const POINT& p : inked(plain, kWidth, kHeight))
            if (plain.at(p.x, p.y) == kText)
                ink.push_back(p);
        ASSERT_FALSE(ink.empty());
        int outline = 0;
        for (const POINT& p : ink) {
            EXPECT_EQ(outlined.at(p.x, p.y), kText) << p.x << "," << p.y;
            for (const POINT d : {POINT {-1, -1}, POINT {1, -1}, POINT {-1, 1}, POINT {1, 1}}) {
                const COLORREF was = plain.at(p.x + d.x, p.y + d.y);
                if (was == kPaper) {
                    EXPECT_EQ(outlined.at(p.x + d.x, p.y + d.y), kOutline);
                    ++outline;
                }
            }
        }
        EXPECT_GT(outline, 0);
    }
}

TEST(ThemeDrawing, OutlinedTextAtAPointIsClippedToTheRectangle)
{
    uitest::UiDevice device;
    Canvas canvas(80, 30, kPaper);
    const RECT clip {0, 0, 24, 30};
    drawOutlinedText(canvas.dc(), 20, 8, u"Hello", 5, &clip, kText, kOutline, false, 0);
    const std::vector<POINT> ink = inked(canvas, 80, 30);
    ASSERT_FALSE(ink.empty());
    for (const POINT& p : ink)
        EXPECT_LT(p.x, 24);
}

// The pattern tiles from the rectangle's top-left corner, leaves out its key colour, stays in
// the rectangle and leaves the caller's clipping as it was.
TEST(ThemeDrawing, PatternFillTilesInsideTheRectangle)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    CBitmap pattern;
    ASSERT_TRUE(loadResourceBitmap(pattern, 13808));
    BITMAP info {};
    pattern.GetObject(sizeof(info), &info);
    Canvas tile(info.bmWidth, info.bmHeight, kPaper);
    drawBitmapTransparent(tile.dc(), 0, 0, -1, -1, static_cast<HBITMAP>(pattern.GetSafeHandle()), 100);

    Canvas canvas(40, 30, kPaper);
    IntersectClipRect(canvas.dc(), 0, 0, 35, 30);  // the caller's own clipping
    const RECT area {3, 5, 30, 22};
    ASSERT_TRUE(fillWithPattern(canvas.dc(), area, 100));
    bool keyLeftOut = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inside = x >= area.left && x < area.right && y >= area.top && y < area.bottom;
            const COLORREF expected =
                    inside ? tile.at((x - area.left) % info.bmWidth, (y - area.top) % info.bmHeight) : kPaper;
            ASSERT_EQ(canvas.at(x, y), expected) << x << "," << y;
            keyLeftOut = keyLeftOut || (inside && expected == kPaper);
        }
    EXPECT_TRUE(keyLeftOut);
    // Still clipped as before.
    canvas.paint(kText);
    EXPECT_EQ(canvas.at(34, 0), kText);
    EXPECT_EQ(canvas.at(36, 0), kPaper);
}

// The pattern is kept once loaded: a module without it is tried in a fresh process.
TEST(ThemeDrawing, PatternFillWithoutThePictureDrawsNothing)
{
    ScopedDeathTestStyle style("threadsafe");
    EXPECT_EXIT(
            {
                uitest::UiDevice device;
                platform::ui::setCurrentResourceModule(nullptr);
                Canvas canvas(10, 10, kPaper);
                const bool filled = fillWithPattern(canvas.dc(), RECT {0, 0, 10, 10}, 100);
                std::exit(!filled && canvas.at(5, 5) == kPaper ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}

namespace {

// A parent that reflects its tree's notifications back to it, with "Top" and "Other".
struct ThemedTree {
    ThemedTree()
    {
        parent.CreateEx(0, u"Static", u"parent", WS_POPUP | WS_VISIBLE, RECT {0, 0, 300, 300}, nullptr, 0);
        // Lines at the root keep the labels clear of the border.
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_LINESATROOT, RECT {10, 10, 210, 210}, &parent, 11);
        top = tree.InsertItem(u"Top");
        other = tree.InsertItem(u"Other");
        tree.SetFocus();
        tree.SelectItem(top);
        uitest::pump();
    }
    ~ThemedTree() { parent.DestroyWindow(); }
    // A screen point inside the item's label, just right of its left edge and of the tree's
    // two-pixel border.
    POINT labelEdge(HTREEITEM item) const
    {
        RECT label {};
        tree.GetItemRect(item, &label, TRUE);
        POINT p {std::max<LONG>(label.left + 1, 2), (label.top + label.bottom) / 2};
        ClientToScreen(tree, &p);
        return p;
    }
    // Whether any pixel of the item's label has the colour.
    // The colour of a pixel of the tree's window, from its top-left corner.
    COLORREF at(int x, int y) const
    {
        RECT r {};
        tree.GetWindowRect(&r);
        return platform::ui::screenPixel(r.left + x, r.top + y);
    }
    bool labelHas(HTREEITEM item, COLORREF color) const
    {
        RECT label {};
        tree.GetItemRect(item, &label, TRUE);
        for (int y = label.top; y < label.bottom; ++y)
            for (int x = label.left; x < label.right; ++x) {
                POINT p {x, y};
                ClientToScreen(tree, &p);
                if (platform::ui::screenPixel(p.x, p.y) == color)
                    return true;
            }
        return false;
    }

    CWnd parent;
    CZelTreeCtrl tree;
    HTREEITEM top = nullptr;
    HTREEITEM other = nullptr;
};

}  // namespace

TEST(ZelTreeCtrl, ItemsInTheThemeColours)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    ThemedTree t;
    struct Case {
        const char* name;
        bool enabled;
        COLORREF selectedText, selectedBack, otherText, otherBack;
    } cases[] = {
            {"enabled", true, getThemeColor(12), getThemeColor(11), getThemeColor(3), getThemeColor(2)},
            {"disabled", false, getThemeColor(30), getThemeColor(0), getThemeColor(30), getThemeColor(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t.tree.EnableWindow(c.enabled);
        t.tree.Invalidate();
        uitest::pump();
        const POINT top = t.labelEdge(t.top), other = t.labelEdge(t.other);
        EXPECT_EQ(platform::ui::screenPixel(top.x, top.y), c.selectedBack);
        EXPECT_EQ(platform::ui::screenPixel(other.x, other.y), c.otherBack);
        EXPECT_TRUE(t.labelHas(t.top, c.selectedText));
        EXPECT_TRUE(t.labelHas(t.other, c.otherText));
        // The platform paints the items, then the sunken border goes round the window's edge
        // (200 x 200): outer left and top 29, right and bottom 27; inner 28 and 26.
        const struct {
            int x, y, color;
        } border[] = {{0, 100, 29},  {100, 0, 29},  {198, 0, 29},   {199, 0, 27},   {199, 100, 27}, {100, 199, 27},
                      {0, 199, 29},  {1, 100, 28},  {100, 1, 28},   {198, 100, 26}, {100, 198, 26}, {1, 198, 28}};
        for (const auto& b : border)
            EXPECT_EQ(t.at(b.x, b.y), getThemeColor(b.color)) << b.x << "," << b.y;
        // A disabled tree erases itself in the background colour; an enabled one leaves it to the
        // platform.
        Canvas erased(200, 200, kPaper);
        EXPECT_EQ(t.tree.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(erased.dc())), 1);
        EXPECT_EQ(erased.at(100, 180), c.enabled ? kPaper : getThemeColor(0));
        // The sunken border over what the platform painted.
        POINT corner {0, 0};
        ClientToScreen(t.tree, &corner);
        EXPECT_EQ(platform::ui::screenPixel(corner.x, corner.y), getThemeColor(29));
        EXPECT_EQ(platform::ui::screenPixel(corner.x + 1, corner.y + 1), getThemeColor(28));
    }
}
