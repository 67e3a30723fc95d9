// The toolkit's text field in a plain dialog: blank and required state with its border, the
// show-password button, the context menu, the paste that leaves line breaks out, focus reports and
// the input kind the soft keyboards ask for.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/os/system/VirtualClock.h"
#include "platform/ui/clipboard/ClipboardApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/controls/EditApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/WindowText.h"
#include "vkuiutils/ToolkitTestSupport.h"

// A named namespace: the test programs are built in batches of files.
namespace zeledit {

constexpr COLORREF kRequiredBorder = 0x0A92DF;
constexpr DWORD kFieldStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

// What the dialog heard from its fields.
std::vector<std::string> parentSaw;
DlgPainter* dialogPainter = nullptr;

INT_PTR editDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && dialogPainter)
        return reinterpret_cast<INT_PTR>(dialogPainter->getControlColors(
                dialog, reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX));
    if (message == kEditFocusMessage)
        parentSaw.push_back("focus " + std::to_string(wParam) + (GetDlgCtrlID(reinterpret_cast<HWND>(lParam)) == 100 ? " field" : " other"));
    else if (message == WM_NEXTDLGCTL)
        parentSaw.push_back("next control");
    else if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE)
        parentSaw.push_back("change");
    return FALSE;
}

// A plain dialog of the layer with themed colours, whose framework object passes its fields'
// notices back to them; its fields have ids from 100 on.
class EditDialog {
public:
    EditDialog() : window(CreateDialogParamW(nullptr, MAKEINTRESOURCE(13636), nullptr, editDialogProc, 0))
    {
        object_.SubclassWindow(window);
        dialogPainter = &painter_;
        ShowWindow(window, SW_SHOW);
        uitest::pump();
        parentSaw.clear();
    }
    ~EditDialog()
    {
        DestroyWindow(window);
        dialogPainter = nullptr;
        uitest::pump();
    }
    EditDialog(const EditDialog&) = delete;
    EditDialog& operator=(const EditDialog&) = delete;

    HWND addField(DWORD extraStyle, const WCHAR* text, int width = 160, int height = 26)
    {
        const int id = 100 + nextId_++;
        return CreateWindowExW(0, u"Edit", text, kFieldStyle | extraStyle, 10, 10 + 34 * (id - 100), width, height,
                               window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    }

    HWND window;

private:
    CWnd object_;
    DlgPainter painter_;
    int nextId_ = 0;
};

COLORREF windowPixel(HWND window, int x, int y)
{
    HDC dc = GetWindowDC(window);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return color;
}

// The outer and inner pixel of the left border, half way down, after a full repaint.
std::pair<COLORREF, COLORREF> leftBorder(HWND edit)
{
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    uitest::pump();
    RECT r {};
    GetWindowRect(edit, &r);
    const int middle = (r.bottom - r.top) / 2;
    return {windowPixel(edit, 0, middle), windowPixel(edit, 1, middle)};
}

std::pair<int, int> selection(HWND edit)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

std::u16string clipboardText()
{
    std::u16string text;
    platform::ui::readClipboardText(nullptr, text);
    return text;
}

std::u16string fieldText(HWND edit)
{
    return std::u16string(getWindowTextCopy(edit).GetString());
}

}  // namespace zeledit

using namespace zeledit;

