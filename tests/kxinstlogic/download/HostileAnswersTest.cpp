// Answers of a hostile or broken server, met by the downloads of a run: the update bulletin of the
// silent run and of the check for updates, the licence text and a feature package. Each ends in a
// failure within a set time, holding little memory and writing no more than the package's
// announced size.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ResourceWatch.h"
#include "common/SanitizerBuild.h"
#include "kxinstlogic/download/DownloadTestSupport.h"
#include "kxinstlogic/download/PackageStageTestSupport.h"
#include "kxinstlogic/pages/PrerequisitesTestSupport.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/download/FeaturePackages.h"
#include "source/kx/instlogic/pages/LicenseObserver.h"
#include "source/kx/instlogic/pages/PageLicenseLogic.h"

namespace {

using Clock = std::chrono::steady_clock;

// The sanitizer's allocator sets freed blocks aside for a while (its quarantine) rather than
// using them again, so a body whose buffer grows step by step raises the process by each step's
// buffer there, and the more so the longer a loaded machine lets the body pile up: the memory
// bounds have half as much room again in that build.
#if defined(KX_SANITIZER_BUILD)
constexpr std::uint64_t memoryBound(std::uint64_t mib)
{
    return mib * 3 / 2;
}
#else
constexpr std::uint64_t memoryBound(std::uint64_t mib)
{
    return mib;
}
#endif

constexpr DWORD kTimeoutMs = 1000;           // every request's, for the whole test
constexpr std::uint64_t kPackageSize = 200;  // the package's size as its bulletin announces it

// Every download's time-out shortened for one scope.
class ScopedDownloadTimeout {
public:
    explicit ScopedDownloadTimeout(DWORD ms) { Downloader::setTimeoutForTests(ms); }
    ~ScopedDownloadTimeout() { Downloader::setTimeoutForTests(0); }
    ScopedDownloadTimeout(const ScopedDownloadTimeout&) = delete;
    ScopedDownloadTimeout& operator=(const ScopedDownloadTimeout&) = delete;
};

class LicenceEnd : public LicenseObserver {
public:
    void downloadAdvanced(std::uint32_t, std::uint32_t) override { }
    void downloadEnded(int code) override
    {
        std::lock_guard lock(mutex_);
        code_ = code;
        ended_.notify_all();
    }
    // The end's code, or -1 when none came within the time.
    int wait(std::chrono::milliseconds time)
    {
        std::unique_lock lock(mutex_);
        ended_.wait_for(lock, time, [this] { return code_ >= 0; });
        return code_;
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    int code_ = -1;
};

struct Row {
    const char* name;
    std::string path;
    int maxMs;                   // for each download's end
    std::uint64_t maxMemoryMiB;  // what the process may grow by meanwhile
    int licenceCode;             // the licence download's end (a body that is no package leaves no text)
    bool packageStarts;          // false: refused on its headers, before the body
};

}  // namespace

TEST(HostileAnswers, EveryDownloadEndsInTimeWithinItsBounds)
{
    PrerequisitesDevice device;
    TestHttpServer server;
    ScopedDownloadTimeout timeout(kTimeoutMs);
    // Each body that has no end in a run has one here, far behind the bound that must stop it, so
    // that a missing bound shows as a row out of time or memory, not as a hang.
    const Row rows[] = {
            // Each byte within the time-out, four a second.
            {"drip", "/drip/250/1/40", 3500, 8, DOWNLOAD_TRANSFER_FAILED, true},
            // Above the lowest rate: the text answers meet their deadline (four time-outs), the
            // package its size.
            {"drip just above the lowest rate", "/drip/100/10/1500", 6500, 8, DOWNLOAD_TRANSFER_FAILED, true},
            {"chunks without end", "/endless/" + std::to_string(128u << 20), 5000, 64, DOWNLOAD_TRANSFER_FAILED, true},
            // Longer than the package's size; for the text answers whole, but no bulletin or
            // licence.
            {"body past the announced size", "/nolength/8000000", 3000, 40, DOWNLOAD_OK, true},
            // Refused before a byte of the body is read.
            {"a huge Content-Length", "/hugelength", 1500, 8, DOWNLOAD_TRANSFER_FAILED, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CString url = wide(server.url(row.path));
        const auto bound = std::chrono::milliseconds(row.maxMs);
        {
            SCOPED_TRACE("the bulletin of the silent run and the check for updates");
            auto controller = device.makeController(server.url(row.path));
            PagePrerequisitesLogic logic(*controller, controller->getDownloader());
            const MemoryPeak memory;
            const auto start = Clock::now();
            EXPECT_FALSE(logic.runUnattended());
            EXPECT_LT(Clock::now() - start, bound);
            EXPECT_LE(memory.risenMiB(), memoryBound(row.maxMemoryMiB));
            EXPECT_FALSE(controller->hasUpdateBulletin());
        }
        {
            SCOPED_TRACE("the licence text");
            auto controller = device.makeController("");
            PageLicenseLogic logic(*controller);
            LicenceEnd end;
            logic.setObserver(&end);
            const MemoryPeak memory;
            const auto start = Clock::now();
            logic.startDownload(url);
            EXPECT_EQ(end.wait(bound), row.licenceCode);
            EXPECT_LT(Clock::now() - start, bound);
            EXPECT_LE(memory.risenMiB(), memoryBound(row.maxMemoryMiB));
            EXPECT_TRUE(logic.getLicenceText().IsEmpty());
            logic.stopDownload(true);
            logic.setObserver(nullptr);
        }
        {
            SCOPED_TRACE("a feature package");
            auto controller = device.makeController("");
            PackageStageRecorder recorder;
            const CString path = joinPath(controller->getWorkFolder(), u"package");
            FileWatch written(device.host((path + u".part").GetString()));
            const auto start = Clock::now();
            {
                FeaturePackages stage(recorder, *controller);
                stage.addPackage(Feature::create(u"P"), url, kPackageSize, path);
                stage.startDownloads(&recorder);
                while ((recorder.events().empty() || recorder.events().back() != "all done") &&
                       Clock::now() - start < bound)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                EXPECT_LT(Clock::now() - start, bound);
                controller->getDownloader().cancelAll();
            }
            const auto events = recorder.events();
            EXPECT_NE(std::find(events.begin(), events.end(), "finished 3"), events.end());
            EXPECT_EQ(std::find(events.begin(), events.end(), "started P") != events.end(), row.packageStarts);
            EXPECT_LE(written.stop(), kPackageSize);
            EXPECT_FALSE(device.exists(path.GetString()));
            EXPECT_FALSE(device.exists((path + u".part").GetString()));
        }
    }
}
