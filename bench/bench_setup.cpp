// A silent installation of a generated product by the setup program itself, beside the same work
// done plainly. The product is one feature of 10,000 files of mixed text and random bytes (about
// 26 KiB each; fewer files at small sizes), 256 MiB in all unless KX_BENCH_MIB says otherwise,
// described by its "data.xml" and packed with LZMA by the payload builder, with its fastest preset
// (the packing is not timed; the plain side decodes the same stream).
//
// Ours: the stripped setup program as "\Installers\benchproduct" (a program named "setup" is an
// installed product's maintenance copy) and its payload "setup.kxres" beside it on a fresh
// emulated device, started as a child with "silent_mode" and timed from spawn to exit; its
// exit code and every installed file's size are checked afterwards. The payload lies beside the
// program rather than appended to it: packing the program in would compress the whole product
// again for every build of the program, while the installer reads the same archive either way.
// Plain: the payload read once with zlib's Adler-32, liblzma decoding the feature's stream, and
// plain writes of the same files. Then the peak memory of each.
//
// Packing the product takes a while at the full size, so what the payload builder makes is kept
// under the build folder, one folder per size (see SetupProduct.h). The builder is relinked whenever the libraries
// below it change, so its age says nothing about the archive format: a kept product that the
// installer can no longer read fails the run, which then names the folder to remove.
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/ChildProcess.h"
#include "bench/DataSize.h"
#include "bench/InstallBench.h"
#include "bench/PeerRatio.h"
#include "bench/ProcessMemory.h"
#include "bench/SetupProduct.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxFiles = 10000;
constexpr size_t kFolders = 100;
// Changes when what the product folder holds changes, so that an older folder is not reused.
constexpr const char* kProductLayout = "v3";

// The product of `bytes`: files of about 26 KiB each, over 100 folders.
SetupProduct product(size_t bytes)
{
    const size_t files = std::clamp<size_t>(bytes / (26u << 10), kFolders, kMaxFiles);
    return setupProduct("setup-" + std::to_string(bytes) + "-" + kProductLayout, files, kFolders, bytes, true);
}

struct Fixture {
    fs::path root;  // the benchmark's folder: the stripped program, the devices and the plain folders
    SetupProduct product;
    long childPeakKib = 0;

    fs::path host(const std::string& name) const { return root / name; }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-setup");
        made.product = product(benchDataBytes(256u << 20));
        stripSetupProgram(made.host("setup"));
        return made;
    }();
    return f;
}

// A fresh device "Install<n>" with the installer in "\Installers".
fs::path placeInstaller(unsigned n)
{
    Fixture& f = fixture();
    const fs::path device = f.host("Install" + std::to_string(n));
    placeSetupProduct(device, f.host("setup"), f.product);
    return device;
}

// One silent installation by the setup program on a fresh device; its time is the iteration's.
void SetupChild(benchmark::State& state)
{
    Fixture& f = fixture();
    const auto deadline = std::chrono::seconds(60 + (f.product.total >> 20));
    unsigned n = 0;
    for (auto _ : state) {
        const fs::path device = placeInstaller(++n);
        const fs::path console = device / "console.txt";
        const ChildRun run = runChild({(device / "Installers/benchproduct").string(), "silent_mode"},
                                      environmentWith("KX_DEVICE_ROOT", device.string()), console, deadline);
        state.SetIterationTime(run.seconds);
        f.childPeakKib = std::max(f.childPeakKib, run.peakKib);
        if (run.exitCode != 0 || !installedAll(device, f.product)) {
            std::fprintf(stderr,
                         "the installer ended with %d%s (a product packed by an older payload builder goes "
                         "with the removal of %s)\n",
                         run.exitCode, run.timedOut ? " at its deadline" : "", f.product.folder.c_str());
            showConsole(console);
            state.SkipWithError("the installation failed");
            break;
        }
        clearInstallations(f.root);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.product.total));
}

// The payload's Adler-32 in one pass, as zlib computes it.
bool plainChecksum(const fs::path& payload)
{
    std::FILE* in = std::fopen(payload.c_str(), "rb");
    if (in == nullptr)
        return false;
    std::vector<unsigned char> buffer(65536);
    uLong sum = adler32(0L, Z_NULL, 0);
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0;)
        sum = adler32(sum, buffer.data(), static_cast<uInt>(got));
    std::fclose(in);
    benchmark::DoNotOptimize(sum);
    return true;
}

// The payload checked once, the feature's stream decoded and its files written into "Plain<n>".
bool plainSetup(unsigned n)
{
    const SetupProduct& p = fixture().product;
    const fs::path folder = fixture().host("Plain" + std::to_string(n));
    return plainChecksum(p.payload()) &&
           plainInstallStream(p.folder / "main.lzma", p.sizes, [&](size_t file) { return folder / p.fileName(file); });
}

void SetupPlain(benchmark::State& state)
{
    timeInstallations(state, plainSetup, fixture().root, fixture().product.total);
}

BENCHMARK(SetupChild)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SetupPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The installer's peak is its whole process's; the plain one's is this program's whole peak while
// it works, and what the work added to what the program held before.
void reportPeakMemory()
{
    Fixture& f = fixture();
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKib("VmRSS:");
    plainSetup(0);
    const long peak = statusKib("VmHWM:");
    clearInstallations(f.root);
    std::printf("peak memory for %.1f MiB: installer %ld KiB, plain %ld KiB (%ld KiB above the %ld KiB held before)\n",
                static_cast<double>(f.product.total) / (1u << 20), f.childPeakKib, peak, peak - before, before);
}

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    fixture();  // the product and its payload are made before anything is timed
    const int result = runWithRatios(argc, argv, {{"SetupChild/manual_time", "SetupPlain/real_time"}}, RatioOf::Time);
    reportPeakMemory();
    return result;
}
