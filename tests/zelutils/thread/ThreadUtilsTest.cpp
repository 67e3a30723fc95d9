// The worker-thread start guard and the bounded join.
#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"
#include "zelutils/thread/CrashTestSupport.h"

using namespace std::chrono_literals;

// Checks how worker threads end and how a join with a limit behaves. Bodies passed to
// startWorkerThread return, throw or crash; joinThreadWithTimeout meets threads that end, an empty
// one, one that joins itself and one that never ends in time. Cases that end the process run in a
// death-test child, and the parent reads its log. The virtual clock is shared by the whole
// process, so one test switches it off again and another enables it only in the child.
TEST(WorkerThreadStartGuard, BodyThatEndsNormallyLeavesTheProcessRunning)
{
    std::atomic<int> runs {0};
    std::thread worker = startWorkerThread([&] { ++runs; });
    worker.join();
    EXPECT_EQ(1, runs.load());
}

// An exception that leaves a std::thread body calls std::terminate, which by default aborts
// without an exit code. The expected code and the closing log line show that the guard takes the
// normal exit instead. The join keeps the child waiting until the worker ends the process.
TEST(WorkerThreadStartGuard, EscapingExceptionEndsTheProcessThroughTheNormalExit)
{
    CrashTestDevice device;
    EXPECT_EXIT(
            {
                LogPrintfA("worker starts");
                startWorkerThread([] { throw std::runtime_error("lost"); }).join();
            },
            ::testing::ExitedWithCode(0xFF), "");  // 0xBADE0000 never leaves as success
    std::string log = device.logText();
    EXPECT_NE(std::string::npos, log.find("Logging finished")) << "the exit-time clean-up ran\n" << log;
}

// The exit code is the same as for an escaping exception, not the 5 that a crash under CrashGuard
// gives.
TEST(WorkerThreadStartGuard, CrashEndsTheProcessThroughTheNormalExit)
{
    CrashTestDevice device;
    EXPECT_EXIT(
            {
                LogPrintfA("worker starts");
                startWorkerThread([] { crashNow(); }).join();
            },
            ::testing::ExitedWithCode(0xFF), "");
    std::string log = device.logText();
    EXPECT_NE(std::string::npos, log.find("Logging finished")) << log;
    EXPECT_NE(std::string::npos, log.find("APPCRASH (C0000005 in THR#")) << "a worker's crash is logged\n" << log;
}

// The longer name has 25 bytes and keeps its first 15, "a-worker-with-a".
TEST(WorkerThreadStartGuard, AWorkerCarriesItsNameCutTo15Bytes)
{
    const struct {
        const char* given;
        std::string seen;
    } cases[] = {{"kx-install", "kx-install"}, {"a-worker-with-a-long-name", "a-worker-with-a"}};
    for (const auto& c : cases) {
        // Written by the worker and read only after the join, so it needs no lock.
        std::string seen;
        std::thread worker = startWorkerThread([&seen] { seen = platform::getCurrentThreadName(); }, c.given);
        worker.join();
        EXPECT_EQ(seen, c.seen);
    }
}

TEST(JoinThreadWithTimeout, JoinsAThreadThatEnds)
{
    // In the second row the thread runs 1500 ms against a limit of 1000 ms, so the join succeeds
    // only because the limit is raised.
    struct Case {
        int64_t limitMs;
        std::chrono::milliseconds runs;
    } cases[] = {
            {10000, 50ms}, {1000, 1500ms},  // a limit below 5000 ms is raised to 5000 ms
    };
    for (const auto& c : cases) {
        std::thread thread([&] { std::this_thread::sleep_for(c.runs); });
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(joinThreadWithTimeout(thread, c.limitMs, "test thread"));
        EXPECT_FALSE(thread.joinable());
        EXPECT_GE(std::chrono::steady_clock::now() - start, c.runs - 10ms);
    }
    // A thread object without a thread counts as joined.
    std::thread none;
    EXPECT_TRUE(joinThreadWithTimeout(none, 5000, "no thread"));
}

TEST(JoinThreadWithTimeout, TheLimitRunsOnTheVirtualClock)
{
    // The thread ends after three virtual seconds, which pass only while the join waits.
    platform::VirtualClock::enable();
    std::thread thread([] { Sleep(3000); });
    // Waits in real time until the thread sleeps on the virtual clock. If the join moved the clock
    // first, the three seconds would start too late.
    for (int waited = 0; waited < 5000 && platform::VirtualClock::waiters() == 0; ++waited)
        std::this_thread::sleep_for(1ms);
    const ULONGLONG before = platform::VirtualClock::now();
    EXPECT_TRUE(joinThreadWithTimeout(thread, 5000, "test thread"));
    EXPECT_FALSE(thread.joinable());
    // The clock advances by the whole limit of 5000 ms, not just the 3000 ms the thread slept.
    EXPECT_EQ(before + 5000, platform::VirtualClock::now());
    platform::VirtualClock::disable();
}

TEST(JoinThreadWithTimeout, ThreadJoiningItselfIsDetached)
{
    std::thread self;
    // The new thread may run before the assignment to self is complete; this promise holds it back
    // until then.
    std::promise<void> assigned;
    std::promise<bool> result;
    self = std::thread([&] {
        assigned.get_future().wait();
        result.set_value(joinThreadWithTimeout(self, 5000, "self"));
    });
    assigned.set_value();
    auto answer = result.get_future();
    ASSERT_EQ(std::future_status::ready, answer.wait_for(10s));
    EXPECT_TRUE(answer.get());
    // The detach happened before the result was set, so reading self here does not race with the
    // thread.
    EXPECT_FALSE(self.joinable());
}

TEST(JoinThreadWithTimeout, ThreadThatDoesNotEndEndsTheProcessWithCode1)
{
    CrashTestDevice device;
    EXPECT_EXIT(
            {
                std::thread stuck([] { std::this_thread::sleep_for(1h); });
                platform::VirtualClock::enable();  // the limit passes without real time
                joinThreadWithTimeout(stuck, 1000, "Terminating the stuck thread");
            },
            ::testing::ExitedWithCode(1), "");
    std::string log = device.logText();
    // The text passed to the join is what identifies the stuck thread in the log.
    EXPECT_NE(std::string::npos, log.find("DBGCHK Terminating the stuck thread ")) << log;
}
