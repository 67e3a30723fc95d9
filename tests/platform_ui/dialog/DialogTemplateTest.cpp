/*
 * Checks that a dialog description survives being written to template bytes and parsed back, in
 * both the classic and the extended format, and that damaged bytes are refused. One richly filled
 * description feeds both checks: the first compares the parsed result with it, the second cuts or
 * alters its bytes before parsing. A separate test checks how dialog units turn into pixels on
 * different screen sizes.
 */
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;
using platform::ui::DialogDescription;
using platform::ui::parseDialogTemplate;
using platform::ui::writeDialogTemplate;

namespace {

// Help ids, weight, italic and charset are filled just for the extended format; the classic one
// has no room for them, so the round trip would lose them and the comparison would fail.
DialogDescription richDialog(bool extended)
{
    DialogDescription d = okCancelDialog(u"Settings", DS_SETFONT | DS_CENTER);
    d.extended = extended;
    d.helpId = extended ? 77 : 0;
    d.exStyle = WS_EX_CONTROLPARENT;
    // A negative position shows whether the sign survives the 16-bit field.
    d.x = -3;
    d.y = 5;
    d.pointSize = 8;
    d.typeface = u"Tahoma";
    if (extended) {
        d.weight = FW_BOLD;
        d.italic = 1;
        d.charset = 1;
    }
    d.menu.ordinal = 300;
    d.windowClass.name = u"KxPanel";
    d.items[0].title = platform::ui::NameOrOrdinal {u"", 13650};  // a bitmap by id
    d.items[1].creationData = {1, 2, 3};
    d.items[2].windowClass = platform::ui::NameOrOrdinal {u"SysListView32", 0};
    if (extended) {
        d.items[1].helpId = 9;
        // 70000 does not fit in 16 bits; the extended format stores item ids in 32, the classic
        // one in 16.
        d.items[2].id = 70000;
    }
    return d;
}

}  // namespace

TEST(DialogTemplate, WrittenBytesParseBackToTheDescription)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        const DialogDescription d = richDialog(extended);
        const std::vector<BYTE> bytes = writeDialogTemplate(d);
        DialogDescription back;
        ASSERT_TRUE(parseDialogTemplate(bytes.data(), bytes.size(), back));
        EXPECT_EQ(back, d);
        if (extended) {
            EXPECT_EQ(bytes[2], 0xFF);  // the signature word the toolkit reads
            EXPECT_EQ(bytes[3], 0xFF);
        } else {
            // The header words: style, extended style, item count, then x.
            const auto* header = reinterpret_cast<const DLGTEMPLATE*>(bytes.data());
            EXPECT_EQ(header->style, d.style);
            EXPECT_EQ(header->dwExtendedStyle, d.exStyle);
            EXPECT_EQ(header->cdit, 3);
            EXPECT_EQ(header->cx, 120);
        }
    }
}

TEST(DialogTemplate, RefusesTemplatesThatEndEarlyOrClaimTooMuch)
{
    for (bool extended : {false, true}) {
        SCOPED_TRACE(extended ? "DLGTEMPLATEEX" : "DLGTEMPLATE");
        const std::vector<BYTE> bytes = writeDialogTemplate(richDialog(extended));
        DialogDescription out;
        // Every cut before the last item's data ends is refused.
        for (size_t cut = 0; cut + 3 < bytes.size(); ++cut)
            EXPECT_FALSE(parseDialogTemplate(bytes.data(), cut, out)) << "cut at " << cut;
        std::vector<BYTE> counted = bytes;
        // The count follows 8 bytes in the classic header and 16 in the extended one. Low byte
        // first, the two bytes claim 0x7FFF, or 32767 items, where three are present.
        counted[extended ? 16 : 8] = 0xFF;  // the item count
        counted[extended ? 17 : 9] = 0x7F;
        EXPECT_FALSE(parseDialogTemplate(counted.data(), counted.size(), out));
        // The fixed header ends after 18 or 26 bytes, where the menu field begins; the 64 bytes
        // added make 32 characters with no zero among them.
        std::vector<BYTE> unterminated(bytes.begin(), bytes.begin() + (extended ? 26 : 18));
        unterminated.insert(unterminated.end(), 64, 0x41);  // a menu name that never ends
        EXPECT_FALSE(parseDialogTemplate(unterminated.data(), unterminated.size(), out));
    }
    EXPECT_FALSE(parseDialogTemplate(nullptr, 100, *std::make_unique<DialogDescription>()));
}

TEST(DialogTemplate, MapDialogRectFollowsTheScreenType)
{
    struct Case {
        int width;
        int height;
        RECT expected;  // of the rectangle (0, 0, 183, 137) in dialog units, each edge rounded
    } cases[] = {
            {320, 240, {0, 0, 320, 240}}, {240, 320, {0, 0, 320, 240}}, {480, 640, {0, 0, 641, 480}},
            {640, 480, {0, 0, 641, 480}}, {800, 480, {0, 0, 641, 480}},
    };
    // The small screens fit 1.75 pixels per unit: 183 gives 320.25, so 320, and 137 gives 239.75,
    // so 240. The larger ones fit 3.5: 640.5 becomes 641 and 479.5 becomes 480. Swapping width and
    // height changes nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        UiDevice device(c.width, c.height);
        HWND w = CreateWindowExW(0, u"Dialog", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        RECT r {0, 0, 183, 137};
        ASSERT_TRUE(MapDialogRect(w, &r));
        EXPECT_TRUE(EqualRect(&r, &c.expected)) << r.right << "x" << r.bottom;
        DestroyWindow(w);
    }
}
