// The process-wide periodic timer: the instance with its slots, its timer and dispatcher threads,
// and the holder that makes and ends it.
#include "source_vk/vkutils/TicTimer.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"

namespace {

constexpr DWORD kTickMs = 100;
constexpr int64_t kTerminateJoinMs = 5000;

// One subscription, holding either a callback or a target and not both; with neither it is free.
// reload is the period in ticks and countdown the ticks left until the next delivery.
struct Slot {
    TicTimerCallback callback = nullptr;
    std::any data;
    std::shared_ptr<TicTimerTarget> target;
    int id = 0;
    int period = 0;
    int reload = 0;
    int countdown = 0;

    bool isFree() const { return callback == nullptr && !target; }
    bool matches(TicTimerCallback cb, const TicTimerTarget* t, int slotId) const
    {
        if (isFree() || id != slotId)
            return false;
        return cb != nullptr ? callback == cb : (callback == nullptr && target.get() == t);
    }
};

// Locks are taken in the order slotsLock_, queueLock_, signalLock_. The timer thread walks the
// slots and queues the indexes of due callbacks; the dispatcher calls them while holding
// queueLock_, so a slow callback holds up the next walk.
class TicTimer {
public:
    TicTimer() : dispatcher_(startWorkerThread([this] { runDispatcher(); }, "TicDispatcher")) {}
    ~TicTimer()
    {
        {
            std::lock_guard lock(signalLock_);
            dispatcherStop_ = true;
        }
        signal_.notify_all();
        dispatcher_.join();
    }
    TicTimer(const TicTimer&) = delete;
    TicTimer& operator=(const TicTimer&) = delete;

    bool subscribe(TicTimerCallback callback, std::shared_ptr<TicTimerTarget> target, int id, int period,
                   std::any data)
    {
        if (callback == nullptr && (!target || !target->isAlive()))
            return false;
        std::lock_guard slotsLock(slotsLock_);
        Slot* chosen = nullptr;
        Slot* firstFree = nullptr;
        for (Slot& slot : slots_) {
            if (slot.matches(callback, target.get(), id)) {
                chosen = &slot;
                break;
            }
            // The search goes on past a free slot because the same key may sit further along;
            // stopping here could store one key twice.
            if (firstFree == nullptr && slot.isFree())
                firstFree = &slot;
        }
        if (chosen == nullptr) {
            if (firstFree == nullptr) {
                DBGCHK("TicTimer: no free subscription slot");
                return false;
            }
            chosen = firstFree;
            ++count_;  // counts occupied slots: an update keeps the count
        }
        chosen->callback = callback;
        chosen->data = std::move(data);
        chosen->target = callback == nullptr ? std::move(target) : nullptr;
        chosen->id = id;
        chosen->period = period;
        // Rounds to the nearest tick: 149 ms gives 1, 250 ms gives 3 and 49 ms gives 0, which the
        // countdown treats like 1.
        chosen->reload = static_cast<int>((static_cast<unsigned>(period) + kTickMs / 2) / kTickMs);
        chosen->countdown = chosen->reload;
        return true;
    }

    bool cancel(TicTimerCallback callback, const TicTimerTarget* target, int id)
    {
        std::lock_guard slotsLock(slotsLock_);
        // Waits for the dispatcher's current batch, so the cancelled callback is no longer running
        // when this returns. A callback calling this would wait for a lock its own thread holds.
        std::lock_guard queueLock(queueLock_);
        for (size_t i = 0; i < slots_.size(); ++i) {
            if (!slots_[i].matches(callback, target, id))
                continue;
            // Two walks can queue one slot before the dispatcher gets the lock, so every
            // occurrence goes. An index left behind would lead the dispatcher to an empty slot or
            // to its next subscriber.
            std::erase(pending_, i);
            emptySlot(slots_[i]);
            return true;
        }
        return false;
    }

    void runTimer()
    {
        sleepFor(kTickMs);
        for (;;) {
            const DWORD started = GetTickCount();
            if (stop_.load())
                return;
            walkSlots();
            if (stop_.load())
                return;
            // The walk's own time comes off the sleep: after 30 ms of work it sleeps 70. A walk of
            // 100 ms or more is followed by the next at once. The unsigned difference stays right
            // when the tick count wraps.
            const DWORD spent = GetTickCount() - started;
            if (spent < kTickMs)
                sleepFor(kTickMs - spent);
        }
    }

    void requestStop()
    {
        {
            // Although stop_ is atomic, it is set under the lock: otherwise the notification could
            // fall between a sleeper's check and its wait, and the sleep would run its full
            // length.
            std::lock_guard lock(signalLock_);
            stop_.exchange(1);
        }
        signal_.notify_all();
    }

private:
    void emptySlot(Slot& slot)
    {
        slot = Slot {};
        --count_;
    }

    void walkSlots()
    {
        std::lock_guard slotsLock(slotsLock_);
        std::lock_guard queueLock(queueLock_);
        int seen = 0;
        // Ends once all occupied slots were seen. With three occupied and the second one dead,
        // count_ drops to 2 and seen returns to 1, so the third is still reached.
        for (size_t i = 0; i < slots_.size() && seen < count_ && !stop_.load(); ++i) {
            Slot& slot = slots_[i];
            if (slot.isFree())
                continue;
            ++seen;
            if (slot.callback == nullptr && !slot.target->isAlive()) {
                emptySlot(slot);
                --seen;  // the count went down with it
                continue;
            }
            // With a reload of 3 the countdown runs 2, 1, 0 and the slot is due on the third tick.
            if (--slot.countdown >= 1)
                continue;
            slot.countdown = slot.reload;
            if (slot.callback == nullptr)
                slot.target->deliver(kTicTimerMessage, static_cast<WPARAM>(slot.id), 0);
            else
                pending_.push_back(i);
        }
        if (!pending_.empty()) {
            {
                std::lock_guard lock(signalLock_);
                signalled_ = true;
            }
            signal_.notify_all();
        }
    }

