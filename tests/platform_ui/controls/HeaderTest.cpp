/*
 * Checks the header control through CHeaderCtrl: its items, hit tests, divider dragging, clicks,
 * custom drawing and images. The tests own a parent window whose procedure writes the header's
 * notifications as short strings into the global headerParent and answers them with values stored
 * there. makeParent() resets that global, and fill() adds three columns and clears what this
 * caused, so a test sets its answers after both calls. It then acts on the header and compares the
 * recorded strings, the widths or the pixels on the screen.
 */
#include "platform/ui/mfc/CHeaderCtrl.h"
#include "platform_ui/controls/ControlTestSupport.h"

using namespace uitest;

namespace {

// What the parent of a header heard and how it answers.
struct HeaderParent {
    std::vector<std::string> events;  // "begin 0", "track 0 120", "end 0 140", "changing 0", "changed 0", "click 1"
    std::vector<std::string> draws;   // "STAGE ITEM"
    // Sent back for HDN_BEGINTRACKW; nonzero refuses the drag before it starts.
    LRESULT beginTrack = 0;
    // Sent back for HDN_ITEMCHANGINGW; nonzero keeps the item as it was, so no "changed" follows.
    LRESULT changing = 0;
    LRESULT prePaint = CDRF_DODEFAULT;
    LRESULT itemPrePaint = CDRF_DODEFAULT;
    COLORREF itemBackground = CLR_INVALID;  // set into the DC at item pre-paint
};
// Global because the window procedure has no other way to reach the running test's expectations
// and answers.
HeaderParent headerParent;

LRESULT headerParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_NOTIFY)
        return hostProc(window, message, wParam, lParam);
    // WM_NOTIFY structures begin with an NMHDR, so the code read through it decides which larger
    // structure lParam points to.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == NM_CUSTOMDRAW) {
        auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(lParam);
        // The stage is written in decimal: 1 and 2 are before and after painting the whole
        // control, 65537 and 65538 (0x10001 and 0x10002) the same for one item.
        headerParent.draws.push_back(std::to_string(draw->dwDrawStage) + " " + std::to_string(draw->dwItemSpec));
        if (draw->dwDrawStage == CDDS_PREPAINT)
            return headerParent.prePaint;
        if (draw->dwDrawStage == CDDS_ITEMPREPAINT) {
            if (headerParent.itemBackground != CLR_INVALID)
                SetBkColor(draw->hdc, headerParent.itemBackground);
            return headerParent.itemPrePaint;
        }
        return 0;
    }
    const auto* note = reinterpret_cast<const NMHEADERW*>(lParam);
    const std::string item = std::to_string(note->iItem);
    // pitem may be null, and then the entry has no width. With one, a drag of item 0 to 120 reads
    // "track 0 120".
    const std::string width = note->pitem ? " " + std::to_string(note->pitem->cxy) : "";
    switch (header->code) {
    case HDN_BEGINTRACKW:
        headerParent.events.push_back("begin " + item);
        return headerParent.beginTrack;
    case HDN_TRACKW:
        headerParent.events.push_back("track " + item + width);
        return 0;
    case HDN_ENDTRACKW:
        headerParent.events.push_back("end " + item + width);
        return 0;
    case HDN_ITEMCHANGINGW:
        headerParent.events.push_back("changing " + item);
        return headerParent.changing;
    case HDN_ITEMCHANGEDW:
        headerParent.events.push_back("changed " + item);
        return 0;
    case HDN_ITEMCLICKW:
        headerParent.events.push_back("click " + item);
        return 0;
    case HDN_DIVIDERDBLCLICKW:
        headerParent.events.push_back("divider " + item);
        return 0;
    case HDN_ITEMDBLCLICKW:
        headerParent.events.push_back("double " + item);
        return 0;
    default:
        return 0;
    }
}

HWND makeParent()
{
    makeHost();  // registers the host class and clears its log
    // A class name can be registered once per process, so the static runs this on the first call
    // and later calls reuse the result.
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = headerParentProc;
        wc.lpszClassName = u"KxHeaderParent";
        return RegisterClassW(&wc) != 0;
    }();
    EXPECT_TRUE(registered);
    // Clears the events and the answers that the previous case left behind.
    headerParent = HeaderParent {};
    HWND window = CreateWindowExW(0, u"KxHeaderParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                                  nullptr, nullptr);
    SetForegroundWindow(window);
    pump();
    return window;
}

// A header at (0, 0) of its parent with items "Name" (100), "Size" (60, right-aligned), "Type" (80).
void fill(CHeaderCtrl& header, HWND owner, DWORD style)
{
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE | style, RECT {0, 0, 300, 24}, CWnd::FromHandle(owner), 7));
    struct Column {
        const char16_t* text;
        int width;
        int format;
    } columns[] = {{u"Name", 100, HDF_LEFT}, {u"Size", 60, HDF_RIGHT}, {u"Type", 80, HDF_CENTER}};
    for (int i = 0; i < 3; ++i) {
        HDITEMW item {};
        item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
        item.pszText = const_cast<LPWSTR>(columns[i].text);
        item.cxy = columns[i].width;
        item.fmt = columns[i].format | HDF_STRING;
        // Gives the items the values 10, 11 and 12, so that a test can tell them from the indexes.
        item.lParam = 10 + i;
        // 99 is past the end, so the item is appended and its real index, 0 to 2, comes back.
        EXPECT_EQ(header.InsertItem(99, &item), i);
    }
    // Painting sends custom draw notifications, so it has to finish before the two lists are
    // cleared.
    pump();
    headerParent.events.clear();
    headerParent.draws.clear();
}

