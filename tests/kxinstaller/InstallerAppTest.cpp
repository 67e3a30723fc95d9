// The application's own small rules: the weight of a version text, the answer of a script's box
// nobody sees, the console's clock, the product pictures by screen and the owner of its boxes.
#include <regex>

#include <gtest/gtest.h>

#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/screen/VirtualScreen.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/ScriptServices.h"
#include "source/kx/installer/res/InstallerResources.h"
#include "source_vk/vkUiUtils/DialogStack.h"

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

// The toolkit asks the product for its logo and its menu button's picture; each size class has its
// own, from the installer's module.
TEST(ProductPictures, FollowTheScreenType)
{
    const struct {
        int width, height;
        int logoSide;
        int iconId;
    } cases[] = {{320, 240, 32, 213}, {480, 640, 64, 214}, {800, 480, 64, 214}};
    CInstallerApp application;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(platform::ui::setScreenSize(c.width, c.height));
        HBITMAP logo = application.getProductLogoBitmap(0);
        ASSERT_NE(logo, nullptr);
        BITMAP size {};
        ASSERT_NE(GetObjectW(logo, sizeof size, &size), 0);
        EXPECT_EQ(size.bmWidth, c.logoSide);
        DeleteObject(logo);
        int iconId = 0;
        EXPECT_EQ(application.getProductResourceModule(1, iconId), kxInstallerResources());
        EXPECT_EQ(iconId, c.iconId);
    }
    platform::ui::setScreenSize(0, 0);
    EXPECT_EQ(application.getProductLogoBitmap(1), nullptr);
}

// No window of this system has the class the boxes' owner is looked for by: the application's
// boxes go to the foreground window, which becomes the toolkit's message parent.
TEST(AppMessage, IsOwnedByTheForegroundWindow)
{
    ASSERT_FALSE(platform::ui::messageBoxesShown());
    CInstallerApp application;
    HWND front = CreateWindowExW(0, u"STATIC", u"front", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(front, nullptr);
    SetForegroundWindow(front);
    EXPECT_EQ(application.showAppMessage(u"Card full", MB_YESNO), IDCANCEL);
    EXPECT_EQ(getMessageParentWindow(), front);
    setMessageParentWindow(nullptr);
    DestroyWindow(front);
}

}  // namespace
