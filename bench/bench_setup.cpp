// A silent installation of a generated product through the installer's road, beside the same work
// done plainly. The product is one feature of 10,000 files of mixed text and random bytes (about
// 26 KiB each; fewer files at small sizes), 256 MiB in all unless KX_BENCH_MIB says otherwise,
// described by its "data.xml" and packed with LZMA by the payload builder.
//
// Ours: the controller loads the project from the payload and initialises, every payload entry's
// Adler-32 is checked (the integrity check that precedes a silent installation), and the
// installation process installs the feature into a fresh folder with its installed log.
// Plain: the payload read once with zlib's Adler-32, liblzma decoding the feature's stream, and
// plain writes of the same files. Then the peak memory of an installation of half and of the whole
// size.
#include <malloc.h>
#include <zlib.h>

#include <algorithm>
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
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

namespace {

constexpr size_t kMaxFiles = 10000;
constexpr size_t kFolders = 100;

std::string fileName(size_t file)
{
    return "d" + std::to_string(file % kFolders) + "/f" + std::to_string(file) + ".dat";
}

// The project: one feature "Main" whose content lists every file of the product tree.
std::string projectXml(const std::vector<size_t>& sizes, size_t total)
{
    std::vector<std::string> folders(std::min(kFolders, sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".dat";
        folders[i % kFolders] += "<File Name=\"" + name + "\" Flags=\"0\" OrigPath=\"tree\\d" +
                                 std::to_string(i % kFolders) + "\\" + name + "\"/>\n";
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n<Version>3</Version>\n<Variables>\n"
                      "<Variable Type=\"ProgramName\" Value=\"Bench Product\"/>\n"
                      "<Variable Type=\"ProgramVersion\" Value=\"1.0.0\"/>\n"
                      "<Variable Type=\"ProgramUuid\" Value=\"{5B0C4E51-0D2A-4C3F-9E61-7A1D2B3C4D5E}\"/>\n"
                      "</Variables>\n<Features>\n"
                      "<Feature Name=\"Program\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" Digest=\"\" "
                      "Timestamp=\"0\" Version=\"\" Desc=\"\">\n<SubFeatures>\n"
                      "<Feature Name=\"Main\" Prompt=\"Main\" FullInst=\"Yes\" ReqSpace=\"" +
                      std::to_string(total) +
                      "\" Digest=\"\" Timestamp=\"0\" Version=\"1.0.0\" Desc=\"\" Presel=\"Required\">\n"
                      "<SubFeatures/>\n<Content>\n<Folder Name=\"TARGETDIR\" Flags=\"0\">\n";
    for (size_t d = 0; d < folders.size(); ++d)
        xml += "<Folder Name=\"d" + std::to_string(d) + "\" Flags=\"0\">\n" + folders[d] + "</Folder>\n";
    return xml + "</Folder>\n</Content>\n</Feature>\n</SubFeatures>\n</Feature>\n</Features>\n</data>\n";
}

struct Fixture {
    std::filesystem::path root;
    std::vector<size_t> sizes;
    size_t total = 0;

    std::filesystem::path host(const std::string& name) const { return root / name; }

    // The product's tree and project, "\setup.kxres" with its payload, and the feature's stream
    // alone for the plain installation.
    void build(size_t bytes)
    {
        std::filesystem::remove_all(host("product"));
        const size_t files = std::clamp<size_t>(bytes / (26u << 10), kFolders, kMaxFiles);
        total = writeProductTree(host("product/tree"), files, bytes, 11, fileName, sizes);
        std::ofstream(host("product/data.xml")) << projectXml(sizes, total);
        std::ofstream(host("product/info.xml")) << "<InstallerConfiguration InstallerType=\"Full\" "
                                                   "InstallerPlat=\"Controller\" TargetPlatMask=\"Wm6\"/>";
        std::ofstream(host("product/payload.txt")) << "file Data data.xml\nfile InstallerInfo info.xml\n"
                                                      "project data.xml\npackage Feature/Main lzma\n"
                                                      "  feature Feature/Main\n";
        buildPayloadAndStream(host("product/payload.txt"), host("setup.kxres"), host("main.lzma"));
    }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-setup");
        made.build(benchDataBytes(256u << 20));
        return made;
    }();
    return f;
}

// One silent installation into "\Install<n>"; false on failure.
bool installOnce(unsigned n)
{
    auto hal = std::make_shared<LocalHal>();
    InstallerOptions options;
    options.silent = true;
    InstallerController controller(options, hal, hal);
    int code = 0;
    if (!controller.loadProject(u"\\setup.kxres", code) || !controller.initialize(code)) {
        std::fprintf(stderr, "the project does not load (%d)\n", code);
        return false;
    }
    PayloadArchive& archive = controller.getPayloadArchive();
    for (unsigned i = 0; i < archive.getEntryCount(); ++i) {
        if (!archive.verifyEntry(archive.getEntry(i).name, code)) {
            std::fprintf(stderr, "payload entry %u fails its check (%d)\n", i, code);
            return false;
        }
    }
    controller.setTargetPlatform(PLATFORM_WM6);
    controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
    controller.selectFeature(controller.getInstallData()->findNode(u"Feature/Main"));
    CString folder = u"\\Install";
    folder += CString(std::to_string(n).c_str());
    controller.getPathContext().setBaseFolder(folder);
    InstallationSteps steps;
    steps.setController(&controller);
    InstallationProcess process(controller, archive, nullptr, steps);
    process.start();
    process.join();
    if (process.getState() != InstallationProcess::Done)
        std::fprintf(stderr, "installation state %d, result %d\n", process.getState(), controller.getInstallResult());
    return process.getState() == InstallationProcess::Done;
}

void SetupOurs(benchmark::State& state)
{
    timeInstallations(state, installOnce, fixture().root, fixture().total);
}

// The payload's Adler-32 in one pass, as zlib computes it.
bool plainChecksum(const std::filesystem::path& payload)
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
    Fixture& f = fixture();
    const std::filesystem::path folder = f.host("Plain" + std::to_string(n));
    return plainChecksum(f.host("setup.kxres")) &&
           plainInstallStream(f.host("main.lzma"), f.sizes, [&folder](size_t file) { return folder / fileName(file); });
}

void SetupPlain(benchmark::State& state)
{
    timeInstallations(state, plainSetup, fixture().root, fixture().total);
}

BENCHMARK(SetupOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SetupPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportPeakMemory()
{
    Fixture& f = fixture();
    const size_t full = benchDataBytes(256u << 20);
    f.build(full / 2);
    const long half = installationPeakKib(installOnce, f.root);
    f.build(full);
    const long whole = installationPeakKib(installOnce, f.root);
    std::printf("peak memory of a silent installation: %ld KiB for %zu MiB, %ld KiB for %zu MiB\n", half,
                (full / 2) >> 20, whole, full >> 20);
}

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    fixture();  // the product and its payload are made before anything is timed
    const int result = runWithRatios(argc, argv, {{"SetupOurs/real_time", "SetupPlain/real_time"}});
    reportPeakMemory();
    return result;
}
