// Products of many small files installed and removed by the setup program itself, beside tar doing
// the same on the same device folder. Each product is one feature of files of 1.25 to 3.75 KiB,
// once all in one folder and once over 1,000 folders (two files a folder at the least), of
// 2,000, 20,000 and 100,000 files unless KX_BENCH_FILES names the counts ("2000,20000": at least
// two, ascending) or KX_BENCH_MIB the largest product's size (then two products: that size and a
// tenth of it).
//
// Each product is packed twice: its package stored, set beside "tar -x" of an uncompressed tar of
// the same tree, and its package LZMA-compressed, set beside "xz -dc | tar -x" of the tar's LZMA
// form made with the same encoder preset. The LZMA products and their peers use the encoder's
// fastest preset 0 rather than the payload builder's 6 (the files' random runs make encoding
// slow), so that the largest products are made in a minute rather than many; the decoding they
// measure stays that of LZMA.
//
// Ours: "setup silent_mode" on a fresh emulated device (the program and its payload placed as
// bench_setup places them), timed from spawn to exit, its exit code and every installed file's
// size checked afterwards; and "setup uninstall_mode silent_mode" of the second largest LZMA
// product. The peers run into the folder the installation writes on a fresh device; then
// "sync -f" writes their tree to the disk, as our installation's own syncs write its files, and
// "rm -r" removes that folder: a removal of files still in the page cache alone would cost the
// peer less than ours, whose files were synced (most on a file system mounted with "discard").
// The peer followed by its sync is set beside ours as a second, durable line.
//
// Every run of a setup program has fixed steps besides its files (its start, the calibration of
// the copy's timing, the installer copy it leaves for maintenance, its records): their time is
// measured apart, as the installation of a product of one file, and taken off the time per file.
// The time per file from one size to the next (the difference of two installations, from which
// the fixed steps drop out) is set beside the peers' difference.
//
// A small product installs in about the time of a start: the stored product of one file,
// installed less its copy-timing calibration (whose time its log gives, printed on a line of its
// own), is set beside a bare start of the same program on the same device, which answers
// "query_version_info" through its exit code and installs nothing: five pairs a repetition, one
// after the other, the median of their ratios. And the smallest stored products are set beside
// "tar x" with the whole run counted, calibration and all.
//
// Each repetition runs every installation and its peers once, one after the other, so that a
// change of the machine's speed meets both sides of a pair; a ratio line gives the median of
// the repetitions' ratios. There are three repetitions unless KX_BENCH_REPEATS says otherwise.
//
// The installation's peak resident memory is printed for each product, and its growth a file from
// each product to the next, an LZMA product's less the growth of its decoder's dictionary.
//
// Then, untimed, each installation once more under "strace -c -f": the system calls a file costs,
// the installation's calls less those of the product of one file, over its files (where strace
// cannot run, the line says so).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/ChildProcess.h"
#include "bench/DataSize.h"
#include "bench/SetupProduct.h"
#include "tools/payload_builder/Encoders.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMeanFileBytes = 2560;
constexpr size_t kManyFolders = 1000;
// Changes when what a product folder holds changes, so that an older folder is not reused.
constexpr const char* kProductLayout = "many-v2";
// Pairs of a bare start and an installation of the product of one file, in each repetition.
constexpr int kStartPairs = 5;
// The log line of an installation that gives its calibration's time, in microseconds after it.
constexpr std::string_view kCalibrationLine = "Copy timing measured in ";

