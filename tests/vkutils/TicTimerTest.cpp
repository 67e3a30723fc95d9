// The periodic timer: tick rounding, slot reuse and exhaustion, dead targets, callbacks and their
// pending calls, racing subscriptions and termination, and the stuck timer thread at termination.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/system/VirtualClock.h"
#include "source_vk/vkutils/TicTimer.h"
#include "zelutils/thread/CrashTestSupport.h"

using namespace std::chrono_literals;

namespace {

// Every delivery in order, across targets and callbacks: tick boundaries show as the heartbeat's.
struct Journal {
    std::mutex mutex;
    std::vector<int> ids;
    void add(int id)
    {
        std::lock_guard lock(mutex);
        ids.push_back(id);
    }
    std::vector<int> copy()
    {
        std::lock_guard lock(mutex);
        return ids;
    }
};

Journal& journal()
{
    static Journal j;
    return j;
}

class RecordingTarget : public TicTimerTarget {
public:
    void deliver(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        EXPECT_EQ(kTicTimerMessage, message);
        EXPECT_EQ(0, lParam);
        journal().add(static_cast<int>(wParam));
    }
    bool isAlive() const override { return alive.load(); }
    std::atomic<bool> alive {true};
};

void recordCallback(int id, const std::any& data)
{
    journal().add(id * 1000 + std::any_cast<int>(data));
}

constexpr int kHeartbeat = 999;

class TicTimerTest : public ::testing::Test {
protected:
    // The timer thread waits on the virtual clock between ticks.
    void SetUp() override
    {
        platform::VirtualClock::disable();
        resetTicTimerForTests();
        journal().ids.clear();
        platform::VirtualClock::enable();
    }
    void TearDown() override
    {
        platform::VirtualClock::disable();
        resetTicTimerForTests();
    }

    // Subscribes the heartbeat (due every tick) after the subjects, so that it is delivered last
    // in each tick's walk, and runs the clock for `ticks` ticks.
    std::vector<int> runTicks(int ticks)
    {
        EXPECT_TRUE(subscribeTicTimerTarget(heartbeat_, kHeartbeat, 0));
        for (int i = 0; i < 2000 && beats() < ticks; ++i) {
            const int before = beats();
            platform::VirtualClock::advance(100);
            for (int wait = 0; wait < 200 && beats() == before; ++wait)
                std::this_thread::sleep_for(1ms);
        }
        // Only whole ticks up to the last one asked for count.
        std::vector<int> ids = journal().copy();
        std::vector<int> perTick;
        int seen = 0;
        for (int id : ids) {
            if (seen == ticks)
                break;
            perTick.push_back(id);
            seen += id == kHeartbeat ? 1 : 0;
        }
        return perTick;
    }

    int beats()
    {
        std::vector<int> ids = journal().copy();
        return static_cast<int>(std::count(ids.begin(), ids.end(), kHeartbeat));
    }

    // The ticks (1-based) on which `id` was delivered.
    static std::vector<int> ticksOf(const std::vector<int>& perTick, int id)
    {
        std::vector<int> ticks;
        int tick = 1;
        for (int entry : perTick) {
            if (entry == id)
                ticks.push_back(tick);
            if (entry == kHeartbeat)
                ++tick;
        }
        return ticks;
    }

