// The installer run in this process up to its wizard, whose modal run the test ends with each result
// the wizard has: what the run then records as its exit code, and whether it reboots the device,
// starts the installed program or tells the launcher.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/VirtualDisplay.h"
#include "zellibs/zelutils/log/Log.h"
#include "kxinstaller/SampleFixture.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/NamedObjectApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/screen/LiveView.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowMessages.h"
#include "source/kx/core/device/DeviceDetection.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/installer/WizardQuestions.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source_vk/vkUiUtils/DialogStack.h"

namespace {

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's log on the device, as far as it is written.
std::string runLog(const SampleDevice& device)
{
    LogFlush();
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(device.host("logs"), ec)) {
        if (entry.path().extension() == ".txt")
            text += fileText(entry.path());
    }
    return text;
}

// One application object for one run in this process, with the boxes taken as seen (a wizard is
// made) and the wizard's modal run ended with the result given.
class WizardRun {
public:
    // `installResult`: what the run's installation ended with before the wizard closed.
    explicit WizardRun(INT_PTR result, int installResult = InstallerController::kResultSuccess)
    {
        platform::ui::setMessageBoxesShown(true);
        CInstallerApp::setWizardModalRun([this, result, installResult](CInstallerWizard& wizard) {
            ++runs;
            getCurrentController()->setInstallResult(installResult);
            questions = std::dynamic_pointer_cast<WizardQuestions>(getCurrentController()->getQuestions());
            parentWasTheWizard = questions && questions->getParentDialog() == &wizard;
            mainWindowWasTheWizard = AfxGetApp()->m_pMainWnd == &wizard;
            return result;
        });
    }
    ~WizardRun()
    {
        CInstallerApp::setWizardModalRun(nullptr);
        platform::ui::setMessageBoxesShown(false);
    }
    WizardRun(const WizardRun&) = delete;
    WizardRun& operator=(const WizardRun&) = delete;

    int run(const std::u16string& commandLine) { return platform::ui::runApplication(commandLine); }

    CInstallerApp application;
    std::shared_ptr<WizardQuestions> questions;  // kept past the run
    int runs = 0;
    bool parentWasTheWizard = false;
    bool mainWindowWasTheWizard = false;
};

struct WizardEndCase {
    const char* what;
    const char16_t* mode;  // words before the payload's
    INT_PTR result;
    bool recordsCode;
    int code;  // the run's value, 0 when none is recorded
    bool reboots;
    const char* started;  // the program started, "" for none
    int installResult = InstallerController::kResultSuccess;
};

TEST(SetupWizardRun, EachResultOfTheWizardEndsTheRunAsItsModeSays)
{
    const WizardEndCase cases[] = {
            {"finished", u"", 1, false, 0, false, ""},
            {"cancelled", u"", 2, false, 0, false, ""},
            {"reboot asked", u"", 25, false, 0, true, ""},
            // Before a destination is chosen the program has no place: nothing to start.
            {"program start asked", u"", 26, false, 0, false, ""},
            {"uninstall finished", u"uninstall_mode ", 1, true, 0, false, ""},
            {"uninstall cancelled", u"uninstall_mode ", 2, true, 1, false, ""},
            {"uninstall with a reboot", u"uninstall_mode ", 25, false, 0, true, ""},
            {"uninstall with a program start", u"uninstall_mode ", 26, false, 0, false, "Survey Pad/SurveyPad.exe"},
            {"configuration finished", u"use_config \\Temp\\admin.xml ", 1, true, 0, false, ""},
            {"configuration cancelled", u"use_config \\Temp\\admin.xml ", 2, true, -2, false, ""},
            {"configuration with a reboot", u"use_config \\Temp\\admin.xml ", 25, false, 0, true, ""},
            {"no wizard could be made", u"", -1, true, -4, false, ""},
            // Finish after the end page said the installation failed, or rolled it back.
            {"finished after a failure", u"", 1, true, 1, false, "", InstallerController::kResultFailed},
            {"finished after a rollback", u"", 1, true, 1, false, "", InstallerController::kResultRolledBack},
            {"uninstall finished after a failure", u"uninstall_mode ", 1, true, 1, false, "",
             InstallerController::kResultFailed},
            {"configuration finished after a failure", u"use_config \\Temp\\admin.xml ", 1, true, 1, false, "",
             InstallerController::kResultRollbackFailed},
            // The user cancelled it, or it had nothing to change: no failure.
            {"finished after a cancel", u"", 1, false, 0, false, "", InstallerController::kResultCancelled},
            {"finished with nothing changed", u"", 1, false, 0, false, "", InstallerController::kResultNothingChanged},
    };
    for (const WizardEndCase& c : cases) {
        SCOPED_TRACE(c.what);
        SampleDevice device;
        device.install();
        device.write("Temp/admin.xml", kRestoreJobsConfig);
        // The installed program as a program of this host, so that its start is seen.
        std::filesystem::copy_file("/bin/true", device.host(std::string(sample::kProgramFolder) + "/SurveyPad.exe"),
                                   std::filesystem::copy_options::overwrite_existing);
        const std::string startedBefore = fileText(device.host(".device/processes.log"));
        WizardRun run(c.result, c.installResult);
        const int code = run.run(CString(c.mode).str() + u"use_full_installer \\Installers\\SurveyPad");
        EXPECT_EQ(run.runs, 1);
        const std::string log = runLog(device);
        const size_t made = log.find("Going to create wizard");
        EXPECT_NE(made, std::string::npos);
        EXPECT_NE(log.find("After wizard destory", made), std::string::npos) << "its line as it always read";
        EXPECT_TRUE(run.parentWasTheWizard);
        EXPECT_TRUE(run.mainWindowWasTheWizard);
        EXPECT_EQ(run.application.hasExitCode(), c.recordsCode);
        EXPECT_EQ(code, c.code) << "without a recorded code the framework's 0";
        ASSERT_NE(run.questions, nullptr);
        EXPECT_EQ(run.questions->getParentDialog(), nullptr) << "the parent dialog is cleared after the run";
        EXPECT_EQ(device.exists(".device/power.log"), c.reboots) << fileText(device.host(".device/power.log"));
        const std::string started = fileText(device.host(".device/processes.log")).substr(startedBefore.size());
        if (*c.started == '\0') {
            EXPECT_EQ(started, "");
        } else {
            EXPECT_NE(started.find(c.started), std::string::npos) << started;
        }
    }
}

