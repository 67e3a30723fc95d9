// Events: set, reset and waited for, on the host's clock and on the virtual clock.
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
    ~OwnEvent() { CloseHandle(handle); }
    HANDLE handle;
};

class EventsOnVirtualClock : public ::testing::Test {
protected:
    void SetUp() override { platform::VirtualClock::enable(); }
    void TearDown() override { platform::VirtualClock::disable(); }
};

// Runs a call on a thread of its own. The thread is detached: a call that never returns fails
// the test instead of holding it up.
template <class Call> auto inThread(Call call)
{
    auto result = std::make_shared<std::promise<decltype(call())>>();
    auto answer = result->get_future();
    std::thread([call, result] { result->set_value(call()); }).detach();
    return answer;
}

std::future<DWORD> waitInThread(HANDLE event, DWORD milliseconds)
{
    return inThread([event, milliseconds] { return WaitForSingleObject(event, milliseconds); });
}

// Whether `count` threads other than the driver wait on the clock within a few real seconds.
bool clockWaitersBecome(int count)
{
    for (int waited = 0; waited < 5000 && platform::VirtualClock::waiters() != count; ++waited)
        std::this_thread::sleep_for(1ms);
    return platform::VirtualClock::waiters() == count;
}

TEST(Events, StateAfterCreateSetResetAndAWait)
{
    struct Case {
        bool manualReset;
        bool initial;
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
        ASSERT_TRUE(SetEvent(event.handle));
        ASSERT_TRUE(ResetEvent(event.handle));
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.handle, 0));
    }
}

TEST(Events, OneSetReleasesOneWaiterOfAnAutoResetEventAndAllOfAManualOne)
{
    // On the virtual clock the waits are seen to start; on the host's the waiters may also start
    // after the set, which releases as many.
    struct ClockOffAtEnd {
        ~ClockOffAtEnd() { platform::VirtualClock::disable(); }
    } clockOff;
    for (bool onVirtualClock : {true, false}) {
        for (bool manualReset : {false, true}) {
            SCOPED_TRACE(testing::Message() << (manualReset ? "manual reset" : "auto reset")
                                            << (onVirtualClock ? ", virtual clock" : ", host clock"));
            if (onVirtualClock)
                platform::VirtualClock::enable();
            OwnEvent event(manualReset, false);
            std::vector<std::future<DWORD>> waiters;
            for (int i = 0; i < 3; ++i)
                waiters.push_back(waitInThread(event.handle, onVirtualClock ? 1500 : 300));
            if (onVirtualClock)
                ASSERT_TRUE(clockWaitersBecome(3));
            else
                std::this_thread::sleep_for(20ms);
            auto set = inThread([&event] { return SetEvent(event.handle); });
            ASSERT_EQ(std::future_status::ready, set.wait_for(10s));
            ASSERT_TRUE(set.get());
            const int left = manualReset ? 0 : 2;
            if (onVirtualClock) {
                ASSERT_TRUE(clockWaitersBecome(left));
                std::this_thread::sleep_for(20ms);  // a second release would show by now
                EXPECT_EQ(left, platform::VirtualClock::waiters());
                platform::VirtualClock::advance(1500);  // the others' time is up
            }
            int released = 0;
            for (auto& waiter : waiters) {
                ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));
                released += waiter.get() == WAIT_OBJECT_0 ? 1 : 0;
            }
            EXPECT_EQ(manualReset ? 3 : 1, released);
            platform::VirtualClock::disable();
        }
    }
}

TEST(Events, ATimedWaitEndsAfterItsTime)
{
    OwnEvent event(true, false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.handle, 150));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 140ms);
}

TEST(Events, ClosedOrForeignHandlesFail)
{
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

TEST_F(EventsOnVirtualClock, AnotherThreadsWaitEndsWhenTheClockPassesItsTime)
{
    OwnEvent event(true, false);
    auto waiter = waitInThread(event.handle, 1000);
    ASSERT_TRUE(clockWaitersBecome(1));
    platform::VirtualClock::advance(999);
    EXPECT_EQ(std::future_status::timeout, waiter.wait_for(50ms)) << "only the clock ends the wait";
    platform::VirtualClock::advance(1);
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));
    EXPECT_EQ(WAIT_TIMEOUT, waiter.get());

    auto released = waitInThread(event.handle, 1000);
    ASSERT_TRUE(clockWaitersBecome(1));
    SetEvent(event.handle);
    ASSERT_EQ(std::future_status::ready, released.wait_for(10s));
    EXPECT_EQ(WAIT_OBJECT_0, released.get());
    EXPECT_EQ(0, platform::VirtualClock::waiters());
}

TEST_F(EventsOnVirtualClock, TheDriversOwnWaitMovesTheClock)
{
    OwnEvent event(false, false);
    const ULONGLONG before = platform::VirtualClock::now();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event.handle, 60000));
    EXPECT_EQ(before + 60000, platform::VirtualClock::now());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

    // A thread that sets the event after a virtual second is seen within a longer wait.
    std::thread setter([&] {
        Sleep(1000);
        SetEvent(event.handle);
    });
    EXPECT_TRUE(clockWaitersBecome(1));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event.handle, 3000));
    setter.join();
}

TEST_F(EventsOnVirtualClock, SwitchingTheClockOffLetsTheRestOfTheWaitRunForReal)
{
    OwnEvent event(true, false);
    auto waiter = waitInThread(event.handle, 400);
    ASSERT_TRUE(clockWaitersBecome(1));
    platform::VirtualClock::advance(200);
    const auto start = std::chrono::steady_clock::now();
    platform::VirtualClock::disable();
    ASSERT_EQ(std::future_status::ready, waiter.wait_for(10s));
    EXPECT_EQ(WAIT_TIMEOUT, waiter.get());
    EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
}

}  // namespace
