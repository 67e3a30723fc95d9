// The name input of the open-file dialog on every screen: its own templates at the size the
// dialog base requires, the caller's text in and out, and the caption.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/controls/EditApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DialogStack.h"
#include "source_vk/vkUiUtils/openfile/CNameInputDlg.h"
#include "vkuiutils/DlgBaseTestSupport.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

std::u16string windowText(HWND window)
{
    // The buffer is zeroed, so a failed call yields an empty text; a text longer than 299
    // characters would be cut.
    WCHAR text[300] {};
    GetWindowTextW(window, text, 300);
    return text;
}

}  // namespace

TEST(NameInputDialog, ShowsTheTextAndGivesBackWhatTheUserConfirmed)
{
    const struct {
        const char* what;
        SIZE screen;
        const char16_t* caption;  // the window text it is expected to show
        bool confirm;
        const char16_t* result;
    } cases[] = {
            {"QVGA, confirmed", {320, 240}, u"New Folder", true, u"Data"},
            {"PPC, cancelled", {480, 640}, u"New Folder", false, u"a.txt"},
            {"PPC Wide, no caption: the template's", {640, 480}, nullptr, true, u"Data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        uitest::UiDevice device(c.screen.cx, c.screen.cy);
        uitest::SavedTheme theme;
        // The dialog takes its initial text from this variable and leaves the result in it. After
        // a cancel it must still hold a.txt, although Data was typed.
        CString text = u"a.txt";
        CNameInputDlg dialog(nullptr, text, c.caption ? CString(c.caption) : CString());
        std::u16string shownText;
        std::u16string shownCaption;
        // The size complaint searched for below would be written to stderr. The capture has to end
        // within each case, because only one can be active at a time.
        testing::internal::CaptureStderr();
        // DoModal blocks until the dialog closes, so the steps are set up beforehand and run
        // inside it. The window exists only during that time, which is why its texts are copied to
        // locals and checked afterwards.
        dlgtest::Script script({
                [&] {
                    HWND box = DialogStack::top();
                    HWND edit = GetDlgItem(box, static_cast<int>(kNameEditId));
                    shownText = windowText(edit);
                    shownCaption = windowText(box);
                    SetFocus(edit);
                    // Selecting everything makes the typed text replace a.txt instead of being
                    // added to it.
                    SendMessageW(edit, EM_SETSEL, 0, -1);
                    platform::ui::typeText(u"Data");
                },
                [&] { PostMessageW(DialogStack::top(), WM_COMMAND, c.confirm ? IDOK : IDCANCEL, 0); },
        });
        const INT_PTR result = dialog.DoModal();
        const std::string reported = testing::internal::GetCapturedStderr();
        EXPECT_EQ(result, c.confirm ? IDOK : IDCANCEL);
        EXPECT_EQ(shownText, u"a.txt");
        // An empty caption leaves the title of the dialog template in place.
        EXPECT_EQ(shownCaption, c.caption ? c.caption : u"Rename");
        EXPECT_EQ(std::u16string(text.GetString()), c.result);
        EXPECT_EQ(reported.find("Incorrect dialog size"), std::string::npos) << reported;
    }
}
