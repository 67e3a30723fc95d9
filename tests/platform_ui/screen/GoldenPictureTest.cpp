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
        const std::string actual = device.host(name).string();
        ASSERT_TRUE(platform::ui::saveWindowPng(dialog, actual));
        const std::string golden = std::string(KX_UI_TEST_DATA) + "/golden/" + name;
        if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1")
            std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);
        RECT r {};
        GetWindowRect(dialog, &r);
        const long area = (r.right - r.left) * (r.bottom - r.top);
        const long differing = differingPixels(golden, actual);
        EXPECT_GE(differing, 0) << "no comparison of " << golden;
        EXPECT_LE(differing, area / 200) << "see " << actual;  // small differences of glyph rendering pass
        if (HasFailure())
            std::filesystem::copy_file(actual, std::filesystem::temp_directory_path() / ("kx-failed-" + name),
                                       std::filesystem::copy_options::overwrite_existing);
        DestroyWindow(dialog);
    }
}