// The file counts: at least two, ascending.
std::vector<size_t> fileCounts()
{
    const std::vector<size_t> full = {2000, 20000, 100000};
    if (const char* text = std::getenv("KX_BENCH_FILES"); text != nullptr && *text != '\0') {
        std::vector<size_t> counts;
        const char* at = text;
        bool good = true;
        while (good && *at != '\0') {
            char* end = nullptr;
            const unsigned long long count = std::strtoull(at, &end, 10);
            good = end != at && count >= 1 && count <= 10000000 && (*end == ',' || *end == '\0') &&
                   (counts.empty() || count > counts.back());
            counts.push_back(count);
            at = *end == ',' ? end + 1 : end;
        }
        if (good && counts.size() >= 2)
            return counts;
        std::fprintf(stderr, "KX_BENCH_FILES=%s is not two or more ascending file counts; using 2000,20000,100000\n",
                     text);
        return full;
    }
    if (const char* text = std::getenv("KX_BENCH_MIB"); text != nullptr && *text != '\0') {
        const size_t bytes = benchDataBytes(0);  // 0: not a size
        if (bytes > 0) {
            const size_t largest = std::max<size_t>(bytes / kMeanFileBytes, 20);
            return {largest / 10, largest};
        }
    }
    return full;
}

int repeats()
{
    const char* text = std::getenv("KX_BENCH_REPEATS");
    if (text == nullptr || *text == '\0')
        return 3;
    char* end = nullptr;
    const long count = std::strtol(text, &end, 10);
    if (*end != '\0' || count < 1 || count > 100) {
        std::fprintf(stderr, "KX_BENCH_REPEATS=%s is not a count from 1 to 100; using 3\n", text);
        return 3;
    }
    return static_cast<int>(count);
}

struct Layout {
    const char* name;
    bool oneFolder;

    size_t folders(size_t files) const { return oneFolder ? 1 : std::clamp<size_t>(files / 2, 1, kManyFolders); }
};
constexpr Layout kLayouts[] = {{"one folder", true}, {"many folders", false}};

// How a product is packed, and the peer that unpacks the same tree from "peer.tar" beside it
// ("%s": the peer's tar, "%d": the folder it fills).
struct Method {
    const char* name;
    const char* cacheName;  // in the names of the kept products: changes with how they are packed
    const char* package;
    const char* builderOptions;
    const char* peerName;
    const char* makePeer;  // a shell command from "tree.tar" to "peer.tar" in the product folder
    const char* peer;
    const char* goal;
};
constexpr Method kMethods[] = {
        {"stored", "stored", "stored", "", "tar x", "mv tree.tar peer.tar", "tar -xf %s -C %d", "at most 3"},
        {"lzma", "lzma-p0", "lzma", "--lzma-preset 0", "xz -dc | tar x", "xz --format=lzma -0 -c tree.tar > peer.tar",
         "xz -dc %s | tar -x -C %d", "at most 2"},
};

// `pattern` with each "%s" replaced by `a` and each "%d" by `b`.
std::string filled(std::string pattern, const std::string& a, const std::string& b)
{
    for (size_t at = 0; (at = pattern.find('%', at)) != std::string::npos && at + 1 < pattern.size();) {
        const std::string& with = pattern[at + 1] == 's' ? a : b;
        pattern.replace(at, 2, with);
        at += with.size();
    }
    return pattern;
}

// The product of `files` files over `folders` folders packed by `method`, with "peer.tar" of its
// tree beside the payload for the method's peer.
SetupProduct manyFilesProduct(size_t files, size_t folders, const Method& method)
{
    const auto peerTar = [&method](const fs::path& tree, const fs::path& into) {
        const std::string tar = "tar -cf '" + (into / "tree.tar").string() + "' -C '" + tree.string() + "' .";
        const std::string peer = "cd '" + into.string() + "' && " + method.makePeer + " && rm -f tree.tar";
        if (std::system(tar.c_str()) != 0 || std::system(peer.c_str()) != 0)
            std::abort();
    };
    const std::string name = std::string(kProductLayout) + "-" + method.cacheName + "-" + std::to_string(files) + "-" +
                             std::to_string(folders);
    return setupProduct(name, files, folders, files * kMeanFileBytes, false, peerTar,
                        PackWith {method.package, method.builderOptions});
}

[[noreturn]] void failRun(const std::string& what, const ChildRun& run, const fs::path& console)
{
    std::fprintf(stderr, "%s ended with %d%s\n", what.c_str(), run.exitCode, run.timedOut ? " at its deadline" : "");
    showConsole(console);
    std::exit(1);
}

