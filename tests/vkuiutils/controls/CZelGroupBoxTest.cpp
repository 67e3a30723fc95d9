/*
 * Checks how a group box shortens its caption and where it draws its frame. GroupBoxFixture builds
 * a dialog with one group box, binds it, gives it a width in pixels and lets it paint; the tests
 * then compare the caption and size it reports, and single pixels of the frame, with values worked
 * out from measured text. The frame's top line runs half the caption's height plus 2 pixels down,
 * with a gap where the caption stands.
 */
#include <memory>

#include "source_vk/vkUiUtils/controls/AutoDeleting.h"
#include "source_vk/vkUiUtils/controls/CZelGroupBox.h"
#include "vkuiutils/ToolkitTestSupport.h"
#include "vkuiutils/controls/ThemedDialogHost.h"

using themedtest::button;
using themedtest::dialogOf;
using themedtest::pixelOf;
using themedtest::ThemedDialogHost;

namespace groupboxtest {

constexpr WCHAR kEllipsis = 0x2026;

int textWidth(HWND control, const std::u16string& text)
{
    return themedtest::textExtent(control, text).cx;
}

}  // namespace groupboxtest

using namespace groupboxtest;

// A group box of the width (in pixels) and caption, bound to the toolkit's group box and painted.
struct GroupBoxFixture {
    GroupBoxFixture(int width, const char16_t* caption)
        : dialog(dialogOf({button(BS_GROUPBOX, 300, caption, 2, 2, 100, 40)})), box(new AutoDeleting<CZelGroupBox>)
    {
        EXPECT_TRUE(box->SubclassDlgItem(300, &dialog));
        // The dialog template measures in dialog units, so the exact pixel width, and the height
        // of 80, are set afterwards.
        box->SetWindowPos(nullptr, 0, 0, width, 80, SWP_NOMOVE | SWP_NOZORDER);
        uitest::pump();
        frame = *box;
        const int cell = textWidth(frame, u"W");
        // Narrow, wide and ellipsis characters must all take one cell, because the tests work out
        // how many characters fit by dividing by the cell width.
        EXPECT_EQ(textWidth(frame, u"WiW\u2026"), 4 * cell);  // the fixed test font
    }
    ThemedDialogHost dialog;
    // Frees itself with its window, so the fixture doesn't delete it.
    CZelGroupBox* box;
    HWND frame = nullptr;
};

TEST(CZelGroupBox, CaptionShortenedWithAnEllipsisToFitBesideTheFrame)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    const std::u16string longCaption = u"A long group caption";
    // A keptCharacters of -2 means that the count depends on the font and is worked out from the
    // width in the loop.
    struct Case {
        const char* name;
        int width;
        std::u16string caption;
        int keptCharacters;  // -1: all, shown whole; else that many and the ellipsis
    } cases[] = {
            {"fits", 400, u"Options", -1},
            {"shortened within 75 pixels", 100, longCaption, -2},
            {"never below two characters", 30, u"ABCDEF", 1},
            {"empty", 100, u"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupBoxFixture f(c.width, c.caption.c_str());
        const int cell = textWidth(f.frame, u"W");
        // Shortened: the longest start of the caption that fits width - 25 with its ellipsis.
        const int kept = c.keptCharacters == -2 ? (c.width - 25) / cell - 1 : c.keptCharacters;
        // At width 30 only 5 pixels remain, yet one letter and the ellipsis stay: "ABCDEF" becomes
        // "A" and the ellipsis.
        const std::u16string shown = kept < 0 ? c.caption : c.caption.substr(0, static_cast<size_t>(kept)) + kEllipsis;
        EXPECT_EQ(std::u16string(f.box->getCaption().GetString()), shown);
        EXPECT_EQ(f.box->getCaptionSize().cx, shown.empty() ? 0 : textWidth(f.frame, shown));
        if (c.keptCharacters == -2) {
            EXPECT_LE(f.box->getCaptionSize().cx, 75);
        }
    }
    // A resize measures the whole caption again.
    GroupBoxFixture f(100, longCaption.c_str());
    // Widening must bring back the characters cut at width 100, so shortening may not lose the
    // full text.
    f.box->SetWindowPos(nullptr, 0, 0, 400, 80, SWP_NOMOVE | SWP_NOZORDER);
    uitest::pump();
    EXPECT_EQ(std::u16string(f.box->getCaption().GetString()), longCaption);
}

