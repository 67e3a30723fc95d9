// One feature installed onto the emulated device through the installation process, beside the
// same work done plainly: liblzma decoding the feature's stream and plain writes of the same
// files. The feature holds 2,000 files of mixed text and random bytes, 64 MiB in all unless
// KX_BENCH_MIB says otherwise; each run installs into a fresh folder. Then the peak memory of an
// installation of half and of the whole size.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/DataSize.h"
#include "bench/PeerRatio.h"
#include "bench/PlainInstall.h"
#include "bench/ProcessMemory.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

namespace {

constexpr unsigned kFiles = 2000;

int run(const std::string& command)
{
    return std::system(command.c_str());
}

struct Fixture {
    std::filesystem::path root;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    std::vector<size_t> sizes;
    size_t total = 0;

    std::filesystem::path host(const std::string& name) const { return root / name; }

    // The product tree, "\setup.kxres" with its feature package and the package's stream alone.
    void build(size_t bytes)
    {
        std::filesystem::remove_all(host("product"));
        std::mt19937 rng(7);
        sizes.assign(kFiles, 0);
        total = 0;
        for (unsigned i = 0; i < kFiles; ++i) {
            // Sizes between half and one and a half times the mean.
            const size_t mean = bytes / kFiles;
            sizes[i] = mean / 2 + (mean == 0 ? 0 : rng() % (mean + 1));
            total += sizes[i];
            const std::filesystem::path file =
                    host("product/tree/d" + std::to_string(i % 40) + "/f" + std::to_string(i) + ".dat");
            std::filesystem::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary) << productFileData(sizes[i], rng);
        }
        std::ofstream(host("product/payload.txt")) << "package Feature/Main lzma\n  folder <TARGETDIR> tree\n";
        const std::string builder = KX_PAYLOAD_BUILDER;
        const std::string description = host("product/payload.txt").string();
        if (run("'" + builder + "' '" + description + "' '" + host("setup.kxres").string() + "'") != 0 ||
            run("'" + builder + "' --stream Feature/Main '" + description + "' '" + host("main.lzma").string() + "'") !=
                    0)
            std::abort();
    }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-install");
        made.build(benchDataBytes(64u << 20));
        return made;
    }();
    return f;
}

// One installation of the feature into "\Install<n>" through the process; false on failure.
bool installOnce(unsigned n)
{
    Fixture& f = fixture();
    PayloadArchive archive(f.hal);
    int error = 0;
    if (!archive.open(u"\\setup.kxres", error))
        return false;
    InstallerController controller(f.hal, f.hal);
    auto top = Feature::create(u"Feature");
    auto main = Feature::create(u"Main");
    top->addSubFeature(main);
    main->setRequiredSpace(f.total);
    controller.getSelectedFeatures().insert(main);
    controller.getItemMap().addItem(*main, ITEM_ARCHIVE_ENTRY, u"Feature/Main", 1);
    controller.setInstalledLog(std::make_shared<InstalledLog>());
    CString folder = u"\\Install";
    folder += CString(std::to_string(n).c_str());
    controller.getPathContext().setBaseFolder(folder);
    InstallationSteps steps;
    InstallationProcess process(controller, archive, nullptr, steps);
    process.start();
    process.join();
    if (process.getState() != InstallationProcess::Done)
        std::fprintf(stderr, "installation state %d, result %d\n", process.getState(), controller.getInstallResult());
    return process.getState() == InstallationProcess::Done;
}

void clearInstallations()
{
    Fixture& f = fixture();
    for (const auto& entry : std::filesystem::directory_iterator(f.root)) {
        if (entry.path().filename().string().rfind("Install", 0) == 0 ||
            entry.path().filename().string().rfind("Plain", 0) == 0)
            std::filesystem::remove_all(entry.path());
    }
}

void InstallOurs(benchmark::State& state)
{
    unsigned n = 0;
    for (auto _ : state) {
        if (!installOnce(++n)) {
            state.SkipWithError("the installation failed");
            break;
        }
        state.PauseTiming();
        clearInstallations();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture().total));
}

// liblzma decodes the same stream; its bytes are written, in order, into files of the same sizes
// and folders.
bool plainInstall(const std::filesystem::path& folder)
{
    Fixture& f = fixture();
    return plainInstallStream(f.host("main.lzma"), f.sizes, [&folder](size_t file) {
        return folder / ("d" + std::to_string(file % 40)) / ("f" + std::to_string(file) + ".dat");
    });
}

void InstallPlain(benchmark::State& state)
{
    unsigned n = 0;
    for (auto _ : state) {
        if (!plainInstall(fixture().host("Plain" + std::to_string(++n)))) {
            state.SkipWithError("the plain installation failed");
            break;
        }
        state.PauseTiming();
        clearInstallations();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture().total));
}

BENCHMARK(InstallOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InstallPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// Peak memory above the resident set for one installation of a feature of `bytes`.
long installationPeakKib()
{
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKib("VmRSS:");
    installOnce(0);
    const long peak = statusKib("VmHWM:") - before;
    clearInstallations();
    return peak;
}

void reportPeakMemory()
{
    Fixture& f = fixture();
    const size_t full = benchDataBytes(64u << 20);
    f.build(full / 2);
    const long half = installationPeakKib();
    f.build(full);
    const long whole = installationPeakKib();
    std::printf("peak memory of an installation: %ld KiB for %zu MiB, %ld KiB for %zu MiB\n", half, (full / 2) >> 20,
                whole, full >> 20);
}

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    fixture();  // the product and its payload are made before anything is timed
    const int result = runWithRatios(argc, argv, {{"InstallOurs/real_time", "InstallPlain/real_time"}});
    reportPeakMemory();
    return result;
}
