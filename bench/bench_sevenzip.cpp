// Full-backup archives: packing mixed files (text and random, three quarters text) into a 7z
// archive beside "7zz a" with the same LZMA settings (2 MiB dictionary, level 5, one thread), and
// extracting that archive into files beside "7zz x" of the very same archive; then the same data
// saved as a full backup (settings, description, selection through the device access) beside the
// same "7zz a", and that backup restored into a folder of its own beside "7zz x" of it. The size
// comes from KX_BENCH_MIB (default 64).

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
#include "bench/RandomBytes.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/backup/FullBackupRestore.h"
#include "source/kx/instlogic/backup/FullBackupWriter.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/sevenzip/SevenZipReader.h"
#include "source/kx/instlogic/sevenzip/SevenZipWriter.h"

namespace {

// The requested size is split evenly over these files: the default 64 MiB gives 16 files of 4 MiB
// each.
constexpr size_t kFileCount = 16;

// The seed alone fixes the output, since the standard prescribes the sequence of std::mt19937, so
// a rerun at the same size packs the same bytes.
std::vector<unsigned char> textData(size_t size, unsigned seed)
{
    static const char* const kWords[] = {"job ",     "point ",   "<Feature Name=\"", "\" Size=\"", "survey\r\n",
                                         "station ", "offset\t", "12.500 ",          "north ",     "layer "};
    std::mt19937 rng(seed);
    std::vector<unsigned char> out;
    // The loop may overshoot by part of its last token; the longest is 15 characters, so the 32
    // spare bytes spare a reallocation.
    out.reserve(size + 32);
    while (out.size() < size) {
        // Picks 0 to 9 index kWords; 10 and 11 write a number of one to six digits instead, so
        // about one token in six is a number.
        const unsigned pick = rng() % 12;
        if (pick < 10) {
            for (const char* c = kWords[pick]; *c; ++c)
                out.push_back(static_cast<unsigned char>(*c));
        } else {
            for (char c : std::to_string(rng() % 1000000))
                out.push_back(static_cast<unsigned char>(c));
        }
    }
    // Cuts off the tail of the last token, so the caller gets exactly the size it counts with.
    out.resize(size);
    return out;
}

struct Fixture {
    std::filesystem::path root;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    size_t size = 0;
    std::vector<std::string> names;

    std::string host(const std::string& relative) const { return (root / relative).string(); }

    void build(size_t bytes)
    {
        size = 0;
        std::filesystem::create_directories(root / "data" / "sub");
        for (size_t i = 0; i < kFileCount; ++i) {
            // Integer division drops the remainder, and `size` sums what is really written: 100
            // bytes would give 16 files of 6 and a size of 96.
            const size_t fileSize = bytes / kFileCount;
            // Files 3, 7, 11 and 15 are random, the other twelve text. The index is the seed, so
            // no two text files share a seed.
            const auto data = i % 4 == 3 ? randomBytes(fileSize, static_cast<unsigned>(i))
                                         : textData(fileSize, static_cast<unsigned>(i));
            // Odd files go into "data/sub". The name is relative with forward slashes, which
            // serves the host path here and both the device path and the entry name in writeOurs.
            const std::string name = (i % 2 ? "data/sub/file" : "data/file") + std::to_string(i) + ".dat";
            // The temporary stream is closed at the end of this statement, so the file is complete
            // on disk before anything packs it.
            std::ofstream(root / name, std::ios::binary)
                    .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
            names.push_back(name);
            size += fileSize;
        }
    }
};

Fixture& fixture()
{
    // Runs on the first call only. The benchmarks that work on this data call fixture() before
    // their loops, so generating it is not timed.
    static Fixture f = [] {
        Fixture made;
        made.root = makeBenchDeviceRoot("kx-bench-7z");
        made.build(benchDataBytes(64u << 20));
        return made;
    }();
    return f;
}

CString devicePath(const std::string& relative)
{
    return CString(("\\" + relative).c_str());
}

bool writeOurs(const CString& archive)
{
    Fixture& f = fixture();
    SevenZipWriter writer;
    if (!writer.open(f.hal, archive))
        return false;
    // Any file that cannot be added ends the function before close(), so success means that all
    // files were added and the archive was closed.
    for (const std::string& name : f.names) {
        if (!writer.addFile(devicePath(name), CString(name.c_str())))
            return false;
    }
    return writer.close(nullptr);
}

// Writes each entry to a file of its own below "\ours-out", as a restore does.
class FileWriter : public SevenZipExtractCallback {
public:
    explicit FileWriter(std::shared_ptr<LocalHal> hal) : hal_(std::move(hal)) { }

