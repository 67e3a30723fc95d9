// The application's own small rules: the weight of a version text, the answer of a script's box
// nobody sees, and the console's clock.
#include <regex>

#include <gtest/gtest.h>

#include "platform/ui/dialog/DialogApi.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/ScriptServices.h"

namespace {

TEST(VersionWeight, WeighsTheFirstThreeDottedNumbers)
{
    struct Case {
        const char16_t* text;
        int weight;
    } cases[] = {
            {u"5.2 alpha", 520},
            {u"  5.1", 510},
            {u"1.2.3", 123},
            {u"1.2.3.4", 123},
            {u"10.20", 1200},
            {u"7", 700},
            {u"5.", 500},
            {u"5.x", 500},
            {u"alpha", 0},
            {u"", 0},
            {u"99999999999.1", 0x7FFFFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CInstallerApp::versionWeight(c.text), c.weight) << CString(c.text).str().size();
}

// Where nobody can answer (a silent run, no view), a script's box answers 2 whatever its buttons, so
// that no script waits for a button of its own choosing; the text goes to standard error.
TEST(UnseenMessageBox, AScriptsBoxAnswersTwoAndWritesItsText)
{
    ASSERT_FALSE(platform::ui::messageBoxesShown());
    ScriptServices services;
    for (UINT style : {MB_OK | MB_ICONERROR, MB_YESNO | MB_DEFBUTTON2, MB_OKCANCEL, MB_YESNOCANCEL | MB_DEFBUTTON3,
                       MB_RETRYCANCEL, 0x0000000Eu}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(services.showMessageBox(u"Card full", u"TARVEN Installer", style), IDCANCEL) << std::hex << style;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("TARVEN Installer: Card full"), std::string::npos) << err;
    }
}

TEST(ConsoleClock, IsATwelveHourClockWithItsHalfOfTheDay)
{
    EXPECT_TRUE(std::regex_match(localClockText(), std::regex("(0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] (AM|PM)")))
            << localClockText();
}

}  // namespace