int widthOf(const CHeaderCtrl& header, int index)
{
    HDITEMW item {};
    item.mask = HDI_WIDTH;
    header.GetItem(index, &item);
    return item.cxy;
}

}  // namespace

TEST(Headers, ItemsKeepTheirFieldsPlacesAndHits)
{
    UiDevice device;
    HWND owner = makeParent();
    CHeaderCtrl header;
    fill(header, owner, 0);
    EXPECT_EQ(header.GetItemCount(), 3);

    WCHAR text[3] {};
    HDITEMW item {};
    item.mask = HDI_TEXT | HDI_FORMAT | HDI_LPARAM | HDI_IMAGE;
    item.pszText = text;
    // Room for two characters and the terminator, so "Size" comes back as "Si".
    item.cchTextMax = 3;  // cut to fit, always terminated
    ASSERT_TRUE(header.GetItem(1, &item));
    EXPECT_EQ(std::u16string(text), u"Si");
    EXPECT_EQ(item.fmt, HDF_RIGHT | HDF_STRING);
    EXPECT_EQ(item.lParam, 11);
    // fill() didn't give an image, which reads back as -1.
    EXPECT_EQ(item.iImage, -1);

    RECT rect {};
    ASSERT_TRUE(header.GetItemRect(2, &rect));
    // The widths before it add up to 100 + 60 = 160, and its own 80 take it to 240. There is no
    // item 3, so the next call fails.
    EXPECT_EQ(rect.left, 160);
    EXPECT_EQ(rect.right, 240);
    EXPECT_FALSE(header.GetItemRect(3, &rect));

    struct Hit {
        int x;
        int item;
        UINT flags;
    } hits[] = {{50, 0, HHT_ONHEADER},
                {98, 0, HHT_ONDIVIDER},
                {103, 0, HHT_ONDIVIDER},
                {110, 1, HHT_ONHEADER},
                {250, -1, HHT_TORIGHT}};
    for (const Hit& h : hits) {
        SCOPED_TRACE(h.x);
        HDHITTESTINFO info {POINT {h.x, 10}, 0, 0};
        EXPECT_EQ(header.HitTest(&info), h.item);
        EXPECT_EQ(info.flags, h.flags);
    }

    // A column dragged to no width can still be pulled open by its own divider.
    item.mask = HDI_WIDTH;
    item.cxy = 0;
    ASSERT_TRUE(header.SetItem(1, &item));
    EXPECT_EQ(headerParent.events, (std::vector<std::string> {"changing 1", "changed 1"}));
    HDHITTESTINFO info {POINT {100, 10}, 0, 0};
    // With item 1 at width 0, its divider and that of item 0 are both at 100. The hit must go to
    // item 1, or it couldn't be widened again.
    EXPECT_EQ(header.HitTest(&info), 1);

    EXPECT_TRUE(header.DeleteItem(0));
    EXPECT_FALSE(header.DeleteItem(5));
    EXPECT_EQ(header.GetItemCount(), 2);

    RECT area {0, 0, 200, 300};
    WINDOWPOS place {};
    HDLAYOUT layout {&area, &place};
    ASSERT_TRUE(header.Layout(&layout));
    EXPECT_GT(place.cy, 0);
    // Layout() takes the header's height off the top of the area, which began at 0, so the new top
    // equals that height.
    EXPECT_EQ(area.top, place.cy);
}