// The program chosen on the end page starts once the wizard is gone: a start that fails is in the
// run's log with its cause (the sample's program is a stand-in no host can run).
// A wizard whose run ends by an exception no longer owns the run's boxes once it is gone: the
// run's workers may still ask, and their box would go to a window object that is no more.
// Windows destroyed later must not reach the application object either.
TEST(SetupWizardRun, AWizardLeftByAnExceptionOwnsNoBoxAfterwards)
{
    SampleDevice device;
    std::shared_ptr<WizardQuestions> questions;
    bool parentWasTheWizard = false;
    platform::ui::setMessageBoxesShown(true);
    CInstallerApp::setWizardModalRun([&](CInstallerWizard& wizard) -> INT_PTR {
        questions = std::dynamic_pointer_cast<WizardQuestions>(getCurrentController()->getQuestions());
        parentWasTheWizard = questions && questions->getParentDialog() == &wizard;
        throw std::runtime_error("the wizard's run failed");
    });
    {
        CInstallerApp application;
        EXPECT_THROW(platform::ui::runApplication(u"use_full_installer \\Installers\\SurveyPad"), std::runtime_error);
    }
    CInstallerApp::setWizardModalRun(nullptr);
    platform::ui::setMessageBoxesShown(false);
    ASSERT_NE(questions, nullptr);
    EXPECT_TRUE(parentWasTheWizard);
    EXPECT_EQ(questions->getParentDialog(), nullptr);
    // Nor is the application object that is gone still the thread's.
    EXPECT_EQ(AfxGetThread(), nullptr);
}

TEST(SetupWizardRun, AProgramThatDoesNotStartIsLoggedWithItsCause)
{
    SampleDevice device;
    device.install();
    WizardRun run(26);
    run.run(u"uninstall_mode use_full_installer \\Installers\\SurveyPad");
    const std::string log = runLog(device);
    EXPECT_NE(log.find("Survey Pad/SurveyPad.exe did not start: the file is no program this device can run (error 193)"),
              std::string::npos)
            << log;
}

