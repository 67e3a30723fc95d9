// The application's own small rules: the weight of a version text, the answer of a box nobody
// sees, and the console's clock.
#include <regex>

#include <gtest/gtest.h>

#include "platform/ui/dialog/DialogApi.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/ToolkitMessageBox.h"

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

TEST(UnseenMessageBox, AnswersWithItsDefaultButton)
{
    struct Case {
        UINT style;
        int answer;
    } cases[] = {
            {MB_OK | MB_ICONERROR, IDOK},
            {MB_YESNO | MB_ICONQUESTION, IDYES},
            {MB_YESNO | MB_DEFBUTTON2, IDNO},
            {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
            {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
            {MB_RETRYCANCEL, IDRETRY},
            {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
            {MB_YESNO | MB_DEFBUTTON4, IDYES},
            {0x0000000E, IDOK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultMessageBoxAnswer(c.style), c.answer) << std::hex << c.style;
}

TEST(ConsoleClock, IsATwelveHourClockWithItsHalfOfTheDay)
{
    EXPECT_TRUE(std::regex_match(localClockText(), std::regex("(0[1-9]|1[0-2]):[0-5][0-9]:[0-5][0-9] (AM|PM)")))
            << localClockText();
}

}  // namespace