    std::shared_ptr<RecordingTarget> heartbeat_ = std::make_shared<RecordingTarget>();
};

TEST_F(TicTimerTest, PeriodsRoundToWholeTicks)
{
    struct Case {
        int periodMs;
        std::vector<int> ticks;
    };
    const Case cases[] = {
            {250, {3, 6}},
            {149, {1, 2, 3, 4, 5, 6}},
            {150, {2, 4, 6}},
            {49, {1, 2, 3, 4, 5, 6}},
            {0, {1, 2, 3, 4, 5, 6}},
            {600, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodMs);
        TearDown();  // a timer of its own for each case
        SetUp();
        auto target = std::make_shared<RecordingTarget>();
        ASSERT_TRUE(subscribeTicTimerTarget(target, 7, c.periodMs));
        EXPECT_EQ(c.ticks, ticksOf(runTicks(6), 7));
    }
}

TEST_F(TicTimerTest, SameTargetAndIdUpdatesItsSlotAndOtherKeysTakeTheirOwn)
{
    auto target = std::make_shared<RecordingTarget>();
    auto other = std::make_shared<RecordingTarget>();
    ASSERT_TRUE(subscribeTicTimerTarget(target, 1, 100));
    ASSERT_TRUE(subscribeTicTimerTarget(target, 1, 300));  // the update: once every third tick
    ASSERT_TRUE(subscribeTicTimerTarget(other, 2, 200));
    ASSERT_TRUE(TicTimerSubscribe(recordCallback, nullptr, 3, 100, 5));
    const std::vector<int> perTick = runTicks(6);
    EXPECT_EQ((std::vector<int> {3, 6}), ticksOf(perTick, 1));
    EXPECT_EQ((std::vector<int> {2, 4, 6}), ticksOf(perTick, 2));

    EXPECT_TRUE(cancelTicTimerTarget(target, 1));
    EXPECT_FALSE(cancelTicTimerTarget(target, 1));
    EXPECT_FALSE(cancelTicTimerTarget(target, 2));  // the id belongs to another target
    EXPECT_FALSE(TicTimerCancel(recordCallback, nullptr, 4));
    EXPECT_TRUE(TicTimerCancel(recordCallback, nullptr, 3));
}

TEST_F(TicTimerTest, AHundredSlotsThenRefusedUntilOneIsFreed)
{
    auto target = std::make_shared<RecordingTarget>();
    for (int id = 0; id < kTicTimerSlots; ++id)
        ASSERT_TRUE(subscribeTicTimerTarget(target, id, 1000)) << id;
    EXPECT_FALSE(subscribeTicTimerTarget(target, kTicTimerSlots, 1000));
    EXPECT_TRUE(subscribeTicTimerTarget(target, 50, 500));  // an update needs no free slot
    EXPECT_TRUE(cancelTicTimerTarget(target, 50));
    EXPECT_TRUE(subscribeTicTimerTarget(target, kTicTimerSlots, 1000));
}

TEST_F(TicTimerTest, DeadTargetIsRefusedOrDroppedWithoutDelivery)
{
    auto dead = std::make_shared<RecordingTarget>();
    dead->alive = false;
    EXPECT_FALSE(subscribeTicTimerTarget(dead, 1, 0));

    auto dying = std::make_shared<RecordingTarget>();
    ASSERT_TRUE(subscribeTicTimerTarget(dying, 2, 200));
    dying->alive = false;
    EXPECT_TRUE(ticksOf(runTicks(3), 2).empty());
    EXPECT_FALSE(cancelTicTimerTarget(dying, 2));  // already dropped
    EXPECT_EQ(1, dying.use_count()) << "the timer let its reference go";
}

TEST_F(TicTimerTest, CallbacksRunWithTheirOwnCopyOfTheData)
{
    int data = 42;
    ASSERT_TRUE(TicTimerSubscribe(recordCallback, nullptr, 4, 200, data));
    data = 0;
    runTicks(4);
    for (int wait = 0; wait < 2000 && ticksOf(journal().copy(), 4042).size() < 2; ++wait)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(2u, ticksOf(journal().copy(), 4042).size());
}

TEST_F(TicTimerTest, NoCallAfterItsCancellation)
{
    ASSERT_TRUE(TicTimerSubscribe(recordCallback, nullptr, 2, 0, 1));
    runTicks(3);
    // The dispatcher makes the calls after their ticks: wait for the first before cancelling (a
    // call still pending at the cancel is dropped with it, which is not what is tested here).
    for (int waited = 0; waited < 5000 && ticksOf(journal().copy(), 2001).empty(); waited += 5)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(TicTimerCancel(recordCallback, nullptr, 2));
    const auto callsSoFar = ticksOf(journal().copy(), 2001).size();
    EXPECT_GE(callsSoFar, 1u);
    runTicks(6);
    std::this_thread::sleep_for(50ms);  // whatever the dispatcher still had would run now
    EXPECT_EQ(callsSoFar, ticksOf(journal().copy(), 2001).size());
}

TEST_F(TicTimerTest, NothingAfterTermination)
{
    auto target = std::make_shared<RecordingTarget>();
    ASSERT_TRUE(subscribeTicTimerTarget(target, 1, 100));
    runTicks(2);
    TicTimerTerminate();  // with the virtual clock still on: the stop wakes the timer thread
    EXPECT_FALSE(subscribeTicTimerTarget(target, 1, 100));
    EXPECT_FALSE(cancelTicTimerTarget(target, 1));
    EXPECT_EQ(1, target.use_count()) << "the slots were emptied";
}

TEST(TicTimerRace, SubscriptionsRacingTerminationLandFirstOrFail)
{
    platform::VirtualClock::disable();
    for (int round = 0; round < 200; ++round) {
        resetTicTimerForTests();
        std::atomic<bool> terminated {false};
        std::atomic<int> lateSuccesses {0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([t, &terminated, &lateSuccesses] {
                auto target = std::make_shared<RecordingTarget>();
                for (int i = 0; i < 20; ++i) {
                    const bool wasTerminated = terminated.load();
                    const bool ok = subscribeTicTimerTarget(target, t * 100 + i, 0);
                    if (ok && wasTerminated)
                        ++lateSuccesses;
                    if (!ok)
                        break;  // only a termination refuses these, and it refuses every later call
                    cancelTicTimerTarget(target, t * 100 + i - 1);
                }
            });
        }
        threads.emplace_back([round, &terminated] {
            std::this_thread::sleep_for(std::chrono::microseconds(round % 7 * 50));
            TicTimerTerminate();
            terminated = true;
        });
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(0, lateSuccesses.load()) << round;
    }
    resetTicTimerForTests();
}

class StuckTarget : public TicTimerTarget {
public:
    void deliver(UINT, WPARAM, LPARAM) override
    {
        entered = true;
        std::this_thread::sleep_for(1h);
    }
    bool isAlive() const override { return true; }
    std::atomic<bool> entered {false};
};

TEST(TicTimerDeath, TimerThreadThatDoesNotEndEndsTheProcessWithCode1)
{
    CrashTestDevice device;  // the child's log, readable here
    EXPECT_EXIT(
            {
                platform::VirtualClock::enable();  // the 5000 ms limit passes without real time
                auto stuck = std::make_shared<StuckTarget>();
                subscribeTicTimerTarget(stuck, 1, 0);
                while (!stuck->entered) {  // ticks until the timer is stuck in the delivery
                    platform::VirtualClock::advance(100);
                    std::this_thread::sleep_for(1ms);
                }
                TicTimerTerminate();
            },
            ::testing::ExitedWithCode(1), "");
    const std::string log = device.logText();
    EXPECT_NE(std::string::npos, log.find("DBGCHK Terminating TicTimer ")) << log;
}

}  // namespace
