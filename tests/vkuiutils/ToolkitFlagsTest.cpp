// The toolkit-wide values a process starts with.
#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "source_vk/vkUiUtils/ToolkitFlags.h"

// Checks the values in a child process, which reports through its exit code: 0 if every check
// held, otherwise 1.
TEST(ToolkitFlags, StartValuesAndBoldSwitch)
{
    // This style starts the test program anew for the child, so changes made by earlier tests
    // don't reach it.
    ScopedDeathTestStyle style("threadsafe");
    EXPECT_EXIT(
            {
                bool ok = getBoldDialogFonts() && !getSharedUiFlag();
                setBoldDialogFonts(false);
                ok = ok && !getBoldDialogFonts();
                storeScreenType(3);
                ok = ok && !getSharedUiFlag();
                std::exit(ok ? 0 : 1);
            },
            testing::ExitedWithCode(0), "");
}
