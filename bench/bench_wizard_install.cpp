// A generated product of 10,000 files installed by the setup application in this program, once
// through its wizard and once silently, each on a fresh emulated device. The product is one
// preselected feature of 10,000 files of mixed text and random bytes, 64 MiB in all unless
// KX_BENCH_MIB says otherwise, described by its "data.xml" and packed with LZMA by the payload
// builder (kept under the build folder, see SetupProduct.h).
//
// Ours: the wizard, headless: the real wizard with its page dialogs on the virtual screen (no
// display), driven by WizardPresser, which posts each page's Next click (Install, Finish) once the
// page lets it, until the wizard ends. Peer: "silent_mode", the same installation without windows.
// Both run the application from its command line to its exit code, timed alone (the fresh device
// is made before and the installation removed after, untimed); every installed file's size is
// checked. The ratio line sets the wizard's time against the silent run's (the goal: at most
// 1.15). Then the longest the message queue of the wizard's thread grew in a run: the installation
// page's reports come from the run's worker, and a page that posts faster than it draws falls
// behind.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/BenchDeviceRoot.h"
#include "bench/DataSize.h"
#include "bench/InstallBench.h"
#include "bench/PeerRatio.h"
#include "bench/SetupProduct.h"
#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/dialog/DialogApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFiles = 10000;
constexpr size_t kFolders = 100;
// Changes when what the product folder holds changes, so that an older folder is not reused.
constexpr const char* kProductLayout = "wizard-v1";

struct Fixture {
    fs::path root;  // the benchmark's folder: the devices of the runs
    SetupProduct product;
    size_t peakQueue = 0;  // the longest the wizard's queue grew, over every run

    fs::path host(const std::string& name) const { return root / name; }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-wizard");
        const size_t bytes = benchDataBytes(64u << 20);
        made.product = setupProduct(std::string(kProductLayout) + "-" + std::to_string(bytes), kFiles, kFolders, bytes,
                                    false);
        return made;
    }();
    return f;
}

// A fresh device "Install-<kind><n>" with the payload in "\Installers", made the process's device.
fs::path freshDevice(const char* kind, unsigned n)
{
    const fs::path device = fixture().host(std::string("Install-") + kind + std::to_string(n));
    fs::create_directories(device / "Temp");
    fs::create_directories(device / "Installers");
    linkOrCopy(fixture().product.payload(), device / "Installers/setup.kxres");
    ::setenv("KX_DEVICE_ROOT", device.c_str(), 1);
    platform::resetDeviceRootForTests();
    return device;
}

// Goes through the wizard as a user who accepts every page: whenever the thread has nothing else
// to do, a page whose Next is shown and enabled gets one posted click, as a tap would send it.
// A wizard still open at the deadline ends the program: the benchmark would wait for no one.
class WizardPresser {
public:
    WizardPresser(CInstallerWizard& wizard, std::chrono::seconds deadline)
        : wizard_(wizard), deadline_(std::chrono::steady_clock::now() + deadline)
    {
        current_ = this;
        timer_ = SetTimer(nullptr, 0, 1, tick);
    }
    ~WizardPresser()
    {
        KillTimer(nullptr, timer_);
        current_ = nullptr;
    }
    WizardPresser(const WizardPresser&) = delete;
    WizardPresser& operator=(const WizardPresser&) = delete;

    int clicks() const { return clicks_; }

private:
    static void tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (current_ != nullptr)
            current_->press();
    }
    void press()
    {
        CWizardPage* page = wizard_.getPageDialog();
        HWND window = page != nullptr ? page->m_hWnd : nullptr;
        if (std::chrono::steady_clock::now() > deadline_) {
            std::fprintf(stderr, "the wizard is still open at its deadline, on the page \"%s\"\n",
                         page != nullptr ? platform::utf16ToUtf8Lossy(page->getPageTitle().str()).c_str() : "(none)");
            std::_Exit(1);
        }
        if (window == nullptr || window == pressed_)
            return;
        HWND next = GetDlgItem(window, kPageNextId);
        if (next == nullptr || !IsWindowVisible(next) || !IsWindowEnabled(next))
            return;
        pressed_ = window;
        ++clicks_;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED), reinterpret_cast<LPARAM>(next));
    }

    static inline WizardPresser* current_ = nullptr;
    CInstallerWizard& wizard_;
    std::chrono::steady_clock::time_point deadline_;
    UINT_PTR timer_ = 0;
    HWND pressed_ = nullptr;  // the page window last clicked: each page is clicked once
    int clicks_ = 0;
};

