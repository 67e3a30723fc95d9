// The wizard's gallery. "wizard_gallery WIDTHxHEIGHT FOLDER [--pace MS]" installs the sample
// product (Survey Pad) with its installer's wizard on a fresh device with a screen of that size,
// adds a feature to it by a change, updates it from the sample's update location (served on a
// loopback port), removes it, and then takes the newer installer that the update location offers,
// each run answered by taps as a user would, and saves the screen whenever a page or box is ready
// for its first tap: "wizard_WIDTHxHEIGHT_RUN_NN_NAME.png" (RUN install, change, update, uninstall
// or download; NN the picture's number in the run; NAME the page, or "box"). A process sees one screen, so each
// screen size takes a run of its own. Without --pace the runs are headless; with it each tap waits
// MS milliseconds, and where DISPLAY names a display the device is shown there as it goes. What the
// layout check finds in the pictures is written as "wizard_WIDTHxHEIGHT_layout.txt", one fault a
// line.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "httpserver/TestHttpServer.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "tools/gallery/layout/LayoutCheck.h"
#include "tools/gallery/wizard/TappedRun.h"
#include "zellibs/zelutils/fs/AppFolders.h"

namespace {

constexpr int kMaxScreenSide = 4096;
constexpr long kMaxPaceMs = 60000;
constexpr unsigned long long kFreeBytes = 200ull << 20;
constexpr unsigned long long kTotalBytes = 512ull << 20;
// How long a program that a run started may take to end.
constexpr unsigned kStartedRunMs = 60000;

// A device in a temporary folder with the screen of the size and the sample's installer on it,
// removed with the object.
class SampleDevice {
public:
    SampleDevice(int width, int height)
    {
        width_ = width;
        height_ = height;
        std::string pattern = (std::filesystem::temp_directory_path() / "kxwizard-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("wizard_gallery: no temporary device");
            return;
        }
        root_ = pattern;
        std::error_code ec;
        for (const char* folder : {".device", "Temp", "Windows/Start Menu/Programs", "Installers"})
            std::filesystem::create_directories(root_ / folder, ec);
        // The storage has figures of its own, so that the pages show the same space on every host.
        writeProfile(kFreeBytes);
        std::filesystem::copy_file(std::filesystem::path(KX_SAMPLE_OUTPUT) / "SurveyPad",
                                   root_ / "Installers/SurveyPad", ec);
        if (ec) {
            std::fprintf(stderr, "wizard_gallery: no sample installer in %s\n", KX_SAMPLE_OUTPUT);
            return;
        }
        ::setenv("KX_DEVICE_ROOT", root_.c_str(), 1);
        platform::resetDeviceRootForTests();
        // The runs' logs stay on the device rather than beside this program.
        AppFolders::instance().setLogFolder(u"\\logs", 0);
        ready_ = true;
    }
    ~SampleDevice()
    {
        std::error_code ec;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ec);
    }
    SampleDevice(const SampleDevice&) = delete;
    SampleDevice& operator=(const SampleDevice&) = delete;

    bool isReady() const { return ready_; }

    // After the installation, whose pages show the storage's figure, the free space grows to hold
    // the runs' installers where the figure may not: an installer built with the sanitizers is
    // over 200 MB, a change that keeps a maintenance copy of it failed for want of space, and the
    // download stopped at a folder question that no tap answers. The figure counts down by every
    // byte the runs write (a maintenance installer each), and the download asks for two and a half
    // times the file.
    void makeRoomFor(std::uintmax_t bytes)
    {
        if (bytes <= kFreeBytes / 16)
            return;
        writeProfile(bytes * 16);
        platform::resetProfileCache();
    }

private:
    void writeProfile(unsigned long long freeBytes) const
    {
        const unsigned long long totalBytes = std::max(kTotalBytes, freeBytes + (kTotalBytes - kFreeBytes));
        std::ofstream(root_ / ".device" / "profile.ini")
                << "[Screen]\nWidth=" << width_ << "\nHeight=" << height_ << "\n[DiskSpace]\n/=" << freeBytes << ","
                << totalBytes << "\n";
    }

    int width_ = 0;
    int height_ = 0;
    std::filesystem::path root_;
    bool ready_ = false;
};

struct GalleryRun {
    tapped::RunKind kind;
    const char* name;
};
// In this order on one device: the change adds a feature to the install, the removal leaves the
// device without the product, and the download starts from there.
constexpr GalleryRun kRuns[] = {
        {tapped::RunKind::Install, "install"},   {tapped::RunKind::Change, "change"},
        {tapped::RunKind::Update, "update"},     {tapped::RunKind::Uninstall, "uninstall"},
        {tapped::RunKind::Download, "download"},
};

