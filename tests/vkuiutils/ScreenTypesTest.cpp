// Screen types by screen size, the sizes and ids picked for them, and the standard-screen answer
// that a process keeps.
#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// One screen and the answers expected for it. Both table-driven tests below read the same rows.
struct ScreenCase {
    int width, height;
    ScreenType type;
    bool nonStandard;
    SIZE size;  // getScreenSize
};

// Type and area are independent: 320 x 240 and 240 x 320 both cover 76,800 pixels, yet one is QVGA
// and the other PPC.
const ScreenCase kScreens[] = {
        {320, 240, SCREEN_QVGA, false, {320, 240}},
        {240, 320, SCREEN_PPC, false, {240, 320}},  // an unknown width: reported, PPC; its area is standard
        {480, 640, SCREEN_PPC, false, {480, 640}},
        {600, 800, SCREEN_PPC, true, {600, 800}},
        {640, 480, SCREEN_PPC_WIDE, false, {640, 480}},
        {800, 480, SCREEN_PPC_WIDE, true, {800, 480}},
        {1024, 600, SCREEN_PPC, false, {1024, 600}},  // an unknown width with a standard area
};

}  // namespace

TEST(ScreenTypes, TypeAndPicksBySize)
{
    const ScreenIdTriple triple {101, 102, 103};
    const DialogTemplateIds templates = makeDialogTemplateIds(11, 12, 13, 14);
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        uitest::UiDevice device(c.width, c.height);
        EXPECT_EQ(getScreenType(), c.type);
        EXPECT_EQ(isVgaClassScreen(), c.type != SCREEN_QVGA);
        const SIZE size = getScreenSize();
        EXPECT_EQ(size.cx, c.size.cx);
        EXPECT_EQ(size.cy, c.size.cy);
        const RECT full = getFullScreenRect();
        EXPECT_EQ(full.left, 0);
        EXPECT_EQ(full.top, 0);
        EXPECT_EQ(full.right, c.width);
        EXPECT_EQ(full.bottom, c.height);
        // Both PPC types share the second id, and 103 is not picked for any of these screens.
        EXPECT_EQ(pickForScreenType(triple), c.type == SCREEN_QVGA ? 101u : 102u);
        // The ids were given in the order PPC, wide, QVGA, IC. An 800 x 480 screen is wide and so
        // expects 12; no row expects 14.
        const DWORD expected = c.type == SCREEN_QVGA ? 13 : c.type == SCREEN_PPC_WIDE ? 12 : 11;
        EXPECT_EQ(getScreenTemplateId(templates), expected);
        EXPECT_EQ(templates.ppc.marker, 1u);
        EXPECT_EQ(templates.ic.marker, 1u);
    }
}

TEST(ScreenTypes, SizesAndNamesOfEachType)
{
    // The PPC and PPC Wide sizes follow this device, so both give 800 x 480, while QVGA and IC
    // keep fixed sizes.
    uitest::UiDevice device(800, 480);
    // The type is a plain int so that values outside the enumeration can be asked: 4 and -1 give a
    // zero size and an empty name.
    struct Case {
        int type;
        LONG width, height;
        const char* name;
    } cases[] = {
            {SCREEN_PPC, 800, 480, "PPC"},
            {SCREEN_QVGA, 320, 240, "QVGA"},
            {SCREEN_IC, 1280, 800, "IC"},
            {SCREEN_PPC_WIDE, 800, 480, "PPC Wide"},
            {4, 0, 0, ""},
            {-1, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const SIZE size = getScreenSizeOfType(c.type);
        EXPECT_EQ(size.cx, c.width);
        EXPECT_EQ(size.cy, c.height);
        EXPECT_EQ(toUtf8(getScreenTypeName(c.type)), c.name);
    }
}

// The answer is kept for the process, so each screen is asked in a fresh one; a later change of
// resolution is not seen.
TEST(ScreenTypes, StandardnessDecidedOncePerProcess)
{
    // This style runs the test binary anew for each statement, so the kept answer starts unset. A
    // plain fork would inherit whatever the parent process had already decided.
    ScopedDeathTestStyle style("threadsafe");
    for (const ScreenCase& c : kScreens) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        // The exit code packs two results: 1 for a non-standard answer, plus 2 if it changed. The
        // second device has the opposite standardness. For 600 x 800 the first answer is true and
        // must stay true on 640 x 480, giving 1; a fresh decision would give 3.
        EXPECT_EXIT(
                {
                    uitest::UiDevice device(c.width, c.height);
                    const bool first = isNonStandardScreen();
                    uitest::UiDevice other(c.nonStandard ? 640 : 800, 480);
                    const bool kept = isNonStandardScreen() == first;
                    std::exit((first ? 1 : 0) + (kept ? 0 : 2));
                },
                testing::ExitedWithCode(c.nonStandard ? 1 : 0), "");
    }
}
