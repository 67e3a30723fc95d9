// A silent installation of a generated product by the setup program itself, beside the same work
// done plainly. The product is one feature of 10,000 files of mixed text and random bytes (about
// 26 KiB each; fewer files at small sizes), 256 MiB in all unless KX_BENCH_MIB says otherwise,
// described by its "data.xml" and packed with LZMA by the payload builder.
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
// Packing the product takes minutes at the full size, so what the payload builder makes is kept
// under the build folder, one folder per size. The builder is relinked whenever the libraries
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
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/ChildProcess.h"
#include "bench/DataSize.h"
#include "bench/InstallBench.h"
#include "bench/PeerRatio.h"
#include "bench/ProcessMemory.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxFiles = 10000;
constexpr size_t kFolders = 100;
// Changes when what the product folder holds changes, so that an older folder is not reused.
constexpr const char* kProductLayout = "v2";

std::string fileName(size_t file)
{
    return "d" + std::to_string(file % kFolders) + "/f" + std::to_string(file) + ".dat";
}

// The project: one feature "Main", preselected, whose content lists every file of the product
// tree. (A product whose features are all required shows no feature page, and a silent new
// installation of it selects nothing.)
std::string projectXml(const std::vector<size_t>& sizes, size_t total)
{
    std::vector<std::string> folders(std::min(kFolders, sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string name = "f" + std::to_string(i) + ".dat";
        folders[i % kFolders] += "<File Name=\"" + name + "\" Flags=\"0\" OrigPath=\"tree\\d" +
                                 std::to_string(i % kFolders) + "\\" + name + "\"/>\n";
    }
    std::string xml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<data>\n<Version>3</Version>\n<Variables>\n"
            "<Variable Type=\"ProgramName\" Value=\"Bench Product\"/>\n"
            "<Variable Type=\"ProgramVersion\" Value=\"1.0.0\"/>\n"
            "<Variable Type=\"ProgramUuid\" Value=\"{5B0C4E51-0D2A-4C3F-9E61-7A1D2B3C4D5E}\"/>\n"
            "</Variables>\n<Features>\n"
            "<Feature Name=\"Program\" Prompt=\"\" FullInst=\"Yes\" ReqSpace=\"0\" Digest=\"\" "
            "Timestamp=\"0\" Version=\"\" Desc=\"\">\n<SubFeatures>\n"
            "<Feature Name=\"Main\" Prompt=\"Main\" FullInst=\"Yes\" ReqSpace=\"" +
            std::to_string(total) +
            "\" Digest=\"\" Timestamp=\"0\" Version=\"1.0.0\" Desc=\"\" Presel=\"Default\" Mode=\"Expanded\">\n"
            "<SubFeatures/>\n<Content>\n<Folder Name=\"TARGETDIR\" Flags=\"0\">\n";
    for (size_t d = 0; d < folders.size(); ++d)
        xml += "<Folder Name=\"d" + std::to_string(d) + "\" Flags=\"0\">\n" + folders[d] + "</Folder>\n";
    return xml + "</Folder>\n</Content>\n</Feature>\n</SubFeatures>\n</Feature>\n</Features>\n</data>\n";
}

// The packed product of one size: "setup.kxres", the feature's stream alone "main.lzma" for the
// plain installation, and "sizes.txt", the size of each file in order, written last.
struct Product {
    fs::path folder;
    std::vector<size_t> sizes;
    size_t total = 0;

    fs::path payload() const { return folder / "setup.kxres"; }
    fs::path stream() const { return folder / "main.lzma"; }
};

bool readSizes(const fs::path& list, Product& product)
{
    std::ifstream in(list);
    product.sizes.clear();
    product.total = 0;
    for (size_t size = 0; in >> size;) {
        product.sizes.push_back(size);
        product.total += size;
    }
    return in.eof() && !product.sizes.empty();
}

// Packs a product of about `bytes` into `folder`: the tree, its project and description are made
// in "work" below it and removed once packed.
void packProduct(const fs::path& folder, size_t bytes)
{
    const fs::path work = folder / "work";
    const size_t files = std::clamp<size_t>(bytes / (26u << 10), kFolders, kMaxFiles);
    std::vector<size_t> sizes;
    const size_t total = writeProductTree(work / "tree", files, bytes, 11, fileName, sizes);
    std::ofstream(work / "data.xml") << projectXml(sizes, total);
    std::ofstream(work / "info.xml") << "<InstallerConfiguration InstallerType=\"Full\" "
                                        "InstallerPlat=\"Controller\" TargetPlatMask=\"Wm6\"/>";
    std::ofstream(work / "payload.txt") << "file Data data.xml\nfile InstallerInfo info.xml\n"
                                           "project data.xml\npackage Feature/Main lzma\n"
                                           "  feature Feature/Main\n";
    buildPayloadAndStream(work / "payload.txt", folder / "setup.kxres", folder / "main.lzma");
    fs::remove_all(work);
    std::ofstream list(folder / "sizes.txt");
    for (size_t size : sizes)
        list << size << '\n';
}

// The product of `bytes`, packed now unless the build folder keeps it. The program ends when it
// cannot be made.
Product product(size_t bytes)
{
    Product made;
    made.folder = fs::path(KX_BENCH_CACHE) / ("setup-" + std::to_string(bytes) + "-" + kProductLayout);
    const fs::path list = made.folder / "sizes.txt";
    if (readSizes(list, made))
        return made;
    std::fprintf(stderr, "packing a product of %zu MiB into %s\n", bytes >> 20, made.folder.c_str());
    const fs::path partial = made.folder.string() + ".partial";
    fs::remove_all(partial);
    fs::create_directories(partial);
    packProduct(partial, bytes);
    fs::remove_all(made.folder);
    fs::rename(partial, made.folder);
    if (!readSizes(list, made))
        std::abort();
    return made;
}

struct Fixture {
    fs::path root;  // the benchmark's folder: the stripped program, the devices and the plain folders
    Product product;
    long childPeakKib = 0;

    fs::path host(const std::string& name) const { return root / name; }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-setup");
        made.product = product(benchDataBytes(256u << 20));
        const std::string strip = "strip -o '" + made.host("setup").string() + "' '" KX_SETUP_PROGRAM "'";
        if (std::system(strip.c_str()) != 0)
            std::abort();
        return made;
    }();
    return f;
}