TEST(CZelGroupBox, TopLineLeavesAGapForTheCaption)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    switchColorScheme(0);  // the line's colour 3 is white, the background black
    const COLORREF line = getThemeColor(3);
    struct Case {
        const char* name;
        int width;
        const char16_t* caption;
        WPARAM sizeSent;  // WM_SETTEXT with no text and this size, when not 0
        int gapEnd;       // -1: the caption's width + 16
    } cases[] = {
            {"caption", 300, u"Options", 0, -1},
            {"a check box's size", 300, u"", MAKEWPARAM(60, 30), 60 + 16},
            {"a size reaching the right edge", 70, u"", MAKEWPARAM(60, 30), 70 - 1 - 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupBoxFixture f(c.width, c.caption);
        if (c.sizeSent) {
            // With a null text, wParam carries a size: the width in its low word and the height in
            // its high word, here 60 by 30.
            EXPECT_EQ(::SendMessageW(f.frame, WM_SETTEXT, c.sizeSent, 0), 0);
            uitest::pump();
        }
        const SIZE caption = f.box->getCaptionSize();
        // For the size of 60 by 30 the line runs at row 17. The gap ends at 60 + 16 = 76 in the
        // wide box, but in the one 70 wide it is cut off at 65, which leaves a short piece of line
        // before the corner.
        const int y = caption.cy / 2 + 2;
        const int gapEnd = c.gapEnd < 0 ? caption.cx + 16 : c.gapEnd;
        const COLORREF back = pixelOf(f.dialog, 1, 1);
        // If both colours were equal, the samples below could not tell line from background.
        ASSERT_NE(back, line);
        // Besides the ends of the gap, the samples check that nothing is drawn above the top line
        // or inside the frame, and that the bottom line, row 79 of 80, has no gap.
        struct Sample {
            int x, y;
            bool onLine;
        } samples[] = {
                {0, y, true},         {7, y, true},  // the stub left of the caption
                {8, y, false},        {11, y, false},
                {gapEnd, y, false},   {gapEnd + 1, y, true},
                {c.width - 1, y, true}, {c.width - 1, y - 1, false},
                {0, 79, true},        {c.width / 2, 79, true},  {c.width - 1, 79, true},
                {c.width / 2, y + 4, false},
        };
        for (const Sample& s : samples)
            EXPECT_EQ(pixelOf(f.frame, s.x, s.y), s.onLine ? line : back) << s.x << "," << s.y;
    }
}

TEST(CZelGroupBox, WithoutCaptionAPlainFrameHalfATextHeightDown)
{
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    switchColorScheme(0);
    GroupBoxFixture f(100, u"");
    TEXTMETRICW metrics {};
    HDC dc = ::GetDC(f.frame);
    // The height has to be measured in the control's own font, as a fresh DC holds the system
    // default.
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageW(f.frame, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, previous);
    ::ReleaseDC(f.frame, dc);
    // A text height of 16 puts the line at row 10.
    const int top = metrics.tmHeight / 2 + 2;
    const COLORREF line = getThemeColor(3), back = pixelOf(f.dialog, 1, 1);
    // Column 8 is where a caption's gap would begin, so a line there and further on shows that an
    // empty caption leaves none.
    for (int x : {0, 8, 30, 60}) {
        EXPECT_EQ(pixelOf(f.frame, x, top), line) << x;
        EXPECT_EQ(pixelOf(f.frame, x, top - 1), back) << x;
    }
    // Ten rows further down only the left edge is drawn; the inside stays background.
    EXPECT_EQ(pixelOf(f.frame, 0, top + 10), line);
    EXPECT_EQ(pixelOf(f.frame, 30, top + 10), back);
}