// Standard output goes to /dev/null while the object lives: the silent run prints its progress
// there, which would break into the benchmark's table.
class QuietOutput {
public:
    QuietOutput()
    {
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ < 0 || null < 0 || ::dup2(null, STDOUT_FILENO) < 0)
            std::abort();
        ::close(null);
    }
    ~QuietOutput()
    {
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
    }
    QuietOutput(const QuietOutput&) = delete;
    QuietOutput& operator=(const QuietOutput&) = delete;

private:
    int saved_ = -1;
};

// One run of the application on the device made current, timed from its start to its exit code.
// False, with the reason on standard error, when it failed or left a file out.
bool runInstaller(const fs::path& device, const std::u16string& commandLine, double& seconds)
{
    CInstallerApp application;
    int code = 0;
    {
        const QuietOutput quiet;
        const auto start = std::chrono::steady_clock::now();
        code = platform::ui::runApplication(commandLine);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The wizard, the application's main window, left the quit message of its end: the next run
    // in this thread starts on an empty queue, as a new process would.
    MSG left {};
    while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
        if (left.message != WM_QUIT)
            DispatchMessageW(&left);
    }
    if (code != 0) {
        reportFailureReason();
        std::fprintf(stderr, "the installer ended with %d on %s (a product packed by an older payload builder goes "
                             "with the removal of %s)\n",
                     code, device.c_str(), fixture().product.folder.c_str());
        return false;
    }
    return installedAll(device, fixture().product);
}

constexpr const char16_t* kPayloadWords = u"use_full_installer \\Installers\\setup.kxres";

// The wizard's run: boxes count as seen (the wizard is made), the presser goes through its pages.
bool wizardInstall(unsigned n, double& seconds)
{
    Fixture& f = fixture();
    const fs::path device = freshDevice("wizard", n);
    const auto deadline = std::chrono::seconds(120 + (f.product.total >> 20));
    int clicks = 0;
    platform::ui::setMessageBoxesShown(true);
    CInstallerApp::setWizardModalRun([&](CInstallerWizard& wizard) {
        WizardPresser presser(wizard, deadline);
        platform::ui::clearPeakQueueLength(GetCurrentThreadId());
        const INT_PTR result = wizard.DoModal();
        clicks = presser.clicks();
        return result;
    });
    const bool installed = runInstaller(device, kPayloadWords, seconds);
    CInstallerApp::setWizardModalRun(nullptr);
    platform::ui::setMessageBoxesShown(false);
    f.peakQueue = std::max(f.peakQueue, platform::ui::peakQueueLength(GetCurrentThreadId()));
    if (clicks == 0)
        std::fprintf(stderr, "the wizard ended without a click\n");
    return installed && clicks > 0;
}

bool silentInstall(unsigned n, double& seconds)
{
    const fs::path device = freshDevice("silent", n);
    return runInstaller(device, std::u16string(u"silent_mode ") + kPayloadWords, seconds);
}

void timeRuns(benchmark::State& state, bool (*install)(unsigned, double&))
{
    Fixture& f = fixture();
    unsigned n = 0;
    for (auto _ : state) {
        double seconds = 0;
        if (!install(++n, seconds)) {
            state.SkipWithError("the installation failed");
            break;
        }
        state.SetIterationTime(seconds);
        clearInstallations(f.root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.product.total));
}

void WizardInstall(benchmark::State& state)
{
    timeRuns(state, wizardInstall);
}

void SilentInstall(benchmark::State& state)
{
    timeRuns(state, silentInstall);
}

BENCHMARK(WizardInstall)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SilentInstall)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    fixture();  // the product and its payload are made before anything is timed
    const int result =
            runWithRatios(argc, argv, {{"WizardInstall/manual_time", "SilentInstall/manual_time"}}, RatioOf::Time);
    std::printf("peak of the wizard thread's message queue: %zu messages (%zu files, %.1f MiB)\n", fixture().peakQueue,
                fixture().product.sizes.size(), static_cast<double>(fixture().product.total) / (1u << 20));
    return result;
}
