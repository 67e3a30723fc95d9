// One feature installed onto the emulated device through the installation process, beside the
// same work done plainly: liblzma decoding the feature's stream and plain writes of the same
// files. The feature holds 2,000 files of mixed text and random bytes, 64 MiB in all unless
// KX_BENCH_MIB says otherwise, packed once with LZMA's fastest preset and kept under the build
// folder; each run installs into a fresh folder. Then the peak memory of an
// installation of half and of the whole size.
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/DataSize.h"
#include "bench/InstallBench.h"
#include "bench/PeerRatio.h"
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

std::string fileName(size_t file)
{
    return "d" + std::to_string(file % 40) + "/f" + std::to_string(file) + ".dat";
}

struct Fixture {
    std::filesystem::path root;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    std::vector<size_t> sizes;
    size_t total = 0;

    std::filesystem::path packed;  // the kept product: "setup.kxres", "main.lzma", "sizes.txt"

    std::filesystem::path host(const std::string& name) const { return root / name; }

    bool readSizes()
    {
        std::ifstream in(packed / "sizes.txt");
        sizes.clear();
        total = 0;
        for (size_t size = 0; in >> size;) {
            sizes.push_back(size);
            total += size;
        }
        return in.eof() && sizes.size() == kFiles;
    }

    // The product of `bytes`, packed once into the build folder (its tree, the payload with its
    // feature package, and the package's stream alone) and kept, "sizes.txt" written last; its
    // payload is "\setup.kxres" on the device.
    void build(size_t bytes)
    {
        packed = std::filesystem::path(KX_BENCH_CACHE) / ("install-" + std::to_string(bytes) + "-v1");
        packOnce(
                packed, [this] { return readSizes(); },
                [&](const std::filesystem::path& into) {
                    std::vector<size_t> made;
                    writeProductTree(into / "work/tree", kFiles, bytes, 7, fileName, made);
                    std::ofstream(into / "work/payload.txt")
                            << "package Feature/Main lzma\n  folder <TARGETDIR> tree\n";
                    buildPayloadAndStream(into / "work/payload.txt", into / "setup.kxres", into / "main.lzma");
                    std::filesystem::remove_all(into / "work");
                    std::ofstream list(into / "sizes.txt");
                    for (size_t size : made)
                        list << size << '\n';
                });
        std::filesystem::remove(host("setup.kxres"));  // the payload of a size made before
        linkOrCopy(packed / "setup.kxres", host("setup.kxres"));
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

void InstallOurs(benchmark::State& state)
{
    timeInstallations(state, installOnce, fixture().root, fixture().total);
}

// liblzma decodes the same stream; its bytes are written, in order, into files of the same sizes
// and folders.
bool plainInstall(const std::filesystem::path& folder)
{
    Fixture& f = fixture();
    return plainInstallStream(f.packed / "main.lzma", f.sizes, [&folder](size_t file) { return folder / fileName(file); });
}

void InstallPlain(benchmark::State& state)
{
    const auto install = [](unsigned n) { return plainInstall(fixture().host("Plain" + std::to_string(n))); };
    timeInstallations(state, install, fixture().root, fixture().total);
}

BENCHMARK(InstallOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(InstallPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportPeakMemory()
{
    Fixture& f = fixture();
    const size_t full = benchDataBytes(64u << 20);
    f.build(full / 2);
    const long half = installationPeakKib(installOnce, f.root);
    f.build(full);
    const long whole = installationPeakKib(installOnce, f.root);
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
