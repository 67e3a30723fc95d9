// The live view under a virtual X server: a click that xdotool sends to the view's X11 window
// reaches the dialog's button as a command.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/screen/LiveView.h"
#include "platform_ui/dialog/DialogTestSupport.h"

using namespace uitest;

namespace {

// An Xvfb of its own on a free display number, stopped with the object.
class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::filesystem::path& folder)
    {
        for (int number = 87; number < 120 && name_.empty(); ++number) {
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            if (std::filesystem::exists(lock) || std::filesystem::exists(socket))
                continue;
            const std::string pidFile = (folder / "xvfb.pid").string();
            const std::string command = "Xvfb :" + std::to_string(number) +
                                        " -screen 0 800x700x24 -nolisten tcp >/dev/null 2>&1 & echo $! > '" + pidFile +
                                        "'";
            if (std::system(command.c_str()) != 0)
                return;
            std::ifstream(pidFile) >> pid_;
            for (int waited = 0; waited < 500 && !std::filesystem::exists(socket); ++waited)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::filesystem::exists(socket))
                name_ = ":" + std::to_string(number);
        }
    }
    ~VirtualDisplay()
    {
        if (pid_ > 0)
            std::system(("kill " + std::to_string(pid_) + " 2>/dev/null").c_str());
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    long pid_ = 0;
};

std::atomic<int> command {0};

INT_PTR viewDialogProc(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
        command = LOWORD(wParam);
    return message == WM_INITDIALOG;
}

}  // namespace

TEST(LiveView, AClickOnTheX11WindowReachesTheDialogsButton)
{
    UiDevice device(320, 240);
    VirtualDisplay display(device.root());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
    ASSERT_TRUE(platform::ui::startLiveView(display.name()));
    EXPECT_TRUE(platform::ui::liveViewRunning());
    EXPECT_FALSE(platform::ui::startLiveView(display.name()));

    platform::ui::DialogDescription d = okCancelDialog(u"View", WS_VISIBLE);
    d.x = 0;
    d.y = 0;
    const TemplateBytes bytes(d);
    HWND dialog = CreateDialogIndirectParamW(nullptr, bytes.get(), nullptr, viewDialogProc, 0);
    ASSERT_NE(dialog, nullptr);
    RECT cancel {};
    GetWindowRect(GetDlgItem(dialog, IDCANCEL), &cancel);
    const int x = (cancel.left + cancel.right) / 2;
    const int y = (cancel.top + cancel.bottom) / 2;
    command = 0;
    std::atomic<int> clicked {-1};
    std::thread click([&] {
        const std::string line = "DISPLAY=" + display.name() + " xdotool search --sync --name '" +
                                 platform::ui::kLiveViewTitle + "' mousemove --window %1 " + std::to_string(x) + " " +
                                 std::to_string(y) + " click 1 >/dev/null 2>&1";
        clicked = std::system(line.c_str());
    });
    // The dialog's thread serves its queue meanwhile, for at most ten seconds.
    const ULONGLONG deadline = GetTickCount64() + 10000;
    while (command == 0 && GetTickCount64() < deadline) {
        pump();
        Sleep(10);
    }
    click.join();
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(command, IDCANCEL);
    DestroyWindow(dialog);
    platform::ui::stopLiveView();
    EXPECT_FALSE(platform::ui::liveViewRunning());
}