// One run by taps, its pictures saved; false, with the reason, when a picture or the run failed.
bool saveRun(const GalleryRun& galleryRun, const std::string& prefix, const std::filesystem::path& folder,
             const std::string& bulletinUrl, unsigned paceMs)
{
    tapped::TappedRun run = tapped::tappedRun(galleryRun.kind, u"\\Installers\\SurveyPad", bulletinUrl);
    run.paceMs = paceMs;
    bool saved = true;
    run.onShown = [&](const std::string& name) {
        const std::filesystem::path file = folder / (prefix + galleryRun.name + "_" + name + ".png");
        if (!platform::ui::saveScreenPng(file.string())) {
            std::fprintf(stderr, "wizard_gallery: %s was not saved\n", file.c_str());
            saved = false;
            return;
        }
        layout::record(layout::checkScreen(file.stem().string()));
    };
    if (galleryRun.kind == tapped::RunKind::Download) {
        const auto save = run.onShown;
        // The newer installer that Finish starts runs without the live view: nobody would answer
        // its wizard, and it ends at once.
        run.onShown = [save](const std::string& name) {
            save(name);
            if (name.size() > 4 && name.compare(name.size() - 4, 4, "_end") == 0)
                ::unsetenv("DISPLAY");
        };
    }
    const tapped::TappedRunResult result = tapped::runTapped(run);
    for (const std::string& step : result.steps)
        std::printf("%s: %s\n", galleryRun.name, step.c_str());
    // The device goes with the gallery: the installer that the download started ends on it first.
    for (const std::string& started : result.started) {
        if (galleryRun.kind != tapped::RunKind::Download)
            break;
        const std::string program = started.substr(0, started.find('\t'));
        if (tapped::waitForEndedRun(program, kStartedRunMs).empty())
            std::fprintf(stderr, "wizard_gallery: %s, started by the %s run, did not end\n", program.c_str(),
                         galleryRun.name);
    }
    if (!result.failure.empty()) {
        std::fprintf(stderr, "wizard_gallery: the %s run: %s\n", galleryRun.name, result.failure.c_str());
        return false;
    }
    return saved;
}

std::uintmax_t largestFileIn(const std::filesystem::path& folder)
{
    std::uintmax_t largest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code sizeError;
        const std::uintmax_t size = entry.is_regular_file(sizeError) ? entry.file_size(sizeError) : 0;
        if (!sizeError)
            largest = std::max(largest, size);
    }
    return largest;
}

int usage()
{
    std::fprintf(stderr, "usage: wizard_gallery WIDTHxHEIGHT FOLDER [--pace MS]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 5)
        return usage();
    int width = 0, height = 0;
    char rest = 0;
    if (std::sscanf(argv[1], "%dx%d%c", &width, &height, &rest) != 2 || width <= 0 || height <= 0 ||
        width > kMaxScreenSide || height > kMaxScreenSide)
        return usage();
    long paceMs = 0;
    if (argc == 5) {
        char* end = nullptr;
        paceMs = std::strtol(argv[4], &end, 10);
        if (std::strcmp(argv[3], "--pace") != 0 || *end != '\0' || end == argv[4] || paceMs < 0 || paceMs > kMaxPaceMs)
            return usage();
    } else {
        // Nobody watches: no live view, whatever display the caller has.
        ::unsetenv("DISPLAY");
    }
    const std::filesystem::path folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec)) {
        std::fprintf(stderr, "wizard_gallery: %s is not a folder\n", argv[2]);
        return 1;
    }
    SampleDevice device(width, height);
    if (!device.isReady())
        return 1;
    try {
        const TestHttpServer server((std::filesystem::path(KX_SAMPLE_OUTPUT) / "update").string());
        const std::string prefix = "wizard_" + std::string(argv[1]) + "_";
        bool saved = true;
        for (const GalleryRun& run : kRuns) {
            if (run.kind != tapped::RunKind::Install)
                device.makeRoomFor(std::max(largestFileIn(KX_SAMPLE_OUTPUT),
                                            largestFileIn(std::filesystem::path(KX_SAMPLE_OUTPUT) / "update")));
            saved = saveRun(run, prefix, folder, server.url("/files/bulletin.xml"), static_cast<unsigned>(paceMs));
            if (!saved)
                break;
        }
        // What the layout check found in the pictures saved, even when a later run failed.
        if (!layout::writeRecorded((folder / (prefix + "layout.txt")).string()) || !saved)
            return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "wizard_gallery: %s\n", error.what());
        return 1;
    }
    return 0;
}