    // The rest of a tick, on the virtual clock while it runs; a stop cuts it short.
    void sleepFor(DWORD milliseconds)
    {
        std::unique_lock lock(signalLock_);
        platform::VirtualClock::waitFor(lock, signal_, milliseconds, [this] { return stop_.load() != 0; });
    }

    void runDispatcher()
    {
        for (;;) {
            {
                std::unique_lock lock(signalLock_);
                signal_.wait(lock, [this] { return signalled_ || dispatcherStop_; });
                if (dispatcherStop_)
                    return;
                // Cleared before the queue is read, so a batch queued later sets it again and
                // wakes another round. The signal lock is released before queueLock_ is taken,
                // because walkSlots takes them the other way round.
                signalled_ = false;
            }
            std::lock_guard queueLock(queueLock_);
            for (size_t index : pending_) {
                // Checked before each call, so a stop skips the rest of the batch and waits only
                // for the callback already running.
                if (dispatcherStopRequested())
                    break;
                slots_[index].callback(slots_[index].id, slots_[index].data);
            }
            pending_.clear();
        }
    }

    bool dispatcherStopRequested()
    {
        std::lock_guard lock(signalLock_);
        return dispatcherStop_;
    }

    std::array<Slot, kTicTimerSlots> slots_;
    int count_ = 0;
    std::atomic<int> stop_ {0};
    std::mutex slotsLock_;
    std::mutex queueLock_;
    std::vector<size_t> pending_;
    std::mutex signalLock_;
    std::condition_variable signal_;
    bool signalled_ = false;
    bool dispatcherStop_ = false;
    // Declared last because the thread starts in the constructor and uses the locks, queue and
    // flags above, which must be initialised first.
    std::thread dispatcher_;
};

// Owns the single instance and its timer thread. Its lock is held through each subscribe, cancel
// and terminate, so the instance cannot be destroyed while one of them uses it.
struct Holder {
    std::mutex lock;
    std::unique_ptr<TicTimer> instance;
    std::thread thread;
    bool shutDown = false;
    // Set while a termination waits for the timer thread: when that wait ends the process, the
    // exit-time clean-up must not wait for the lock the termination holds.
    std::atomic<bool> joining {false};

    ~Holder()
    {
        if (!joining.load()) {
            terminate();
            return;
        }
        // The stuck timer thread still uses the instance: both are left to the process's end.
        thread.detach();
        [[maybe_unused]] static TicTimer* const abandoned = instance.release();
    }

    // The instance, made on first use; none after shut-down. Called with the lock held.
    TicTimer* instanceLocked(bool create)
    {
        if (shutDown) {
            DBGCHK("TicTimer used after it was terminated");
            return nullptr;
        }
        if (!instance && create) {
            instance = std::make_unique<TicTimer>();
            std::promise<void> started;
            std::future<void> startedFuture = started.get_future();
            thread = startWorkerThread(
                    [timer = instance.get(), &started] {
                        started.set_value();
                        timer->runTimer();
                    },
                    "TicTimer");
            // The thread's lambda refers to the promise on this stack frame, so this must not
            // return before the value is set.
            startedFuture.wait();
        }
        return instance.get();
    }

    void terminate()
    {
        std::lock_guard guard(lock);
        // Set even when no timer was ever started, so a later subscription is refused instead of
        // starting one.
        shutDown = true;
        if (!instance)
            return;
        if (thread.joinable()) {
            instance->requestStop();
            joining = true;
            joinThreadWithTimeout(thread, kTerminateJoinMs, "Terminating TicTimer");
            joining = false;
        }
        // Only after the timer thread has ended, since it runs inside the instance. Destroying the
        // instance then stops and joins the dispatcher.
        instance.reset();
    }
};

Holder& holder()
{
    static Holder h;
    return h;
}

}  // namespace

bool TicTimerSubscribe(TicTimerCallback callback, std::shared_ptr<TicTimerTarget> target, int id, int periodMs,
                       std::any callbackData)
{
    std::lock_guard guard(holder().lock);
    TicTimer* timer = holder().instanceLocked(true);
    return timer != nullptr && timer->subscribe(callback, std::move(target), id, periodMs, std::move(callbackData));
}

bool TicTimerCancel(TicTimerCallback callback, const std::shared_ptr<TicTimerTarget>& target, int id)
{
    std::lock_guard guard(holder().lock);
    // Passing false keeps a cancel from starting the threads when nothing was ever subscribed.
    TicTimer* timer = holder().instanceLocked(false);
    return timer != nullptr && timer->cancel(callback, target.get(), id);
}

bool subscribeTicTimerTarget(std::shared_ptr<TicTimerTarget> target, int id, int periodMs)
{
    return TicTimerSubscribe(nullptr, std::move(target), id, periodMs);
}

bool cancelTicTimerTarget(const std::shared_ptr<TicTimerTarget>& target, int id)
{
    return TicTimerCancel(nullptr, target, id);
}

void TicTimerTerminate()
{
    holder().terminate();
}

void resetTicTimerForTests()
{
    holder().terminate();
    // terminate has released this lock by now; the mutex is not recursive, so taking it before
    // that call would block.
    std::lock_guard guard(holder().lock);
    holder().shutDown = false;
}