std::chrono::seconds deadlineFor(size_t files)
{
    return std::chrono::seconds(120 + files / 20);
}

struct Bench {
    fs::path root;     // the stripped setup program and the devices
    fs::path product;  // the installed product's folder below a device root, as the installer chose it
    fs::path console;

    fs::path host(const std::string& name) const { return root / name; }

    // A setup run with `words` on the device; fails the benchmark when it does not end with 0.
    ChildRun setup(const fs::path& device, const std::vector<std::string>& words, size_t files,
                   const std::string& what) const
    {
        std::vector<std::string> command = {(device / "Installers/benchproduct").string()};
        command.insert(command.end(), words.begin(), words.end());
        const ChildRun run =
                runChild(command, environmentWith("KX_DEVICE_ROOT", device.string()), console, deadlineFor(files));
        if (run.exitCode != 0)
            failRun(what, run, console);
        return run;
    }

    // An installation of `p` on a fresh device "ours", checked; the device is left for a removal.
    ChildRun install(const SetupProduct& p, const std::string& what) const
    {
        const fs::path device = host("ours");
        fs::remove_all(device);
        placeSetupProduct(device, host("setup"), p);
        const ChildRun run = setup(device, {"silent_mode"}, p.sizes.size(), what);
        if (!installedAll(device, p))
            failRun(what + ": not every file installed", run, console);
        return run;
    }

    // A bare start on a fresh device "ours" with `p` placed: the program answers
    // "query_version_info" through its exit code, installing nothing. Fails the benchmark when the
    // program ends by a signal or at its deadline.
    ChildRun bareStart(const SetupProduct& p) const
    {
        const fs::path device = host("ours");
        fs::remove_all(device);
        placeSetupProduct(device, host("setup"), p);
        const ChildRun run = runChild({(device / "Installers/benchproduct").string(), "query_version_info"},
                                      environmentWith("KX_DEVICE_ROOT", device.string()), console, deadlineFor(1));
        if (run.exitCode < 0)
            failRun("setup query_version_info", run, console);
        return run;
    }

    // The time the copy-timing calibration of the installation on device "ours" took, as its log
    // beside the program says; the benchmark fails when the log does not say.
    double calibrationSeconds() const
    {
        for (const auto& entry : fs::directory_iterator(host("ours") / "Installers")) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 8 || name.compare(name.size() - 8, 8, ".log.txt") != 0)
                continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);) {
                if (const size_t at = line.find(kCalibrationLine); at != std::string::npos)
                    return std::strtod(line.c_str() + at + kCalibrationLine.size(), nullptr) / 1e6;
            }
        }
        std::fprintf(stderr, "the installation's log gives no time of its copy-timing calibration\n");
        showConsole(console);
        std::exit(1);
    }

    // A shell command (a peer) timed from spawn to exit; fails the benchmark when it fails.
    double shell(const std::string& command, size_t files) const
    {
        const ChildRun run =
                runChild({"/bin/sh", "-c", command}, environmentWith("LC_ALL", "C"), console, deadlineFor(files));
        if (run.exitCode != 0)
            failRun(command, run, console);
        return run.seconds;
    }

    // The installed product's folder on a fresh device "peer", made empty for a peer to fill.
    fs::path peerFolder() const
    {
        fs::remove_all(host("peer"));
        const fs::path folder = host("peer") / product;
        fs::create_directories(folder);
        return folder;
    }

    // The system calls of an installation of `p` on a fresh device, as "strace -c -f" counts them
    // over every thread; -1 when strace cannot count them here.
    long installCalls(const SetupProduct& p) const
    {
        static const bool straceRuns = std::system("/usr/bin/strace -o /dev/null true >/dev/null 2>&1") == 0;
        if (!straceRuns)
            return -1;
        const fs::path device = host("ours");
        const fs::path counts = host("calls.txt");
        fs::remove_all(device);
        placeSetupProduct(device, host("setup"), p);
        const ChildRun run = runChild({"/usr/bin/strace", "-c", "-f", "-o", counts.string(),
                                       (device / "Installers/benchproduct").string(), "silent_mode"},
                                      environmentWith("KX_DEVICE_ROOT", device.string()), console,
                                      deadlineFor(p.sizes.size()) * 4);
        if (run.exitCode != 0)
            failRun("setup silent_mode under strace", run, console);
        fs::remove_all(device);
        // The last line: "100.00 <seconds> <usecs/call> <calls> [<errors>] total".
        std::ifstream in(counts);
        long calls = -1;
        for (std::string line; std::getline(in, line);) {
            std::istringstream words(line);
            std::string percent, seconds, perCall;
            long count = 0;
            if (line.find("total") != std::string::npos && words >> percent >> seconds >> perCall >> count)
                calls = count;
        }
        return calls;
    }
};

