/*
 * Gathers copy timings and remaining-time estimates in one process-wide store and turns them into
 * semicolon-separated text. The record functions drop their samples until enableTimingTrace() has
 * set the switch, so it has to run before the first sample that matters. The switch is atomic and
 * read without the lock, while the mutex guards the two lists. writeTimingFiles() formats under
 * that lock and writes after releasing it, so slow file access does not hold up a recording
 * thread.
 */
#include "source/kx/instlogic/engine/TimingTrace.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/Format.h"
#include "platform/os/device/DeviceRoot.h"
#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/PlatformFile.h"

namespace {

struct CopySample {
    std::uint32_t start;
    std::uint32_t end;
    std::uint64_t bytes;
};

struct EstimateSample {
    std::uint32_t tick;
    std::int32_t seconds;
};

// The installation thread and the download worker both add samples.
struct TimingRecords {
    std::atomic<bool> enabled {false};
    std::mutex lock;
    std::vector<CopySample> copies;
    std::vector<EstimateSample> estimates;
};

TimingRecords& records()
{
    static TimingRecords* instance = new TimingRecords();  // kept to the end of the process
    return *instance;
}

// Lines end in LF alone, as on the device.
void writeLines(const CString& name, const std::string& content)
{
    const CString path = joinPath(AppFolders::instance().getLogFolder(), name);
    const platform::HostFolderAccess ownFiles;  // beside the log
    HANDLE file = openPlatformFile(path, PF_CREATE_ALWAYS | PF_WRITE, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    // An empty list still leaves an empty file, because the open above has already created or cut
    // it.
    if (!content.empty())
        writeFile(file, content.data(), static_cast<unsigned>(content.size()));
    closePlatformFile(file);
}

}  // namespace

int enableTimingTrace(int value)
{
    records().enabled = true;
    return value;
}

bool isTimingTraceEnabled()
{
    return records().enabled;
}

void recordCopySample(std::uint32_t startTick, std::uint32_t endTick, std::uint64_t bytes)
{
    TimingRecords& all = records();
    if (!all.enabled)
        return;
    std::lock_guard<std::mutex> guard(all.lock);
    all.copies.push_back({startTick, endTick, bytes});
}

void recordEstimateSample(std::uint32_t tick, std::int32_t seconds)
{
    TimingRecords& all = records();
    if (!all.enabled)
        return;
    std::lock_guard<std::mutex> guard(all.lock);
    all.estimates.push_back({tick, seconds});
}

std::uint32_t roundRemainingSeconds(std::uint32_t seconds)
{
    if (seconds == REMAINING_TIME_UNKNOWN)
        return REMAINING_TIME_UNKNOWN;
    if (seconds == 0)
        return 5;
    // Integer division rounds up to the step: 7 gives 11 / 5 * 5 = 10, and 56 to 59 give 60.
    if (seconds < 60)
        return (seconds + 4) / 5 * 5;
    // The sum needs 64 bits, as adding 59 near the top of the 32-bit range would wrap to a small
    // number. 61 gives 120 / 60 * 60 = 120.
    const std::uint64_t minutes = (std::uint64_t {seconds} + 59) / 60 * 60;
    return minutes > 0xFFFFFFFFu ? 0xFFFFFFFFu / 60 * 60 : static_cast<std::uint32_t>(minutes);
}

void writeTimingFiles()
{
    TimingRecords& all = records();
    if (!all.enabled)
        return;
    std::string times;
    std::string estimates;
    {
        std::lock_guard<std::mutex> guard(all.lock);
        // Times count from the first recorded copy. The unsigned differences stay right when the
        // tick counter wraps: 0x10 - 0xFFFFFFF0 is 32.
        const std::uint32_t base = all.copies.empty() ? 0 : all.copies.front().start;
        for (const CopySample& sample : all.copies)
            times += platform::format("%u;%u;%I64u\n", sample.start - base, sample.end - base, sample.bytes);
        const std::uint32_t first = all.estimates.empty() ? 0 : all.estimates.front().tick;
        const std::uint32_t last = all.estimates.empty() ? 0 : all.estimates.back().tick;
        for (const EstimateSample& sample : all.estimates) {
            // An estimate of -1 becomes REMAINING_TIME_UNKNOWN in the cast, passes the rounding
            // unchanged and is printed as -1 again.
            const auto shown =
                    static_cast<std::int32_t>(roundRemainingSeconds(static_cast<std::uint32_t>(sample.seconds)));
            // The last column is the time that really passed until the final estimate, to hold
            // against the estimated seconds beside it.
            estimates += platform::format("%f;%d;%d;%f\n", (sample.tick - first) * 0.001, sample.seconds, shown,
                                          (last - sample.tick) * 0.001);
        }
    }
    writeLines(u"times.csv", times);
    writeLines(u"etr.csv", estimates);
}

void resetTimingTraceForTests()
{
    TimingRecords& all = records();
    std::lock_guard<std::mutex> guard(all.lock);
    all.copies.clear();
    all.estimates.clear();
}
