// A dialog made from a compiled template, saved as PNG on the QVGA and VGA screens and compared
// with the pictures kept beside the tests. KX_UPDATE_GOLDEN=1 writes the pictures anew (look at
// them before committing).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/screen/ScreenCapture.h"
#include "platform_ui/dialog/DialogTestSupport.h"

HINSTANCE kxUiTestResources();

using namespace uitest;

namespace {

// ImageMagick's count of pixels that differ by more than the fuzz; -1 when it could not compare.
long differingPixels(const std::string& expected, const std::string& actual)
{
    const std::string command = "compare -metric AE -fuzz 12% '" + expected + "' '" + actual + "' null: 2>&1";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof(buffer), pipe))
            out += buffer;
        if (pclose(pipe) == -1)
            return -1;
    }
    char* end = nullptr;
    const long count = std::strtol(out.c_str(), &end, 10);
    return end == out.c_str() ? -1 : count;
}

// Saves the window as `name` in the device and compares it with the golden picture of that name.
void expectLikeGolden(HWND window, const UiDevice& device, const std::string& name)
{
    const std::string actual = device.host(name).string();
    ASSERT_TRUE(platform::ui::saveWindowPng(window, actual));
    const std::string golden = std::string(KX_UI_TEST_DATA) + "/golden/" + name;
    if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);
    RECT r {};
    GetWindowRect(window, &r);
    const long area = (r.right - r.left) * (r.bottom - r.top);
    const long differing = differingPixels(golden, actual);
    EXPECT_GE(differing, 0) << "no comparison of " << golden;
    EXPECT_LE(differing, area / 200) << "see " << actual;  // small differences of glyph rendering pass
    if (testing::Test::HasFailure())
        std::filesystem::copy_file(actual, std::filesystem::temp_directory_path() / ("kx-failed-" + name),
                                   std::filesystem::copy_options::overwrite_existing);
}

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
        expectLikeGolden(dialog, device, name);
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
        expectLikeGolden(box, *device, "message_box_long_text.png");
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
