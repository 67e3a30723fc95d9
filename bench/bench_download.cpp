// A download with its SHA-1 check from the loopback test server into the device root, against
// `curl -o` of the same url followed by `sha1sum` of the file. 256 MiB (or KX_BENCH_MIB), each
// side the median of five runs; then the peak memory of a download of half and of the whole size.
#include <malloc.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>

#include "bench/DataSize.h"
#include "bench/PeerRatio.h"
#include "bench/ProcessMemory.h"
#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "tests/httpserver/TestHttpServer.h"
#include "zellibs/zelutils/digest/Sha1.h"

namespace {

// The body into "\download.bin" of the device, written as "\download.bin.part" and renamed once
// the downloader has checked its size and digest.
class FileListener : public DownloadListener {
public:
    void onContentLength(DownloadJob&, std::uint64_t) override { }
    void onStart(DownloadJob&) override
    {
        // CREATE_ALWAYS empties a part file left by a failed run. A failed open is not reported
        // here; it shows at the first onData(), which then returns false.
        file_ = CreateFileW(u"\\download.bin.part", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    }
    bool onData(DownloadJob&, std::uint64_t count, const BYTE* bytes) override
    {
        DWORD written = 0;
        return file_ != INVALID_HANDLE_VALUE && WriteFile(file_, bytes, static_cast<DWORD>(count), &written, nullptr) &&
               written == count;
    }
    // Closes the part file before renaming it, and deletes the previous run's result first because
    // MoveFileW does not replace an existing file. A failed rename counts as a failed download:
    // the stored code is then -1, as it is for any code other than DOWNLOAD_OK.
    void onFinished(DownloadJob&, int code, bool&) override
    {
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
        file_ = INVALID_HANDLE_VALUE;
        DeleteFileW(u"\\download.bin");
        const bool placed = code == DOWNLOAD_OK && MoveFileW(u"\\download.bin.part", u"\\download.bin");
        std::lock_guard lock(mutex_);
        code_ = placed ? code : -1;
        done_ = true;
        // Notifying with the mutex still held keeps wait() from returning, and its caller from
        // destroying this listener, before notify_all is through.
        finished_.notify_all();
    }
    // Blocks until onFinished() has run. The flag makes it work even when the download ends before
    // the wait begins, and clearing it lets the same listener wait for another download.
    int wait()
    {
        std::unique_lock lock(mutex_);
        finished_.wait(lock, [&] { return done_; });
        done_ = false;
        return code_;
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    // Guards done_ and code_, which onFinished() hands over to wait(); file_ is used by the
    // download callbacks alone and without the lock.
    std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    int code_ = -1;
};

struct Fixture {
    std::filesystem::path folder;
    std::size_t size = 0;
    CString digest;
    std::string sha1sumLine;
    std::unique_ptr<TestHttpServer> server;

    Fixture()
    {
        // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds
        // the real folder name.
        std::string pattern = (std::filesystem::temp_directory_path() / "kx-bench-download-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder = pattern;
        std::filesystem::create_directories(folder / "served");
        std::filesystem::create_directories(folder / "device");
        ::setenv("KX_DEVICE_ROOT", (folder / "device").c_str(), 1);
        platform::resetDeviceRootForTests();
        size = benchDataBytes(256u << 20);
        make("data.bin", size);
        make("half.bin", size / 2);
        server = std::make_unique<TestHttpServer>((folder / "served").string());
    }
    ~Fixture()
    {
        // The server goes before the folder it serves is removed.
        server.reset();
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path served(const char* name) const { return folder / "served" / name; }
    std::string url(const char* name) const { return server->url(std::string("/files/") + name); }

    // A file of random bytes to serve, with its digest.
    void make(const char* name, std::size_t bytes)
    {
        // Seeding with the size gives a file of the same size the same bytes in every run.
        std::mt19937_64 random(bytes);
        std::vector<std::uint64_t> block(1u << 17);
        std::ofstream out(served(name), std::ios::binary);
        Sha1 sha;
        for (std::size_t at = 0; at < bytes; at += block.size() * 8) {
            for (auto& word : block)
                word = random();
            // A block is 2^17 words of 8 bytes, 1 MiB, and the last one may be cut short: a file
            // of 1.5 MiB is written and hashed as 1 MiB, then 0.5 MiB.
            const std::size_t n = std::min(block.size() * 8, bytes - at);
            out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(n));
            sha.update(block.data(), n);
        }
        if (std::strcmp(name, "data.bin") == 0)
            digest = sha.hexDigest(Sha1::kDigestSize);
    }
};

Fixture& fixture()
{
    // Built at the first call and kept until the process exits, so both benchmarks and the memory
    // measurements share one server and one set of files.
    static Fixture f;
    return f;
}

// The listener lives on this stack frame, so the function must not return before onFinished() has
// run; wait() sees to that. The url is widened character by character, which is right for ASCII
// only.
int downloadOnce(Downloader& downloader, const std::string& url, const CString& digest)
{
    FileListener listener;
    downloader.enqueue(CString(std::u16string(url.begin(), url.end())), digest, 10000, &listener,
                       DownloadBounds::file(0));
    return listener.wait();
}

void DownloadOurs(benchmark::State& state)
{
    Fixture& f = fixture();
    Downloader downloader;
    for (auto _ : state) {
        if (downloadOnce(downloader, f.url("data.bin"), f.digest) != DOWNLOAD_OK)
            state.SkipWithError("the download failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}

void DownloadCurlSha1sum(benchmark::State& state)
{
    Fixture& f = fixture();
    const std::string target = (f.folder / "device" / "peer.bin").string();
    // The loopback request must bypass any proxy set in the environment, hence --noproxy. With &&
    // a failed curl skips sha1sum, and its status reaches pclose().
    const std::string command =
            "curl -s --noproxy '*' -o '" + target + "' '" + f.url("data.bin") + "' && sha1sum '" + target + "'";
    std::string expected = platform::utf16ToUtf8Lossy(f.digest.str());
    // sha1sum prints lower-case hex, so the expected digest is lowered to match. Only its length
    // is compared below, since the file name follows on the same line.
    for (char& c : expected)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        char line[256] = {};
        const bool read = pipe && std::fgets(line, sizeof line, pipe);
        const int status = pipe ? ::pclose(pipe) : -1;
        if (!read || status != 0 || std::strncmp(line, expected.c_str(), expected.size()) != 0)
            state.SkipWithError("the peer failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.size));
}

// Real time is what counts on both sides: the peer's work is done in child processes, which this
// process's CPU time would leave out. One iteration repeated five times gives the five samples for
// the median.
BENCHMARK(DownloadOurs)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
BENCHMARK(DownloadCurlSha1sum)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);

// Peak memory above the resident set during one download of the named file (no digest check).
long downloadPeakKib(const char* name)
{
    Fixture& f = fixture();
    Downloader downloader;
    // Writing 5 here makes Linux reset the peak VmHWM to the current resident size; otherwise the
    // peak of earlier runs would be read below. The temporary stream is closed at the end of the
    // statement, so the reset is done before VmRSS is read.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = statusKib("VmRSS:");
    downloadOnce(downloader, f.url(name), u"");
    return statusKib("VmHWM:") - before;
}

}  // namespace

int main(int argc, char** argv)
{
    // Large blocks come from the system and go back to it when freed, so that the resident peak
    // of a download shows what that download allocated.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    // These names carry the settings of the registrations above, so changing the iterations, the
    // repetitions or the use of real time there means changing them here too.
    const int result = runWithRatios(argc, argv,
                                     {{"DownloadOurs/iterations:1/repeats:5/real_time_median",
                                       "DownloadCurlSha1sum/iterations:1/repeats:5/real_time_median"}});
    // Two sizes tell a fixed cost from a growing one: a download that holds its body in memory
    // would need about twice as much for the whole file as for the half.
    const long half = downloadPeakKib("half.bin");
    const long whole = downloadPeakKib("data.bin");
    std::printf("peak memory of a download: %ld KiB for %zu MiB, %ld KiB for %zu MiB\n", half,
                (fixture().size / 2) >> 20, whole, fixture().size >> 20);
    return result;
}
