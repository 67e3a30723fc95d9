// A generated product of 10,000 files installed by the setup application in this program, once
// through its wizard and once silently, each on a fresh emulated device. The product is one
// preselected feature of 10,000 files of mixed text and random bytes, 64 MiB in all unless
// KX_BENCH_MIB says otherwise (the file count stays), described by its "data.xml" and packed by
// the payload builder with LZMA's fastest preset, so that a first run packs it in seconds; both
// sides decode the same package. The packed product is kept under the build folder (SetupProduct.h).
//
// Ours: the wizard, headless: the real wizard with its page dialogs on the virtual screen (no
// display), driven by WizardPresser, which posts each page's Next click (Install, Finish) once the
// page lets it, until the wizard ends. Peer: "silent_mode", the same installation without windows.
// Both run the application from its command line to its exit code, timed alone (the fresh device
// is made before and the installation removed after, untimed), each as a new process would start
// (what a process keeps between runs is dropped, and a wizard was opened once before, untimed, so
// that the first timed one does not pay for the fonts and resources); every installed file's size
// is checked. The ratio line sets the wizard's time against the silent run's (the goal: at most
// 1.15). Then the longest the message queue of the wizard's thread grew in a run: the installation
// page's reports come from the run's worker, and a page that draws slower than they come falls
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
#include "source/kx/core/device/DeviceDetection.h"
#include "source/kx/installer/CInstallerWizard.h"
#include "source/kx/installer/CWizardPage.h"
#include "source/kx/installer/ConsoleLines.h"
#include "source/kx/installer/InstallerApp.h"
#include "source/kx/instlogic/pages/PageDeviceDestinationLogic.h"
#include "source/kx/instlogic/pages/PagePrerequisitesLogic.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kFiles = 10000;
constexpr size_t kFolders = 100;
// Changes when what the product folder holds changes, so that an older folder is not reused.
constexpr const char* kProductLayout = "wizard-p0-v1";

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
                                    false, {}, PackWith {"lzma", "--lzma-preset 0"});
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
// to do, a page whose Next is shown and enabled gets one posted click, as a tap would send it;
// or, for a look only, ends the wizard as soon as its first page stands. A wizard still open at
// the deadline ends the program: the benchmark would wait for no one.
class WizardPresser {
public:
    enum Mode { ClickThrough, CloseOnFirstPage };

    WizardPresser(CInstallerWizard& wizard, Mode mode, std::chrono::seconds deadline)
        : wizard_(wizard), mode_(mode), deadline_(std::chrono::steady_clock::now() + deadline)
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
        if (mode_ == CloseOnFirstPage) {
            pressed_ = window;
            wizard_.endWizard(IDCANCEL);
            return;
        }
        HWND next = GetDlgItem(window, kPageNextId);
        if (next == nullptr || !IsWindowVisible(next) || !IsWindowEnabled(next))
            return;
        pressed_ = window;
        ++clicks_;
        PostMessageW(window, WM_COMMAND, MAKEWPARAM(kPageNextId, BN_CLICKED), reinterpret_cast<LPARAM>(next));
    }

    static inline WizardPresser* current_ = nullptr;
    CInstallerWizard& wizard_;
    Mode mode_;
    std::chrono::steady_clock::time_point deadline_;
    UINT_PTR timer_ = 0;
    HWND pressed_ = nullptr;  // the page window last acted on: each page once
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

// What an installer process keeps from one run to the next (a payload that passed its check, the
// storage chosen, the device detected) is dropped: each run starts as a new process would.
void forgetEarlierRuns()
{
    PagePrerequisitesLogic::resetProcessStateForTests();
    PageDeviceDestinationLogic::resetChosenStorage();
    resetDeviceDetectionForTests();
}

// One run of the application on the device made current, timed from its start to its exit code;
// the code.
int runApplicationOnce(const std::u16string& commandLine, double& seconds)
{
    forgetEarlierRuns();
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
    return code;
}

// A run that installs the product; false, with the reason on standard error, when it failed or
// left a file out.
bool runInstaller(const fs::path& device, const std::u16string& commandLine, double& seconds)
{
    const int code = runApplicationOnce(commandLine, seconds);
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

// While the object lives the application's runs show the wizard (boxes count as seen), which the
// presser drives.
class PressedWizard {
public:
    PressedWizard(WizardPresser::Mode mode, std::chrono::seconds deadline)
    {
        platform::ui::setMessageBoxesShown(true);
        CInstallerApp::setWizardModalRun([this, mode, deadline](CInstallerWizard& wizard) {
            WizardPresser presser(wizard, mode, deadline);
            platform::ui::clearPeakQueueLength(GetCurrentThreadId());
            const INT_PTR result = wizard.DoModal();
            clicks_ = presser.clicks();
            return result;
        });
    }
    ~PressedWizard()
    {
        CInstallerApp::setWizardModalRun(nullptr);
        platform::ui::setMessageBoxesShown(false);
    }
    PressedWizard(const PressedWizard&) = delete;
    PressedWizard& operator=(const PressedWizard&) = delete;

    int clicks() const { return clicks_; }

private:
    int clicks_ = 0;
};

bool wizardInstall(unsigned n, double& seconds)
{
    Fixture& f = fixture();
    const fs::path device = freshDevice("wizard", n);
    const PressedWizard wizard(WizardPresser::ClickThrough, std::chrono::seconds(120 + (f.product.total >> 20)));
    const bool installed = runInstaller(device, kPayloadWords, seconds);
    f.peakQueue = std::max(f.peakQueue, platform::ui::peakQueueLength(GetCurrentThreadId()));
    if (wizard.clicks() == 0)
        std::fprintf(stderr, "the wizard ended without a click\n");
    return installed && wizard.clicks() > 0;
}

// The process's first wizard pays for what the window layer, its fonts and the resources load on
// first use: one is opened on a device of its own and closed on its first page before the runs.
void openWizardOnce()
{
    freshDevice("first-look", 0);
    const PressedWizard wizard(WizardPresser::CloseOnFirstPage, std::chrono::seconds(120));
    double seconds = 0;
    runApplicationOnce(kPayloadWords, seconds);
    clearInstallations(fixture().root);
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
    openWizardOnce();
    const int result =
            runWithRatios(argc, argv, {{"WizardInstall/manual_time", "SilentInstall/manual_time"}}, RatioOf::Time);
    std::printf("peak of the wizard thread's message queue: %zu messages (%zu files, %.1f MiB)\n", fixture().peakQueue,
                fixture().product.sizes.size(), static_cast<double>(fixture().product.total) / (1u << 20));
    return result;
}
