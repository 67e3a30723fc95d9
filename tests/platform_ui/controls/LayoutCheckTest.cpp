// The galleries' layout check on a host of plain statics: each fault kind is named for the control
// that has it, and a control that reads whole is named for nothing.
#include "platform_ui/controls/ControlTestSupport.h"
#include "tools/gallery/layout/LayoutCheck.h"

using namespace uitest;

namespace {

// The kinds of the faults named for the control, in the order found, space-separated.
std::string kindsOf(const layout::Faults& faults, int id)
{
    std::string kinds;
    const std::string prefix = "picture " + std::to_string(id) + " ";
    for (const std::string& fault : faults) {
        if (fault.compare(0, prefix.size(), prefix) != 0)
            continue;
        const size_t end = fault.find(':', prefix.size());
        kinds += (kinds.empty() ? "" : " ") + fault.substr(prefix.size(), end - prefix.size());
    }
    return kinds;
}

}  // namespace

TEST(LayoutCheck, NamesTheTextThatDoesNotFitOrLeavesItsParent)
{
    struct Case {
        const char* name;
        DWORD style;
        RECT rect;
        const char16_t* text;
        const char* kinds;
    } cases[] = {
            {"whole", SS_LEFT, {10, 10, 200, 40}, u"Short", ""},
            {"wrapped past its bottom", SS_LEFT, {10, 10, 60, 26}, u"several words that wrap", "cut"},
            {"one line past its right", SS_LEFTNOWORDWRAP, {10, 10, 40, 30}, u"a long line", "cut"},
            {"shortened by its ellipsis", SS_LEFT | SS_ENDELLIPSIS, {10, 10, 40, 30}, u"a long line", "cut"},
            {"centred wider than itself", SS_CENTER, {10, 10, 40, 30}, u"Unbreakable", "cut"},
            {"past the host and the screen", SS_LEFT, {460, 10, 520, 40}, u"x", "off-screen outside-parent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND host = makeHost();
        makeControl(host, u"Static", c.style, 50, c.text, c.rect);
        pump();
        EXPECT_EQ(kindsOf(layout::checkWindow(host, "picture"), 50), c.kinds);
        DestroyWindow(host);
    }
}

TEST(LayoutCheck, NamesOverlappingTextsButNotNeighboursSharingAnEdge)
{
    UiDevice device;
    HWND host = makeHost();
    makeControl(host, u"Static", SS_LEFT, 50, u"First", RECT {10, 10, 100, 40});
    makeControl(host, u"Static", SS_LEFT, 51, u"Second", RECT {10, 35, 100, 65});   // 5 rows over the first
    makeControl(host, u"Static", SS_LEFT, 52, u"Third", RECT {10, 64, 100, 94});    // shares the second's last row
    makeControl(host, u"Static", SS_LEFT, 53, u"", RECT {10, 10, 100, 94});         // shows no text
    pump();
    const layout::Faults faults = layout::checkWindow(host, "picture");
    EXPECT_EQ(kindsOf(faults, 50), "overlap");
    EXPECT_EQ(kindsOf(faults, 51), "");
    EXPECT_EQ(kindsOf(faults, 52), "");
    EXPECT_EQ(kindsOf(faults, 53), "");
    DestroyWindow(host);
}

// The host answers an enabled static yellow text on the brush it is given; a disabled static
// writes in the grey of disabled text.
TEST(LayoutCheck, NamesFaintTextOfEnabledControlsOnly)
{
    struct Case {
        const char* name;
        COLORREF brush;
        bool enabled;
        const char* kinds;
    } cases[] = {
            {"yellow on black", RGB(0, 0, 0), true, ""},
            {"yellow on white", RGB(255, 255, 255), true, "contrast"},
            {"disabled, on the grey of its text", GetSysColor(COLOR_GRAYTEXT), false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiDevice device;
        HWND host = makeHost();
        HostLog::instance().staticBrush = CreateSolidBrush(c.brush);
        HWND text = makeControl(host, u"Static", SS_LEFT, 50, u"Label", RECT {10, 10, 200, 40});
        EnableWindow(text, c.enabled);
        pump();
        EXPECT_EQ(kindsOf(layout::checkWindow(host, "picture"), 50), c.kinds);
        DestroyWindow(host);
        DeleteObject(HostLog::instance().staticBrush);
    }
}

TEST(LayoutCheck, ContrastRatiosRunFromOneToTwentyOne)
{
    EXPECT_DOUBLE_EQ(layout::contrastRatio(RGB(0, 0, 0), RGB(255, 255, 255)), 21.0);
    EXPECT_DOUBLE_EQ(layout::contrastRatio(RGB(0x80, 0x80, 0x80), RGB(0x80, 0x80, 0x80)), 1.0);
    EXPECT_NEAR(layout::contrastRatio(RGB(255, 255, 255), RGB(0xDF, 0x92, 0x0A)), 2.54, 0.01);
}
