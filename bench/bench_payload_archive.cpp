// Extraction of payload entries into files, beside the programs that do the same work alone: an
// LZMA entry against "xz -dc --format=lzma" of the same stream, a deflated entry against a plain
// zlib inflate loop, a stored entry (whose check we also compute) against "dd bs=64k". Then the
// peak memory of each extraction for half and the whole size; an LZMA extraction holds the
// stream's dictionary (8 MiB here), or less for an entry smaller than that. Each extraction runs
// in a child process of its own, which reports its peak above what it held with the archive open.
// The size comes from KX_BENCH_MIB (default 64).
#include <malloc.h>
#include <stdlib.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchDeviceRoot.h"
#include "bench/ChildProcess.h"
#include "bench/DataSize.h"
#include "bench/PeerRatio.h"
#include "bench/ProcessMemory.h"
#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/archive/ArchiveWriter.h"
#include "source/kx/instlogic/archive/FileEntrySink.h"
#include "source/kx/instlogic/archive/HalFileWriteStream.h"
#include "source/kx/instlogic/archive/MemoryReadStream.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"

namespace {

// Words, numbers and now and then a run of random bytes: compresses about as a product's files do.
std::vector<std::uint8_t> payloadData(size_t size, unsigned seed)
{
    static const char* const kWords[] = {"installer ",
                                         "device ",
                                         "feature ",
                                         "<File Name=\"",
                                         "\" Size=\"",
                                         "registry\r\n",
                                         "HKEY_LOCAL_MACHINE\\Software\\",
                                         "0x",
                                         "\t",
                                         "version "};
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        const unsigned pick = rng() % 16;
        if (pick < 10) {
            for (const char* c = kWords[pick]; *c; ++c)
                out.push_back(static_cast<std::uint8_t>(*c));
        } else if (pick < 15) {
            for (char c : std::to_string(rng() % 100000))
                out.push_back(static_cast<std::uint8_t>(c));
        } else {
            for (unsigned n = rng() % 64; n > 0; --n)
                out.push_back(static_cast<std::uint8_t>(rng()));
        }
    }
    out.resize(size);
    return out;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const void* bytes, size_t size)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

std::vector<std::uint8_t> deflated(const std::vector<std::uint8_t>& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<std::uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

// The device root, the peers' input files and "\payload.kxres" with the entries "Lzma",
// "Deflate" and "Stored" of `size` decoded bytes each.
struct Fixture {
    std::filesystem::path root;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    size_t size = 0;

    std::filesystem::path host(const char* name) const { return root / name; }

    void build(size_t bytes)
    {
        size = bytes;
        const std::vector<std::uint8_t> data = payloadData(size, 5);
        writeFile(host("data.bin"), data.data(), data.size());
        const std::string command =
                "xz --format=lzma -6 -c '" + host("data.bin").string() + "' > '" + host("stream.lzma").string() + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
        const std::string lzma = readFile(host("stream.lzma"));
        const std::vector<std::uint8_t> lzmaBytes(lzma.begin(), lzma.end());
        const std::vector<std::uint8_t> zlibBytes = deflated(data);
        writeFile(host("stream.zlib"), zlibBytes.data(), zlibBytes.size());
        writeFile(host("payload.kxres"), "", 0);
        auto target = std::make_shared<HalFileWriteStream>();
        if (!target->open(hal, u"\\payload.kxres"))
            std::abort();
        ArchiveWriter writer(target, 0);
        int error = 0;
        const struct {
            const char16_t* name;
            std::uint32_t method;
            const std::vector<std::uint8_t>& stored;
        } entries[] = {{u"Lzma", ARCHIVE_METHOD_LZMA, lzmaBytes},
                       {u"Deflate", ARCHIVE_METHOD_ZLIB, zlibBytes},
                       {u"Stored", ARCHIVE_METHOD_STORED, data}};
        for (const auto& entry : entries) {
            MemoryReadStream source(entry.stored);
            if (!writer.addEntry(entry.name, entry.method, source, size, error))
                std::abort();
        }
        if (!writer.finish(error))
            std::abort();
    }
};

Fixture& fixture()
{
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-archive");
        made.build(benchDataBytes(64u << 20));
        return made;
    }();
    return f;
}

// Extracts one entry of the archive into "\out.bin", whose size is then `size`; the stored copy
// answers with the file sink's end, which is false by design, so its result is the file's size.
bool extractToFile(const std::shared_ptr<LocalHal>& hal, PayloadArchive& archive, const char16_t* name, size_t size)
{
    FileEntrySink sink;
    if (!sink.open(hal, u"\\out.bin"))
        return false;
    const bool extracted = archive.extractEntry(name, sink);
    return extracted || std::filesystem::file_size(platform::deviceRoot() / "out.bin") == size;
}

bool extractToFile(PayloadArchive& archive, const char16_t* name)
{
    Fixture& f = fixture();
    return extractToFile(f.hal, archive, name, f.size);
}

void runOurs(benchmark::State& state, const char16_t* name)
{
    Fixture& f = fixture();
    PayloadArchive archive(f.hal);
    int error = 0;
    if (!archive.open(u"\\payload.kxres", error))
        state.SkipWithError("the archive does not open");
    for (auto _ : state) {
        if (!extractToFile(archive, name))
            state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}

void runCommand(benchmark::State& state, const std::string& command)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the peer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}

