// Line breaking and ellipses of DrawText, measured in the fixed test font (5 pixels a character).
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/ui/internal/TextLayout.h"
#include "platform_ui/UiTestSupport.h"

using namespace platform::ui;

namespace {

std::shared_ptr<FontFace> testFace()
{
    LOGFONTW lf {};
    lf.lfHeight = 10;
    lf.lfWidth = 5;
    // The length leaves out the terminator, so one more character is copied to end the face name.
    std::memcpy(lf.lfFaceName, kTestFontFace, (std::char_traits<char16_t>::length(kTestFontFace) + 1) * sizeof(WCHAR));
    return fontFaceFor(lf);
}

}  // namespace

TEST(TextLayout, EllipsesShortenLinesAsTheFormatAsks)
{
    uitest::UiDevice device;
    const auto face = testFace();
    ASSERT_NE(face, nullptr);
    // Three characters at 5 pixels make 15. The widths in the table rest on this figure, so a
    // substituted font has to stop the test here.
    ASSERT_EQ(face->width(u"abc"), 15);
    // Divide a width by 5 to get the characters that fit. At 30 there is room for six, hence
    // "abc..."; at 100 for twenty, which "\Storag...\setup.exe" fills exactly as 7 + 3 + 10. At 40
    // the path without a backslash keeps five characters beside the dots, two in front and three
    // behind.
    struct Case {
        const char* name;
        const char16_t* text;
        UINT format;
        int width;
        std::vector<std::u16string> expected;
    } cases[] = {
            {"end: fits", u"abc", DT_SINGLELINE | DT_END_ELLIPSIS, 30, {u"abc"}},
            {"end: cut", u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 30, {u"abc..."}},
            {"end: only dots fit", u"abcdefghij", DT_SINGLELINE | DT_END_ELLIPSIS, 10, {u".."}},
            {"end: each hard line", u"abcdefgh\nxy", DT_END_ELLIPSIS, 30, {u"abc...", u"xy"}},
            {"word: whole words", u"alpha beta gamma", DT_SINGLELINE | DT_WORD_ELLIPSIS, 60, {u"alpha..."}},
            {"word: two words", u"alpha beta gamma", DT_SINGLELINE | DT_WORD_ELLIPSIS, 70, {u"alpha beta..."}},
            {"word: first word too long", u"installation files", DT_SINGLELINE | DT_WORD_ELLIPSIS, 40, {u"insta..."}},
            {"path: folders give way",
             u"\\Storage Card\\Program Files\\setup.exe",
             DT_SINGLELINE | DT_PATH_ELLIPSIS,
             100,
             {u"\\Storag...\\setup.exe"}},
            {"path: the name's end stays",
             u"\\Storage Card\\setup.exe",
             DT_SINGLELINE | DT_PATH_ELLIPSIS,
             60,
             {u"...setup.exe"}},
            {"path: fits", u"\\Temp\\a.txt", DT_SINGLELINE | DT_PATH_ELLIPSIS, 100, {u"\\Temp\\a.txt"}},
            {"path: no backslash keeps both ends", u"abcdefghij", DT_SINGLELINE | DT_PATH_ELLIPSIS, 40, {u"ab...hij"}},
            {"wrapped: a long word is broken",
             u"a verylongword b",
             DT_WORDBREAK,
             30,
             {u"a", u"verylo", u"ngword", u"b"}},
            {"wrapped word ellipsis: a long word is shortened",
             u"a verylongword b",
             DT_WORDBREAK | DT_WORD_ELLIPSIS,
             30,
             {u"a", u"ver...", u"b"}},
            {"wrapped end ellipsis: clipped inside the text",
             u"a verylongword b",
             DT_WORDBREAK | DT_END_ELLIPSIS,
             30,
             {u"a", u"verylongword", u"b"}},
            {"wrapped end ellipsis: at the end",
             u"aa bb verylongword",
             DT_WORDBREAK | DT_END_ELLIPSIS,
             30,
             {u"aa bb", u"ver..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::u16string> lines = layoutTextLines(*face, c.text, c.width, c.format);
        // Joins the lines as "[a][ver...][b]", so a failure shows where each line was broken.
        std::string shown;
        for (const auto& line : lines)
            shown += "[" + platform::utf16ToUtf8Lossy(line) + "]";
        EXPECT_EQ(lines, c.expected) << shown;
        for (const auto& line : lines) {
            // Two dots are enough to mark a shortened line, since a width of 10 leaves room for
            // ".." alone. Lines without dots are exempt from the width check: a word clipped
            // inside wrapped text stays whole, as "verylongword" does with 60 pixels in a width of
            // 30.
            if (line.find(u"..") != std::u16string::npos) {
                EXPECT_LE(face->width(line), c.width) << platform::utf16ToUtf8Lossy(line);
            }
        }
    }
}