TEST(Headers, TrackingADividerAsksAndTellsTheParent)
{
    struct Case {
        const char* name;
        DWORD style;
        LRESULT beginTrack;
        LRESULT changing;
        int widthAfter;
        std::vector<std::string> events;
    } cases[] = {
            {"plain", 0, 0, 0, 140, {"begin 0", "track 0 120", "track 0 140", "end 0 140", "changing 0", "changed 0"}},
            {"refused at the start", 0, 1, 0, 100, {"begin 0"}},
            {"refused change", 0, 0, 1, 100, {"begin 0", "track 0 120", "track 0 140", "end 0 140", "changing 0"}},
            {"full drag",
             HDS_FULLDRAG,
             0,
             0,
             140,
             {"begin 0", "track 0 120", "changing 0", "changed 0", "track 0 140", "changing 0", "changed 0",
              "end 0 140", "changing 0", "changed 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND owner = makeParent();
        CHeaderCtrl header;
        fill(header, owner, c.style);
        // Has to follow makeParent(), which resets the answers.
        headerParent.beginTrack = c.beginTrack;
        headerParent.changing = c.changing;
        // The one pixel offset of the grab is kept: releasing at 141 gives a width of 140, not
        // 141.
        dragTo(at(header, 101, 10), at(header, 141, 10));  // grabbed one pixel right of the divider
        EXPECT_EQ(headerParent.events, c.events);
        EXPECT_EQ(widthOf(header, 0), c.widthAfter);
        // Dragging moves the neighbour along but must not change its width.
        EXPECT_EQ(widthOf(header, 1), 60);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST(Headers, ButtonItemsClickOnReleaseInsideAndDividersDoubleClick)
{
    struct Case {
        const char* name;
        DWORD style;
        int fromX;
        int toX;
        std::vector<std::string> events;
    } cases[] = {
            {"tap", HDS_BUTTONS, 130, 130, {"click 1"}},
            {"released on another item", HDS_BUTTONS, 130, 200, {}},
            {"not buttons", 0, 130, 130, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND owner = makeParent();
        CHeaderCtrl header;
        fill(header, owner, c.style);
        dragTo(at(header, c.fromX, 10), at(header, c.toX, 10));
        EXPECT_EQ(headerParent.events, c.events);
    }
    UiDevice device;
    HWND owner = makeParent();
    CHeaderCtrl header;
    fill(header, owner, 0);
    // 160 is the right divider of item 1 and 20 lies inside item 0. Double clicks are reported
    // without HDS_BUTTONS as well.
    header.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(160, 10));
    header.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 10));
    EXPECT_EQ(headerParent.events, (std::vector<std::string> {"divider 1", "double 0"}));
}

TEST(Headers, CustomDrawAnswersChangeOrSkipTheDefault)
{
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    const COLORREF chosen = RGB(10, 120, 200);
    struct Case {
        const char* name;
        LRESULT prePaint;
        LRESULT itemPrePaint;
        std::vector<std::string> draws;
        COLORREF inside;  // a pixel inside the first item, away from its text
    } cases[] = {
            {"default", CDRF_DODEFAULT, 0, {"1 0"}, face},
            {"item colours", CDRF_NOTIFYITEMDRAW, CDRF_NEWFONT, {"1 0", "65537 0", "65537 1", "65537 2"}, chosen},
            {"item post-paint",
             CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT,
             CDRF_NOTIFYPOSTPAINT,
             {"1 0", "65537 0", "65538 0", "65537 1", "65538 1", "65537 2", "65538 2", "2 0"},
             chosen},
            {"items skipped", CDRF_NOTIFYITEMDRAW, CDRF_SKIPDEFAULT, {"1 0", "65537 0", "65537 1", "65537 2"}, face},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND owner = makeParent();
        CHeaderCtrl header;
        fill(header, owner, 0);
        headerParent.prePaint = c.prePaint;
        headerParent.itemPrePaint = c.itemPrePaint;
        headerParent.itemBackground = chosen;
        // fill() has already painted once and cleared the lists, so a new paint has to be forced
        // for the answers to take effect.
        header.Invalidate();
        pump();
        EXPECT_EQ(headerParent.draws, c.draws);
        // Item 0 spans 0 to 100 with its text on the left, so x = 80 shows background alone.
        const POINT p = at(header, 80, 12);
        EXPECT_EQ(platform::ui::screenPixel(p.x, p.y), c.inside);
    }
}

TEST(Headers, ImagesAndTextsTakeTheirSideOfTheItem)
{
    UiDevice device;
    HWND owner = makeParent();
    CHeaderCtrl header;
    fill(header, owner, 0);
    CImageList images;
    ASSERT_TRUE(images.Create(8, 8, ILC_COLOR24, 1, 1));
    HDC screen = GetDC(nullptr);
    HBITMAP red = CreateCompatibleBitmap(screen, 8, 8);
    HDC memory = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(memory, red);
    RECT all {0, 0, 8, 8};
    HBRUSH brush = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(memory, &all, brush);
    // The bitmap must leave the memory DC before the image list can use it and before the DC is
    // deleted.
    SelectObject(memory, old);
    DeleteObject(brush);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    CBitmap bitmap;
    // The CBitmap now owns the handle, so the test doesn't delete it itself.
    bitmap.Attach(red);
    ASSERT_EQ(images.Add(&bitmap, nullptr), 0);
    header.SetImageList(&images);
    EXPECT_EQ(header.GetImageList(), images.GetSafeHandle());

    struct Case {
        const char* name;
        int format;
        // In an item from 0 to 100, an 8 pixel image covers x = 8 when it sits on the left and x =
        // 90 when it sits on the right.
        int redAt;  // x inside the first item where the image shows
    } cases[] = {{"image left", HDF_IMAGE | HDF_STRING, 8}, {"image right", HDF_IMAGE | HDF_BITMAP_ON_RIGHT, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDITEMW item {};
        item.mask = HDI_FORMAT | HDI_IMAGE;
        item.fmt = c.format;
        item.iImage = 0;
        ASSERT_TRUE(header.SetItem(0, &item));
        pump();
        const POINT p = at(header, c.redAt, 12);
        EXPECT_EQ(platform::ui::screenPixel(p.x, p.y), RGB(255, 0, 0));
    }
}