std::string quoted(const fs::path& path)
{
    return "'" + path.string() + "'";
}

double median(std::vector<double> values)
{
    values.erase(std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
                 values.end());
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// What one product's runs measured, one entry per repetition.
struct Figures {
    std::vector<double> setup, peer, sync, removal, rm;
    long peakKib = 0;
    long parentKib = 0;  // this program's own peak when it started the installations
    long calls = -1;  // the installation's system calls, as strace counts them
};

// The installation of `p`, with `removal` its removal; then its peer, its "sync -f", and with
// `removal` "rm -r".
void measure(const Bench& bench, const SetupProduct& p, const Method& method, const std::string& label, bool removal,
             bool peerFirst, Figures& figures)
{
    const size_t files = p.sizes.size();
    const auto ours = [&] {
        const ChildRun run = bench.install(p, label + ": setup silent_mode");
        figures.setup.push_back(run.seconds);
        figures.peakKib = std::max(figures.peakKib, run.peakKib);
        figures.parentKib = std::max(figures.parentKib, run.parentKib);
        if (removal) {
            const ChildRun removed = bench.setup(bench.host("ours"), {"uninstall_mode", "silent_mode"}, files,
                                                 label + ": setup uninstall_mode");
            if (fs::exists(bench.host("ours") / bench.product / "d0"))
                failRun(label + ": the removal left the product's files", removed, bench.console);
            figures.removal.push_back(removed.seconds);
        }
    };
    const auto peer = [&] {
        const fs::path folder = bench.peerFolder();
        figures.peer.push_back(bench.shell(filled(method.peer, quoted(p.folder / "peer.tar"), quoted(folder)), files));
        figures.sync.push_back(bench.shell("sync -f " + quoted(folder), files));
        if (removal)
            figures.rm.push_back(bench.shell("rm -r " + quoted(folder), files));
    };
    if (peerFirst)
        peer();
    ours();
    if (!peerFirst)
        peer();
    fs::remove_all(bench.host("ours"));
    fs::remove_all(bench.host("peer"));
}

// The median over the repetitions of ratio(r).
double medianOf(int repeats, const std::function<double(int)>& ratio)
{
    std::vector<double> ratios;
    for (int r = 0; r < repeats; ++r)
        ratios.push_back(ratio(r));
    return median(ratios);
}

void printRatio(const std::string& what, double ratio, const char* goal)
{
    if (std::isfinite(ratio))
        std::printf("ratio %s = %.2f (goal: %s)\n", what.c_str(), ratio, goal);
    else
        std::printf("ratio %s = n/a (the peer's time did not grow between the sizes)\n", what.c_str());
}

// The difference quotient (b - a) / (d - c), or NaN when the denominator is not positive.
double differenceRatio(double a, double b, double c, double d)
{
    return d > c ? (b - a) / (d - c) : NAN;
}

// Pairs of a bare start and an installation of the stored product of one file, with the time of
// that installation's calibration.
struct StartFigures {
    std::vector<double> bare, install, calibration;
};

// What the runs measured, per method, layout and file count; the fixed steps per method; and the
// start pairs.
struct AllFigures {
    std::vector<std::vector<std::vector<Figures>>> products;
    std::vector<std::vector<double>> fixed;
    StartFigures start;

    AllFigures(size_t counts)
        : products(std::size(kMethods),
                   std::vector<std::vector<Figures>>(std::size(kLayouts), std::vector<Figures>(counts))),
          fixed(std::size(kMethods))
    {
    }
};

// The installation's peak memory is hidden under what this program held when it started it.
bool peakIsOwn(const Figures& f)
{
    return f.peakKib <= f.parentKib;
}

// Time per file: the installation's time less the fixed steps of the same repetition.
double perFile(const Figures& f, size_t count, const std::vector<double>& fixed, int r)
{
    return (f.setup[r] - fixed[r]) / static_cast<double>(count);
}

void printFigures(const std::vector<size_t>& counts, const AllFigures& all)
{
    const int repeatCount = static_cast<int>(all.fixed[0].size());
    std::printf("products of %.2f to %.2f KiB files; medians of %d repetitions\n", kMeanFileBytes / 2 / 1024.0,
                kMeanFileBytes * 1.5 / 1024.0, repeatCount);
    std::printf("many folders: %zu folders for the largest product, at least two files a folder\n",
                kLayouts[1].folders(counts.back()));
    for (size_t m = 0; m < std::size(kMethods); ++m) {
        const Method& method = kMethods[m];
        const std::vector<double>& fixed = all.fixed[m];
        std::printf("\n%s products: fixed steps of a setup run (a product of one file: start, copy-timing "
                    "calibration, installer copy, records): %.1f ms\n",
                    method.name, median(fixed) * 1e3);
        std::printf("%-14s %8s %11s %13s %15s %12s %15s\n", "layout", "files", "setup ms", "per file us",
                    (std::string(method.peerName) + " ms").c_str(), "sync -f ms", "setup peak KiB");
        for (size_t l = 0; l < std::size(kLayouts); ++l) {
            for (size_t c = 0; c < counts.size(); ++c) {
                const Figures& f = all.products[m][l][c];
                const std::string peak = (peakIsOwn(f) ? "<=" : "") + std::to_string(f.peakKib);
                std::printf("%-14s %8zu %11.1f %13.1f %15.1f %12.1f %15s\n", kLayouts[l].name, counts[c],
                            median(f.setup) * 1e3,
                            medianOf(repeatCount, [&](int r) { return perFile(f, counts[c], fixed, r); }) * 1e6,
                            median(f.peer) * 1e3, median(f.sync) * 1e3, peak.c_str());
                if (!f.removal.empty())
                    std::printf("%-14s %8zu removal: setup uninstall_mode %.1f ms, rm -r %.1f ms\n", kLayouts[l].name,
                                counts[c], median(f.removal) * 1e3, median(f.rm) * 1e3);
            }
        }
    }
    std::printf("\n");
}

// The start pairs, and the smallest stored products beside "tar x" with the whole run counted.
void printStart(const std::vector<size_t>& counts, const AllFigures& all)
{
    const StartFigures& s = all.start;
    std::printf("bare start (query_version_info): %.1f ms; the product of one file, stored: %.1f ms; medians of %zu\n",
                median(s.bare) * 1e3, median(s.install) * 1e3, s.bare.size());
    std::printf("copy-timing calibration of the product of one file: %.1f ms\n", median(s.calibration) * 1e3);
    std::vector<double> ratios;
    for (size_t i = 0; i < s.bare.size(); ++i)
        ratios.push_back((s.install[i] - s.calibration[i]) / s.bare[i]);
    printRatio("installation of one file less its calibration / bare start", median(ratios), "at most 2");
    const int repeatCount = static_cast<int>(all.fixed[0].size());
    for (size_t l = 0; l < std::size(kLayouts); ++l) {
        const Figures& f = all.products[0][l][0];
        printRatio(std::to_string(counts[0]) + " files, " + kMethods[0].name + ", " + kLayouts[l].name + ", setup / " +
                           kMethods[0].peerName + ", the whole run (calibration and all)",
                   medianOf(repeatCount, [&](int r) { return f.setup[r] / f.peer[r]; }), kMethods[0].goal);
    }
}

void printRatios(const std::vector<size_t>& counts, const AllFigures& all)
{
    const int repeatCount = static_cast<int>(all.fixed[0].size());
    const size_t a = counts.size() - 2;  // the difference runs over the two largest products
    const size_t b = counts.size() - 1;
    for (size_t m = 0; m < std::size(kMethods); ++m) {
        const Method& method = kMethods[m];
        const std::vector<double>& fixed = all.fixed[m];
        for (size_t l = 0; l < std::size(kLayouts); ++l) {
            const std::vector<Figures>& f = all.products[m][l];
            const std::string in = std::string(", ") + method.name + ", " + kLayouts[l].name;
            printRatio("per-file time at " + std::to_string(counts[b]) + " / at " + std::to_string(counts[0]) +
                               " files" + in,
                       medianOf(repeatCount,
                                [&](int r) {
                                    return perFile(f[b], counts[b], fixed, r) / perFile(f[0], counts[0], fixed, r);
                                }),
                       "at most 1.5");
            printRatio("per-file time from " + std::to_string(counts[a]) + " to " + std::to_string(counts[b]) +
                               " files, setup / " + method.peerName + in,
                       medianOf(repeatCount,
                                [&](int r) {
                                    return differenceRatio(f[a].setup[r], f[b].setup[r], f[a].peer[r], f[b].peer[r]);
                                }),
                       method.goal);
            printRatio("per-file time from " + std::to_string(counts[a]) + " to " + std::to_string(counts[b]) +
                               " files, setup / " + method.peerName + " + sync -f" + in,
                       medianOf(repeatCount,
                                [&](int r) {
                                    return differenceRatio(f[a].setup[r], f[b].setup[r], f[a].peer[r] + f[a].sync[r],
                                                           f[b].peer[r] + f[b].sync[r]);
                                }),
                       "none set");
            if (!f[a].removal.empty())
                printRatio("removal of " + std::to_string(counts[a]) +
                                   " files, setup uninstall_mode / rm -r of a synced tree" + in,
                           medianOf(repeatCount, [&](int r) { return f[a].removal[r] / f[a].rm[r]; }), "none set");
        }
    }
}

// The growth of the installation's peak memory a file from each product to the next. An LZMA
// product's decoder holds a dictionary of the payload builder's size or the stream's, whichever is
// smaller, and touches as much of it as the stream fills: its growth (the products' bytes, up to the
// dictionary's size) is taken off, for the growth beyond the decoder.
void printMemory(const std::vector<size_t>& counts, const AllFigures& all)
{
    const auto dictionary = [](size_t files) {
        return std::min<double>(kLzmaDictionary, static_cast<double>(files * kMeanFileBytes));
    };
    for (size_t m = 0; m < std::size(kMethods); ++m) {
        const bool lzma = std::string_view(kMethods[m].package) == "lzma";
        for (size_t l = 0; l < std::size(kLayouts); ++l) {
            for (size_t c = 0; c + 1 < counts.size(); ++c) {
                const Figures& a = all.products[m][l][c];
                const Figures& b = all.products[m][l][c + 1];
                const double files = static_cast<double>(counts[c + 1] - counts[c]);
                const double growth = static_cast<double>(b.peakKib - a.peakKib) * 1024 / files;
                const double decoder = lzma ? (dictionary(counts[c + 1]) - dictionary(counts[c])) / files : 0;
                if (peakIsOwn(a) || peakIsOwn(b)) {
                    std::printf("peak memory a file from %zu to %zu files, %s, %s = n/a (a peak under this program's "
                                "own %ld KiB)\n",
                                counts[c], counts[c + 1], kMethods[m].name, kLayouts[l].name, a.parentKib);
                    continue;
                }
                std::printf("peak memory a file from %zu to %zu files, %s, %s = %.0f bytes, %.0f beyond the decoder "
                            "(goal: at most 100 beyond it)\n",
                            counts[c], counts[c + 1], kMethods[m].name, kLayouts[l].name, growth, growth - decoder);
            }
        }
    }
}

// The system calls a file costs, per product: "n/a" where strace could not count them.
void printCalls(const std::vector<size_t>& counts, const AllFigures& all)
{
    for (size_t m = 0; m < std::size(kMethods); ++m) {
        for (size_t l = 0; l < std::size(kLayouts); ++l) {
            for (size_t c = 0; c < counts.size(); ++c) {
                const Figures& f = all.products[m][l][c];
                const std::string what = std::string(kMethods[m].name) + ", " + kLayouts[l].name + ", " +
                                         std::to_string(counts[c]) + " files";
                if (f.calls < 0 || counts[c] < 2)
                    std::printf("calls a file, %s = n/a (strace cannot count them here)\n", what.c_str());
                else
                    std::printf("calls a file, %s = %.2f (goal: at most 7; the calls of the product of one file taken off)\n",
                                what.c_str(), static_cast<double>(f.calls) / static_cast<double>(counts[c] - 1));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);  // the benchmark flags the runner passes are accepted and unused
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::vector<size_t> counts = fileCounts();
    const size_t removalCount = counts[counts.size() - 2];
    const int repeatCount = repeats();
    Bench bench;
    bench.root = makeBenchDeviceRoot("kx-bench-many");
    bench.console = bench.host("console.txt");
    stripSetupProgram(bench.host("setup"));

    // Every product is packed before anything is timed: per method, the product of one file, then
    // per layout one product per count.
    std::vector<SetupProduct> singles;
    std::vector<std::vector<std::vector<SetupProduct>>> products;
    for (const Method& method : kMethods) {
        singles.push_back(manyFilesProduct(1, 1, method));
        products.emplace_back();
        for (const Layout& layout : kLayouts) {
            products.back().emplace_back();
            for (size_t count : counts)
                products.back().back().push_back(manyFilesProduct(count, layout.folders(count), method));
        }
    }

    AllFigures all(counts.size());
    for (int r = 0; r < repeatCount; ++r) {
        for (size_t m = 0; m < std::size(kMethods); ++m) {
            all.fixed[m].push_back(bench.install(singles[m], "the product of one file").seconds);
            if (bench.product.empty())  // the first installation shows where the installer puts the product
                bench.product = fs::relative(installedProductFolder(bench.host("ours")), bench.host("ours"));
        }
        for (int k = 0; k < kStartPairs; ++k) {
            all.start.bare.push_back(bench.bareStart(singles[0]).seconds);
            all.start.install.push_back(bench.install(singles[0], "the product of one file").seconds);
            all.start.calibration.push_back(bench.calibrationSeconds());
        }
        for (size_t l = 0; l < std::size(kLayouts); ++l) {
            for (size_t c = 0; c < counts.size(); ++c) {
                for (size_t m = 0; m < std::size(kMethods); ++m) {
                    const std::string label = std::string(kMethods[m].name) + ", " + kLayouts[l].name + ", " +
                                              std::to_string(counts[c]) + " files";
                    Figures& f = all.products[m][l][c];
                    const bool removal = counts[c] == removalCount && m + 1 == std::size(kMethods);
                    measure(bench, products[m][l][c], kMethods[m], label, removal, (r + c + m) % 2 == 1, f);
                    std::fprintf(stderr, "%s, repetition %d: setup %.3f s, %s %.3f s\n", label.c_str(), r + 1,
                                 f.setup.back(), kMethods[m].peerName, f.peer.back());
                }
            }
        }
    }

    std::fprintf(stderr, "counting the system calls of each installation under strace\n");
    for (size_t m = 0; m < std::size(kMethods); ++m) {
        const long single = bench.installCalls(singles[m]);
        for (size_t l = 0; l < std::size(kLayouts); ++l) {
            for (size_t c = 0; c < counts.size(); ++c) {
                Figures& f = all.products[m][l][c];
                if (single >= 0)
                    f.calls = bench.installCalls(products[m][l][c]) - single;
            }
        }
    }

    printFigures(counts, all);
    printStart(counts, all);
    printRatios(counts, all);
    printMemory(counts, all);
    printCalls(counts, all);
    return 0;
}
