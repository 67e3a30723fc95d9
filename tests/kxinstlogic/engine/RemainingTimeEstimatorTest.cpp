// The remaining-time estimate: the weights of small files, the fit, pending downloads, and when a
// new figure reaches the page; and the timing trace with its two files.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/LogCapture.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/RemainingTimeEstimator.h"
#include "source/kx/instlogic/engine/TimingTrace.h"
#include "zelutils/fs/TestDevice.h"

namespace {

struct Reports : RemainingTimeReport {
    std::vector<std::uint32_t> shown;
    void reportRemainingTime(std::uint32_t value, std::uint32_t) override { shown.push_back(value); }
};

std::shared_ptr<Feature> feature(const char16_t* name, std::uint32_t files, std::uint64_t bytes,
                                 std::uint64_t packageBytes = 0)
{
    auto made = Feature::create(name);
    made->setTotalFiles(files);
    made->setEquivalentRequiredSpace(bytes);
    made->setCompressedSize(packageBytes);
    return made;
}

// A run on a fake clock: 100 files of 1 MiB to copy after a calibration of ten empty files that
// took no time and four big files that took 100 ms each (10 MiB/s, no time per file). The copy
// starts `wait` ms after the calibration.
struct ScriptedRun {
    std::uint32_t now = 1000;
    Reports reports;
    RemainingTimeEstimator estimator {&reports, [this] { return now; }};

    explicit ScriptedRun(std::uint32_t wait, std::vector<std::shared_ptr<Feature>> toDownload = {})
    {
        estimator.calibrate(10, 0, 4, 1u << 20, {1000, 1100, 1200, 1300, 1400});
        now += wait;
        estimator.setWork({feature(u"Program", 100, 100u << 20)}, toDownload);
        estimator.beginFeature();
    }
    void copy(int files, std::uint32_t msEach)
    {
        for (int i = 0; i < files; ++i) {
            now += msEach;
            estimator.fileCopied(1u << 20);
        }
    }
};

}  // namespace

TEST(RemainingTimeEstimator, WeighsSmallFilesLikeLargerOnes)
{
    struct Case {
        std::uint64_t size;
        double weight;
    } cases[] = {{0, 0},         {100, 0},         {101, 0},       {102, 1014900},    {200, 39800},
                 {10050, 20100}, {19999, 20000.1}, {20000, 20000}, {5000000, 5000000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_NEAR(RemainingTimeEstimator::effectiveSize(c.size), c.weight, 0.5);
    }
}

TEST(RemainingTimeEstimator, RoundsWhatItShows)
{
    struct Case {
        std::uint32_t seconds;
        std::uint32_t shown;
    } cases[] = {{0, 5},
                 {1, 5},
                 {5, 5},
                 {6, 10},
                 {59, 60},
                 {60, 60},
                 {61, 120},
                 {3599, 3600},
                 {0xFFFFFFFFu, 0xFFFFFFFFu},
                 {0xFFFFFFF0u, 4294967280u},
                 {4294967280u, 4294967280u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(roundRemainingSeconds(c.seconds), c.shown);
    }
}

TEST(RemainingTimeEstimator, ReportsFallsAtOnceAndRisesAfterFifteenSeconds)
{
    {
        LogCapture log;
        ScriptedRun early(0);
        EXPECT_TRUE(log.has("RTE initialized with 10 small files in 0ms and 4 big files in 400ms"));
        early.copy(50, 100);
        EXPECT_TRUE(early.reports.shown.empty()) << "nothing in the first ten seconds after the calibration";
    }
    ScriptedRun run(20000);
    run.copy(1, 100);  // 99 MiB at 10 MiB/s
    EXPECT_EQ(run.reports.shown, std::vector<std::uint32_t> {10});
    run.copy(44, 100);  // 5.5 s: a fall, shown at once
    EXPECT_EQ(run.reports.shown.back(), 5u);

    // The target slows down ten times: the estimate rises, and shows only 15 s after the last.
    const size_t before = run.reports.shown.size();
    run.copy(3, 1000);
    EXPECT_EQ(run.reports.shown.size(), before) << "a rise within 15 s is held back";
    run.copy(12, 1000);
    ASSERT_GT(run.reports.shown.size(), before);
    EXPECT_GT(run.reports.shown.back(), 5u);
}

TEST(RemainingTimeEstimator, PendingDownloadsAddTheirTime)
{
    auto maps = feature(u"Maps", 10, 10u << 20, 5u << 20);
    ScriptedRun run(20000, {maps});
    run.copy(1, 100);
    EXPECT_TRUE(run.reports.shown.empty()) << "a download without a rate leaves the time unknown";

    run.estimator.downloadStarted(maps);
    run.estimator.downloadProgress(1u << 20, 60u << 20);  // 60 s of download, then 1 s to install it
    EXPECT_EQ(run.reports.shown.back(), 120u);
    run.estimator.downloadProgress(1u << 20, 1u << 20);  // now the local copy (9.9 s) is the longer
    EXPECT_EQ(run.reports.shown.back(), 15u);
    run.estimator.downloadFinished();
    run.copy(1, 100);  // 108 files of 1 MiB left
    EXPECT_EQ(run.reports.shown.back(), 10u);
}

TEST(TimingTrace, WritesTheCopyTimesAndTheEstimates)
{
    TestDevice device("kx-timing");
    device.mkdir("logs");
    // The trace stays on for the rest of the process once a test has switched it on.
    if (!isTimingTraceEnabled()) {
        recordCopySample(1, 2, 3);
        writeTimingFiles();
        EXPECT_FALSE(device.exists("logs/times.csv")) << "nothing is kept or written before the trace is on";
    }

    EXPECT_EQ(enableTimingTrace(7), 7);
    resetTimingTraceForTests();
    recordCopySample(1000, 1200, 5000000000ull);
    recordCopySample(1500, 1510, 10);
    recordCopySample(2500, 4000, 0);
    recordEstimateSample(10000, 90);
    recordEstimateSample(40000, 40);
    writeTimingFiles();
    EXPECT_EQ(device.read("logs/times.csv"), "0;200;5000000000\n500;510;10\n1500;3000;0\n");
    EXPECT_EQ(device.read("logs/etr.csv"), "0.000000;90;120;30.000000\n30.000000;40;40;0.000000\n");
}
