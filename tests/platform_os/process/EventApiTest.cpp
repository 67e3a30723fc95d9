// Events: set, reset and waited for, on the host's clock and on the virtual clock.
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/process/EventApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"

using namespace std::chrono_literals;

namespace {

// Closes the event at the end of a test.
struct OwnEvent {
    OwnEvent(bool manualReset, bool set) : handle(CreateEventW(nullptr, manualReset, set, nullptr)) {}
    // Tests that start waiters declare their futures after the event, so those are destroyed first
    // and wait for their threads. The handle is therefore closed only once no waiter uses it.
    ~OwnEvent() { CloseHandle(handle); }
    HANDLE handle;
};

// The virtual clock is one switch for the whole process, so a test must leave it off for those
// that follow. TearDown runs after a failed assertion too.
class EventsOnVirtualClock : public ::testing::Test {
protected:
    void SetUp() override { platform::VirtualClock::enable(); }
    void TearDown() override { platform::VirtualClock::disable(); }
};

TEST(Events, StateAfterCreateSetResetAndAWait)
{
    struct Case {
        bool manualReset;
        bool initial;
        // Results of two zero-time waits in a row on the fresh event. A manual-reset event that
        // starts set answers WAIT_OBJECT_0 twice; an auto-reset one is used up by the first wait,
        // so the second times out.
        DWORD first;
        DWORD second;  // the same event waited for again
    } cases[] = {
            {true, true, WAIT_OBJECT_0, WAIT_OBJECT_0},
            {false, true, WAIT_OBJECT_0, WAIT_TIMEOUT},
            {true, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
            {false, false, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "manual " << c.manualReset << " initial " << c.initial);
        OwnEvent event(c.manualReset, c.initial);
        ASSERT_NE(event.handle, nullptr);
        EXPECT_EQ(c.first, WaitForSingleObject(event.handle, 0));
        EXPECT_EQ(c.second, WaitForSingleObject(event.handle, 0));
        ASSERT_TRUE(SetEvent(event.handle));
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.handle, 0));
        EXPECT_EQ(c.manualReset ? WAIT_OBJECT_0 : WAIT_TIMEOUT, WaitForSingleObject(event.handle, 0));
        // Set once more so that ResetEvent has a signal to clear: for an auto-reset event the wait
        // above has already taken it.
        ASSERT_TRUE(SetEvent(event.handle));
        ASSERT_TRUE(ResetEvent(event.handle));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.handle, 0));
    }
}

TEST(Events, DISABLED_OneSetReleasesOneWaiterOfAnAutoResetEventAndAllOfAManualOne)
{
    for (bool manualReset : {false, true}) {
        SCOPED_TRACE(manualReset ? "manual reset" : "auto reset");
        OwnEvent event(manualReset, false);
        std::atomic<int> waiting {0};
        std::vector<std::future<DWORD>> waiters;
        for (int i = 0; i < 3; ++i)
            waiters.push_back(std::async(std::launch::async, [&] {
                ++waiting;
                return WaitForSingleObject(event.handle, 1500);
            }));
        // The counter only proves that a thread is about to wait, not that it is waiting; the
        // sleep below covers that gap.
        while (waiting.load() < 3)
            std::this_thread::yield();
        std::this_thread::sleep_for(100ms);  // all three are in the wait
        const auto start = std::chrono::steady_clock::now();
        SetEvent(event.handle);
        int released = 0;
        // get() blocks until that waiter is done. With auto reset one waiter takes the signal and
        // the other two run out their 1500 ms, giving 1; with manual reset the event stays set and
        // all three count.
        for (auto& waiter : waiters)
            released += waiter.get() == WAIT_OBJECT_0 ? 1 : 0;
        EXPECT_EQ(manualReset ? 3 : 1, released);
        if (manualReset) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
        }
    }
}

TEST(Events, ATimedWaitEndsAfterItsTime)
{
    OwnEvent event(true, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.handle, 150));
    // The bound is 10 ms below the requested 150 ms, so small differences between the two clocks
    // do not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
}

TEST(Events, ClosedOrForeignHandlesFail)
{
    // Created set, so a wait that still reached the object after the close would return
    // WAIT_OBJECT_0 instead of WAIT_FAILED.
    HANDLE handle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(handle));
    EXPECT_FALSE(SetEvent(handle));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(ResetEvent(handle));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(handle, 0));
    EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
    EXPECT_FALSE(SetEvent(nullptr));

    EXPECT_EQ(nullptr, CreateEventW(nullptr, TRUE, FALSE, u"Shared"));
    EXPECT_EQ(ERROR_NOT_SUPPORTED, GetLastError());
    HANDLE unnamed = CreateEventW(nullptr, TRUE, FALSE, u"");
    EXPECT_NE(nullptr, unnamed);
    CloseHandle(unnamed);
}

TEST_F(EventsOnVirtualClock, DISABLED_AnotherThreadsWaitEndsWhenTheClockPassesItsTime)
{
    OwnEvent event(true, false);
    auto waiter = std::async(std::launch::async, [&] { return WaitForSingleObject(event.handle, 1000); });
    platform::VirtualClock::advance(999);
    EXPECT_EQ(std::future_status::timeout, waiter.wait_for(300ms)) << "only the clock ends the wait";
    platform::VirtualClock::advance(1);
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));
    EXPECT_EQ(WAIT_TIMEOUT, waiter.get());

    // The clock is not advanced in this half, so SetEvent alone can end the wait.
    auto released = std::async(std::launch::async, [&] { return WaitForSingleObject(event.handle, 1000); });
    EXPECT_EQ(std::future_status::timeout, released.wait_for(100ms));
    SetEvent(event.handle);
    ASSERT_EQ(std::future_status::ready, released.wait_for(10s));
    EXPECT_EQ(WAIT_OBJECT_0, released.get());
}

TEST_F(EventsOnVirtualClock, TheDriversOwnWaitMovesTheClock)
{
    OwnEvent event(false, false);
    const ULONGLONG before = platform::VirtualClock::now();
    const auto start = std::chrono::steady_clock::now();
    // No advance() is called: the waiting test thread moves the clock itself, by exactly 60000 ms,
    // while less than 5 s may pass on the host.
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.handle, 60000));
    EXPECT_EQ(before + 60000, platform::VirtualClock::now());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // A thread that sets the event after a virtual second is seen within a longer wait.
    std::thread setter([&] {
        Sleep(1000);
        SetEvent(event.handle);
    });
    // The setter's Sleep runs on the same virtual clock, so its 1000 ms end inside these 3000 ms
    // and the signal must win over the timeout.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.handle, 3000));
    setter.join();
}

TEST_F(EventsOnVirtualClock, SwitchingTheClockOffLetsTheRestOfTheWaitRunForReal)
{
    OwnEvent event(true, false);
    auto waiter = std::async(std::launch::async, [&] { return WaitForSingleObject(event.handle, 400); });
    platform::VirtualClock::advance(200);
    std::this_thread::sleep_for(50ms);
    const auto start = std::chrono::steady_clock::now();
    platform::VirtualClock::disable();
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));
    EXPECT_EQ(WAIT_TIMEOUT, waiter.get());
    // Of the 400 ms, 200 passed virtually, so about 200 remain to be waited for real; 150 leaves a
    // margin. A waiter that started only after the advance has more left, so the bound holds then
    // too.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

}  // namespace