    int openEntry(const CString& name, std::uint64_t) override
    {
        // Entry "data/sub/file1.dat" becomes "\ours-out\data\sub\file1.dat" and its folder
        // "\ours-out\data\sub". The prefix guarantees that ReverseFind meets a backslash.
        CString path = CString(u"\\ours-out\\") + name;
        path.Replace(u'/', u'\\');
        const int slash = path.ReverseFind(u'\\');
        const CString folder = path.Left(slash);
        // Only the last folder is remembered, which saves the call for neighbouring entries of one
        // folder. A new FileWriter starts with none, so createDirectoryRec also meets folders left
        // by an earlier iteration.
        if (folder != lastFolder_) {
            createDirectoryRec(hal_, folder);
            lastFolder_ = folder;
        }
        return file_.openForWrite(hal_, path) ? SEVENZIP_ENTRY_WRITE : SEVENZIP_ENTRY_STOP;
    }
    int writeData(DWORD count, const std::uint8_t* bytes) override
    {
        // A short or negative count from the file becomes 1, a complete write 0.
        return file_.write(bytes, count) == static_cast<std::int32_t>(count) ? 0 : 1;
    }
    // One HalFile serves all entries in turn, so it is closed here before the next entry opens it.
    // Both arguments are ignored.
    void closeEntry(const std::uint64_t*, bool) override { file_.close(); }
    // Folder entries create nothing: openEntry makes folders from the files' paths, so an empty
    // folder would not appear in the output.
    int onFolder(const CString&, const SevenZipEntry&) override { return 0; }
    void onProgress(std::uint64_t) override { }

private:
    std::shared_ptr<LocalHal> hal_;
    HalFile file_;
    CString lastFolder_;
};

void runPeer(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("the peer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture().size));
}

void WriteOurs(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        if (!writeOurs(u"\\ours.7z"))
            state.SkipWithError("writing failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}

void WritePeer(benchmark::State& state)
{
    const Fixture& f = fixture();
    // The old archive is removed first because "7zz a" would otherwise update it instead of
    // packing from nothing. Changing into the root lets the entries be named "data/...", as in
    // writeOurs. The removal and the shell's start count in the peer's time.
    runPeer(state, "rm -f '" + f.host("peer.7z") + "' && cd '" + f.root.string() +
                           "' && 7zz a -bd -bso0 -m0=lzma -mx=5 -md=2m -mmt=1 peer.7z data");
}

void ReadOurs(benchmark::State& state)
{
    Fixture& f = fixture();
    // Lets this benchmark run alone under a filter; after WriteOurs the archive exists and is
    // reused. Either way it is made outside the timed loop.
    if (!std::filesystem::exists(f.root / "ours.7z") && !writeOurs(u"\\ours.7z"))
        state.SkipWithError("writing failed");
    for (auto _ : state) {
        SevenZipReader reader;
        FileWriter writer(f.hal);
        if (!reader.open(f.hal, u"\\ours.7z") || !reader.extractAll(writer))
            state.SkipWithError("extraction failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}

void ReadPeer(benchmark::State& state)
{
    Fixture& f = fixture();
    if (!std::filesystem::exists(f.root / "ours.7z") && !writeOurs(u"\\ours.7z"))
        state.SkipWithError("writing failed");
    // "-y" accepts overwriting, because from the second iteration on the output files already
    // exist and 7zz would stop to ask.
    runPeer(state, "7zz x -y -bd -bso0 -o'" + f.host("peer-out") + "' '" + f.host("ours.7z") + "'");
}

// Every file below "\data" saved; the restore puts them into "\restored".
std::unique_ptr<InstallerController> backupController()
{
    Fixture& f = fixture();
    // The temporary stream closes here, so the settings are on disk before the controller is given
    // their path.
    std::ofstream(f.root / "backup.xml") << "<Backup><Option name=\"Data\"><ItemDesc origin=\"\\data\" "
                                            "folder-mobile=\"\\restored\" include-filter=\"*\"/></Option></Backup>";
    auto controller = std::make_unique<InstallerController>(f.hal, f.hal);
    controller->getInstallData()->getProperties().setProgramVersion(u"1.0.0");
    // The archive path must stay the one that ensureBackup looks for and the restore benchmarks
    // open.
    controller->setBackupPaths(u"\\backup.xml", u"\\full.7z");
    return controller;
}

void FullBackup(benchmark::State& state)
{
    // The controller is set up once outside the timing; each iteration times a new writer's whole
    // run.
    auto controller = backupController();
    for (auto _ : state) {
        FullBackupWriter writer(*controller);
        if (writer.run(nullptr) != FullBackupWriter::kDone)
            state.SkipWithError("the backup failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture().size));
}

bool ensureBackup(InstallerController& controller)
{
    FullBackupWriter writer(controller);
    // The writer runs only when the archive is missing, so a backup left by FullBackup is reused.
    return std::filesystem::exists(fixture().root / "full.7z") || writer.run(nullptr) == FullBackupWriter::kDone;
}

void FullRestore(benchmark::State& state)
{
    auto controller = backupController();
    if (!ensureBackup(*controller))
        state.SkipWithError("the backup failed");
    for (auto _ : state) {
        // Deleting the previous output is kept out of the time, and each restore starts without a
        // "\restored" folder. On the first pass there is nothing to remove, which remove_all
        // accepts.
        state.PauseTiming();
        std::filesystem::remove_all(fixture().root / "restored");
        state.ResumeTiming();
        FullBackupRestore restore(*controller);
        if (restore.open(u"\\full.7z") != FullBackupRestore::kReady || !restore.restore(nullptr))
            state.SkipWithError("the restore failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(fixture().size));
}

void RestorePeer(benchmark::State& state)
{
    Fixture& f = fixture();
    // The controller serves only to make the backup if needed; the extraction itself is the
    // peer's.
    auto controller = backupController();
    if (!ensureBackup(*controller))
        state.SkipWithError("the backup failed");
    runPeer(state, "7zz x -y -bd -bso0 -o'" + f.host("peer-restored") + "' '" + f.host("full.7z") + "'");
}

// Wall-clock time is needed because the peers work in child processes, whose processor time is not
// counted in this one's. It also adds "/real_time" to the benchmark names.
BENCHMARK(WriteOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(WritePeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadOurs)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadPeer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FullBackup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FullRestore)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RestorePeer)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // Each pair is ours, then its peer, and must match the registered names with their suffix.
    // WritePeer stands against both WriteOurs and FullBackup.
    return runWithRatios(argc, argv,
                         {{"WriteOurs/real_time", "WritePeer/real_time"},
                          {"ReadOurs/real_time", "ReadPeer/real_time"},
                          {"FullBackup/real_time", "WritePeer/real_time"},
                          {"FullRestore/real_time", "RestorePeer/real_time"}});
}