void LzmaOurs(benchmark::State& state)
{
    runOurs(state, u"Lzma");
}
void LzmaXz(benchmark::State& state)
{
    const Fixture& f = fixture();
    runCommand(state,
               "xz -dc --format=lzma '" + f.host("stream.lzma").string() + "' > '" + f.host("out.bin").string() + "'");
}
void DeflateOurs(benchmark::State& state)
{
    runOurs(state, u"Deflate");
}
// A plain inflate loop over the zlib stream, writing to a file.
void DeflateZlibLoop(benchmark::State& state)
{
    const Fixture& f = fixture();
    std::vector<std::uint8_t> in(65536);
    std::vector<std::uint8_t> out(65536);
    for (auto _ : state) {
        std::FILE* source = std::fopen(f.host("stream.zlib").c_str(), "rb");
        std::FILE* target = std::fopen(f.host("out.bin").c_str(), "wb");
        z_stream stream {};
        inflateInit(&stream);
        int ret = Z_OK;
        while (ret != Z_STREAM_END) {
            stream.avail_in = static_cast<uInt>(std::fread(in.data(), 1, in.size(), source));
            if (stream.avail_in == 0)
                break;
            stream.next_in = in.data();
            do {
                stream.next_out = out.data();
                stream.avail_out = static_cast<uInt>(out.size());
                ret = inflate(&stream, Z_NO_FLUSH);
                std::fwrite(out.data(), 1, out.size() - stream.avail_out, target);
            } while (stream.avail_out == 0);
        }
        inflateEnd(&stream);
        std::fclose(source);
        std::fclose(target);
        if (ret != Z_STREAM_END)
            state.SkipWithError("inflate failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}
void StoredOurs(benchmark::State& state)
{
    runOurs(state, u"Stored");
}
void StoredDd(benchmark::State& state)
{
    const Fixture& f = fixture();
    runCommand(state, "dd bs=64k status=none if='" + f.host("data.bin").string() + "' of='" +
                              f.host("out.bin").string() + "'");
}

BENCHMARK(LzmaOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LzmaXz)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeflateOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DeflateZlibLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoredOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoredDd)->Unit(benchmark::kMillisecond)->UseRealTime();

// The child that the peak memory is measured in: "--peak-child ENTRY SIZE" extracts the entry of
// "\payload.kxres" on the device root it is given into "\out.bin" (of SIZE bytes then). It
// writes its peak resident memory once the archive is open and again after the extraction, as
// "opened <KiB> extracted <KiB>", and exits 0 when that worked. (The kernel's count of a child's
// peak cannot serve: a child starts with its parent's peak as its own.)
constexpr const char* kPeakChild = "--peak-child";

int runPeakChild(const std::string& entry, size_t size)
{
    auto hal = std::make_shared<LocalHal>();
    PayloadArchive archive(hal);
    int error = 0;
    if (!archive.open(u"\\payload.kxres", error))
        return 1;
    const long opened = statusKib("VmHWM:");
    const std::u16string name(entry.begin(), entry.end());
    if (!extractToFile(hal, archive, name.c_str(), size))
        return 1;
    std::printf("opened %ld extracted %ld\n", opened, statusKib("VmHWM:"));
    return 0;
}

// Peak memory of an extraction of the entry above what the process held with the archive open,
// in a child process of this program: a fresh process, so that memory which this one freed
// earlier and keeps cannot hide what the extraction takes. The program ends when the child fails.
long extractionPeakKib(const char* entry)
{
    Fixture& f = fixture();
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const ChildRun run = runChild({self.string(), kPeakChild, entry, std::to_string(f.size)},
                                  environmentWith("KX_DEVICE_ROOT", f.root.string()), f.host("child.txt"),
                                  std::chrono::seconds(600));
    std::ifstream report(f.host("child.txt"));
    std::string opened, extracted;
    long before = -1, peak = -1;
    if (run.exitCode != 0 || !(report >> opened >> before >> extracted >> peak) || opened != "opened" ||
        extracted != "extracted") {
        std::fprintf(stderr, "the child extracting %s failed\n", entry);
        std::exit(1);
    }
    return peak - before;
}

void reportPeakMemory()
{
    Fixture& f = fixture();
    const size_t full = f.size;
    const struct {
        const char* what;
        const char* name;
    } entries[] = {{"LZMA", "Lzma"}, {"deflate", "Deflate"}, {"stored", "Stored"}};
    long peaks[2][3] = {};
    for (int pass = 0; pass < 2; ++pass) {
        f.build(pass == 0 ? full / 2 : full);
        for (int i = 0; i < 3; ++i)
            peaks[pass][i] = extractionPeakKib(entries[i].name);
    }
    for (int i = 0; i < 3; ++i)
        std::printf("peak memory of a %s extraction: %ld KiB for %zu MiB, %ld KiB for %zu MiB\n", entries[i].what,
                    peaks[0][i], (full / 2) >> 20, peaks[1][i], full >> 20);
}

}  // namespace

int main(int argc, char** argv)
{
    // Large blocks come from the system and go back to it when freed, so that the resident peak
    // of each extraction shows what that extraction allocated.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    if (argc == 4 && std::strcmp(argv[1], kPeakChild) == 0)
        return runPeakChild(argv[2], std::strtoull(argv[3], nullptr, 10));
    const int result = runWithRatios(argc, argv,
                                     {{"LzmaOurs/real_time", "LzmaXz/real_time"},
                                      {"DeflateOurs/real_time", "DeflateZlibLoop/real_time"},
                                      {"StoredOurs/real_time", "StoredDd/real_time"}});
    reportPeakMemory();
    return result;
}
