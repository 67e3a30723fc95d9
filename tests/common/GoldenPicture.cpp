/*
 * Captures a window as a PNG, has ImageMagick count the pixels that differ from the golden
 * picture, and fails the test above a limit. The window variant adds only the capture and the
 * area, then hands over to the picture variant.
 */
#include "common/GoldenPicture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/WindowApi.h"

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
        // The exit status is not judged, since compare also exits with 1 when the pictures merely
        // differ.
        if (pclose(pipe) == -1)
            return -1;
    }
    char* end = nullptr;
    const long count = std::strtol(out.c_str(), &end, 10);
    // Text without a leading number, such as an error message, gives -1; a 0 would pass as a
    // perfect match.
    return end == out.c_str() ? -1 : count;
}

}  // namespace

void expectLikeGolden(HWND window, const TempDeviceRoot& device, const std::string& goldenFolder,
                      const std::string& name)
{
    const std::string actual = device.host(name).string();
    ASSERT_TRUE(platform::ui::saveWindowPng(window, actual));
    RECT r {};
    GetWindowRect(window, &r);
    expectPictureLikeGolden(actual, (r.right - r.left) * (r.bottom - r.top), goldenFolder, name);
}

void expectPictureLikeGolden(const std::string& actual, long area, const std::string& goldenFolder,
                             const std::string& name)
{
    const std::string golden = goldenFolder + "/" + name;
    // Copied before the comparison, so an update run compares the picture with its own copy.
    if (const char* update = std::getenv("KX_UPDATE_GOLDEN"); update && std::string(update) == "1")
        std::filesystem::copy_file(actual, golden, std::filesystem::copy_options::overwrite_existing);
    const long differing = differingPixels(golden, actual);
    // Checked separately because -1 would pass the upper limit below.
    EXPECT_GE(differing, 0) << "no comparison of " << golden;
    // For 320x240, 76800 / 200 lets 384 pixels differ.
    EXPECT_LE(differing, area / 200) << "see " << actual;
    if (testing::Test::HasFailure())
        std::filesystem::copy_file(actual, std::filesystem::temp_directory_path() / ("kx-failed-" + name),
                                   std::filesystem::copy_options::overwrite_existing);
}