// Where nobody could answer (no live view, no test taking the boxes) the wizard is not made, and a
// wait for a program that stays is given up at the first question, after ten tries of a second.
TEST(SetupWizardRun, RunsThatNobodyCouldAnswerEndAtOnce)
{
    SampleDevice device;
    ASSERT_FALSE(platform::ui::messageBoxesShown());
    int wizards = 0;
    CInstallerApp::setWizardModalRun([&](CInstallerWizard&) {
        ++wizards;
        return INT_PTR(1);
    });
    {
        CInstallerApp application;
        // (What the program then says on standard error is a row of SetupRun.)
        EXPECT_EQ(platform::ui::runApplication(u"use_full_installer \\Installers\\SurveyPad"), -4);
        EXPECT_EQ(wizards, 0);
    }
    HANDLE running = CreateMutexW(nullptr, FALSE, u"SurveyPad.Running");
    ASSERT_NE(running, nullptr);
    platform::VirtualClock::enable();
    const ULONGLONG start = platform::VirtualClock::now();
    {
        CInstallerApp application;
        EXPECT_EQ(platform::ui::runApplication(u"wait_for_shutdown SurveyPad.Running use_full_installer "
                                               u"\\Installers\\SurveyPad"),
                  -3);
    }
    EXPECT_EQ(platform::VirtualClock::now() - start, 10000u);
    platform::VirtualClock::disable();
    CloseHandle(running);
    CInstallerApp::setWizardModalRun(nullptr);
    EXPECT_EQ(wizards, 0);
}

// On a display a person sees the device: the run opens the live view (whose boxes are then shown)
// and closes it when it ends.
TEST(SetupWizardRun, ARunOnADisplayShowsTheDeviceWhileTheWizardRuns)
{
    SampleDevice device;
    const VirtualDisplay display(device.root());
    ASSERT_FALSE(display.name().empty()) << "Xvfb did not answer: " << display.messages();
    ::setenv("DISPLAY", display.name().c_str(), 1);
    bool viewShown = false;
    bool boxesShown = false;
    CInstallerApp::setWizardModalRun([&](CInstallerWizard&) {
        viewShown = platform::ui::liveViewRunning();
        boxesShown = platform::ui::messageBoxesShown();
        return INT_PTR(2);
    });
    {
        CInstallerApp application;
        EXPECT_EQ(platform::ui::runApplication(u"use_full_installer \\Installers\\SurveyPad"), 0);
    }
    EXPECT_TRUE(viewShown);
    EXPECT_TRUE(boxesShown);
    EXPECT_FALSE(platform::ui::liveViewRunning());
    EXPECT_FALSE(platform::ui::messageBoxesShown());
    ::unsetenv("DISPLAY");
    CInstallerApp::setWizardModalRun(nullptr);
}

// The launcher of the one total-station model that hears of the installer's end: a window of the
// test with its title, counting the blocks it receives.
struct LauncherWindow {
    static inline std::vector<std::vector<BYTE>> received;

    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_COPYDATA) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            const auto* bytes = static_cast<const BYTE*>(data->lpData);
            received.emplace_back(bytes, bytes + data->cbData);
            return TRUE;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    LauncherWindow()
    {
        received.clear();
        WNDCLASSW kind {};
        kind.lpfnWndProc = procedure;
        kind.lpszClassName = u"TestLauncher";
        RegisterClassW(&kind);
        window = CreateWindowExW(0, u"TestLauncher", u"Application-Launcher", WS_POPUP, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    }
    ~LauncherWindow() { DestroyWindow(window); }
    LauncherWindow(const LauncherWindow&) = delete;
    LauncherWindow& operator=(const LauncherWindow&) = delete;

    HWND window = nullptr;
};

TEST(SetupWizardRun, TheLauncherHearsOfTheEndUnlessTheDeviceReboots)
{
    const struct {
        INT_PTR result;
        bool told;
    } cases[] = {{1, true}, {2, true}, {25, false}, {26, true}};  // 26: nothing to start
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        SampleDevice device;
        device.install();
        // The wide screen model: its ROM disk and OS 7 on an 800 pixel wide screen, installed for
        // from its configuration.
        device.mkdir("ROMDisk");
        device.profile("[Version]\nMajor=7\nMinor=0\n[Screen]\nWidth=800\nHeight=480\n[System]\nPlatformType=x\n");
        resetDeviceDetectionForTests();
        std::string config = kRestoreJobsConfig;
        config.replace(config.find("TargetPlatform=\"Wm6\""), 20, "TargetPlatform=\"Vr500k\"");
        device.write("Temp/admin.xml", config);
        const LauncherWindow launcher;
        ASSERT_NE(launcher.window, nullptr);
        WizardRun run(c.result);
        run.run(u"use_config \\Temp\\admin.xml use_full_installer \\Installers\\SurveyPad");
        resetDeviceDetectionForTests();
        if (c.told) {
            ASSERT_EQ(LauncherWindow::received.size(), 1u);
            EXPECT_EQ(LauncherWindow::received[0], (std::vector<BYTE> {0x23, 0x4C, 0x54, 0x63, 0x0D, 0x0A}));
        } else {
            EXPECT_TRUE(LauncherWindow::received.empty());
        }
    }
}

}  // namespace