// `to` as a second name of `from` where the file system allows, a copy otherwise.
void linkOrCopy(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_hard_link(from, to, ec);
    if (ec)
        fs::copy_file(from, to);
}

// A fresh device "Install<n>" with the installer in "\Installers".
fs::path placeInstaller(unsigned n)
{
    Fixture& f = fixture();
    const fs::path device = f.host("Install" + std::to_string(n));
    fs::create_directories(device / "Temp");
    fs::create_directories(device / "Installers");
    linkOrCopy(f.host("setup"), device / "Installers/benchproduct");
    linkOrCopy(f.product.payload(), device / "Installers/setup.kxres");
    return device;
}

// True when the device holds every product file, each of its size; the installer's own folder
// is not searched.
bool installedAll(const fs::path& device)
{
    const std::vector<size_t>& sizes = fixture().product.sizes;
    std::vector<bool> seen(sizes.size());
    size_t found = 0;
    for (auto it = fs::recursive_directory_iterator(device); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && name == "Installers") {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || name.size() < 6 || name[0] != 'f' || name.substr(name.size() - 4) != ".dat")
            continue;
        const size_t index = std::strtoul(name.c_str() + 1, nullptr, 10);
        if (index < sizes.size() && !seen[index] && it->file_size() == sizes[index]) {
            seen[index] = true;
            ++found;
        }
    }
    if (found != sizes.size())
        std::fprintf(stderr, "%zu of %zu product files installed with their sizes\n", found, sizes.size());
    return found == sizes.size();
}

void showConsole(const fs::path& console)
{
    std::ifstream in(console);
    std::stringstream text;
    text << in.rdbuf();
    std::fprintf(stderr, "the installer's output:\n%s\n", text.str().c_str());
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
        if (run.exitCode != 0 || !installedAll(device)) {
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
    const Product& p = fixture().product;
    const fs::path folder = fixture().host("Plain" + std::to_string(n));
    return plainChecksum(p.payload()) &&
           plainInstallStream(p.stream(), p.sizes, [&folder](size_t file) { return folder / fileName(file); });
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
