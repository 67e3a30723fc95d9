// A dialog made from a compiled template, saved as PNG on the QVGA and VGA screens and compared
// with the pictures kept beside the tests. KX_UPDATE_GOLDEN=1 writes the pictures anew (look at
// them before committing).
#include <string>

#include "common/GoldenPicture.h"
#include "platform_ui/dialog/DialogTestSupport.h"

HINSTANCE kxUiTestResources();

using namespace uitest;

namespace {

const std::string kGoldenFolder = std::string(KX_UI_TEST_DATA) + "/golden";

INT_PTR settingsProc(HWND dialog, UINT message, WPARAM, LPARAM)
{
    if (message == WM_INITDIALOG) {
        CheckDlgButton(dialog, 202, BST_CHECKED);
        CheckDlgButton(dialog, 203, BST_CHECKED);
        return TRUE;
    }
    return FALSE;
}

}  // namespace

TEST(GoldenPictures, SettingsDialogOnTheQvgaAndVgaScreens)
{
    struct Screen {
        int width;
        int height;
    } screens[] = {{320, 240}, {480, 640}};
    for (const Screen& s : screens) {
        const std::string name = "settings_" + std::to_string(s.width) + "x" + std::to_string(s.height) + ".png";
        SCOPED_TRACE(name);
        UiDevice device(s.width, s.height);
        HWND dialog = CreateDialogParamW(kxUiTestResources(), MAKEINTRESOURCE(4100), nullptr, settingsProc, 0);
        ASSERT_NE(dialog, nullptr);
        ShowWindow(dialog, SW_SHOW);
        pump();
        expectLikeGolden(dialog, device, kGoldenFolder, name);
        DestroyWindow(dialog);
    }
}

namespace {

// The message box under test: once shown and painted, its picture is compared and it is closed.
struct BoxCapture {
    static inline const UiDevice* device = nullptr;
    static inline RECT text {};
    static void onCreate(HWND window) { callWhenShown(window, onShown); }
    static void onShown(HWND box, UINT, UINT_PTR id, DWORD)
    {
        KillTimer(box, id);
        for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            if (GetDlgCtrlID(child) == 0xFFFF)
                GetClientRect(child, &text);
        }
        expectLikeGolden(box, *device, kGoldenFolder, "message_box_long_text.png");
        EndDialog(box, IDCANCEL);
    }
};

}  // namespace

TEST(GoldenPictures, MessageBoxFitsALongTextMeasuredInTheDialogFont)
{
    UiDevice device;
    platform::ui::setMessageBoxesShown(true);
    BoxCapture::device = &device;
    const auto previous = platform::ui::setWindowCreationHook(BoxCapture::onCreate);
    const std::u16string message =
            u"The storage card is almost full. The installation needs 12 MB more than the card has free; "
            u"remove some files from the card or choose the device memory as the target, then try again.";
    const int answer = MessageBoxW(nullptr, message.c_str(), u"Storage card", MB_OKCANCEL | MB_ICONEXCLAMATION);
    platform::ui::setWindowCreationHook(previous);
    platform::ui::setMessageBoxesShown(false);
    EXPECT_EQ(answer, IDCANCEL);
    // The static holds every line of the text as the dialog font wraps it.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT needed {0, 0, BoxCapture::text.right, 0};
    DrawTextW(dc, message.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteDC(dc);
    EXPECT_GT(needed.bottom, 3 * 10) << "the text takes several lines";
    EXPECT_GE(BoxCapture::text.bottom, needed.bottom);
    EXPECT_LE(BoxCapture::text.bottom, needed.bottom + 16);
}