TEST(ZelEdit, BlankAndRequiredStateWithItsBorder)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    const std::pair<COLORREF, COLORREF> plain {getThemeColor(29), getThemeColor(28)};
    const std::pair<COLORREF, COLORREF> flagged {kRequiredBorder, kRequiredBorder};
    struct Case {
        const char* name;
        const WCHAR* text;
        DWORD style;
        bool required;
        std::function<void(HWND)> then;
        bool blank;
        std::pair<COLORREF, COLORREF> border;
    } cases[] = {
            {"empty, not required", u"", 0, false, nullptr, true, plain},
            {"empty, required", u"", 0, true, nullptr, true, flagged},
            {"spaces, required", u" \t ", 0, true, nullptr, true, flagged},
            {"spaces, required, disabled", u"  ", 0, true, [](HWND e) { EnableWindow(e, FALSE); }, true, plain},
            {"text, required", u" a ", 0, true, nullptr, false, plain},
            {"read-only and blank, required", u" ", ES_READONLY, true, nullptr, true, flagged},
            {"text set to spaces", u"abc", 0, true, [](HWND e) { SetWindowTextW(e, u"   "); }, true, flagged},
            {"typed into a required field", u"", 0, true,
             [](HWND e) {
                 SetFocus(e);
                 platform::ui::typeText(u"x");
                 uitest::pump();
             },
             false, plain},
            {"text cut away by the user", u"ab", 0, true,
             [](HWND e) {
                 SendMessageW(e, EM_SETSEL, 0, -1);
                 SendMessageW(e, WM_CLEAR, 0, 0);
             },
             true, flagged},
            {"enabled again with spaces", u" ", WS_DISABLED, true, [](HWND e) { EnableWindow(e, TRUE); }, true,
             flagged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND window = dialog.addField(c.style, c.text);
        CZelEdit edit;
        ASSERT_TRUE(edit.subclassEdit(window));
        edit.setInputKind(3, 0, 0, c.required);
        if (c.then)
            c.then(window);
        EXPECT_EQ(edit.isBlank(), c.blank);
        EXPECT_EQ(leftBorder(window), c.border);
    }
}

TEST(ZelEdit, InputKindFocusReportsAndChangeNotices)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(dialog.addField(0, u"")));
    HWND other = dialog.addField(0, u"");

    EXPECT_EQ(edit.getInputKind(), 1);
    EXPECT_FALSE(edit.isRequired());
    EXPECT_EQ(SendMessageW(edit, kEditSetInputKindMessage, 7, MAKELPARAM(2, 9)), 1);
    EXPECT_EQ(edit.getInputKind(), 7);
    EXPECT_TRUE(edit.isRequired());
    EXPECT_EQ(SendMessageW(edit, kEditGetInputKindMessage, 0, 0), 7);
    KeyboardTarget& target = edit;
    target.setInputKind(4, 1, 1, false);
    EXPECT_EQ(target.getInputKind(), 4);
    EXPECT_FALSE(edit.isRequired());

    SetFocus(edit);
    uitest::pump();
    platform::ui::typeText(u"a");
    uitest::pump();
    SetFocus(other);
    uitest::pump();
    // The field keeps its own change notice and the dialog still hears it.
    EXPECT_EQ(parentSaw, (std::vector<std::string> {"focus 1 field", "change", "focus 0 field"}));
    EXPECT_FALSE(edit.isBlank());
}

// A field scrolled to its end, the caret put near its left edge by a tap: typing there shows the
// text from its start again, as the caret still fits.
TEST(ZelEdit, TypingShowsTheTextAsFarLeftAsItCan)
{
    uitest::UiDevice device(480, 640);
    uitest::SavedTheme theme;
    EditDialog dialog;
    HWND window = dialog.addField(0, u"", 100);
    CZelEdit edit;
    ASSERT_TRUE(edit.subclassEdit(window));
    SetFocus(window);
    platform::ui::typeText(u"abcdefghijkl");
    uitest::pump();
    const auto firstX = [&] { return GET_X_LPARAM(SendMessageW(window, EM_POSFROMCHAR, 0, 0)); };
    ASSERT_LT(firstX(), 0);
    POINT nearLeft {4, 10};
    ClientToScreen(window, &nearLeft);
    platform::ui::tap(nearLeft);
    uitest::pump();
    ASSERT_LT(firstX(), 0);  // the caret is in view: nothing moved
    platform::ui::typeText(u"-");
    uitest::pump();
    EXPECT_GE(firstX(), 0);
    EXPECT_NE(fieldText(window).find(u'-'), std::u16string::npos);
}
