/*
 * Implements events as a flag with a mutex and a condition variable, kept in the handle table and
 * reached only through it. Setting wakes the waiters, and the wait itself clears an auto-reset
 * event.
 */
#include "platform/os/process/EventApi.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/WaitableObject.h"
#include "platform/os/system/VirtualClock.h"

namespace {

class EventObject : public platform::WaitableObject {
public:
    EventObject(bool manualReset, bool set) : manualReset_(manualReset), set_(set) {}

    void set(bool on)
    {
        {
            std::lock_guard lock(mutex_);
            // The flag does not count: setting an auto-reset event twice before a wait releases
            // one waiter.
            set_ = on;
        }
        if (on)
            changed_.notify_all();
    }

    DWORD waitFor(DWORD milliseconds) override
    {
        std::unique_lock lock(mutex_);
        if (!platform::VirtualClock::waitFor(lock, changed_, milliseconds, [this] { return set_; }))
            return WAIT_TIMEOUT;
        // Cleared under the lock that saw the flag set, so that no second waiter takes the same
        // signal, although notify_all wakes them all.
        if (!manualReset_)
            set_ = false;  // this waiter takes it; the others wait on
        return WAIT_OBJECT_0;
    }

private:
    const bool manualReset_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

BOOL setEvent(HANDLE event, bool on)
{
    auto object = platform::lookupHandle<EventObject>(event);
    if (!object)
        return FALSE;
    object->set(on);
    return TRUE;
}

}  // namespace

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    // A null and an empty name both mean an unnamed event.
    if (name && *name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    HANDLE event = platform::insertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
    if (event)
        SetLastError(ERROR_SUCCESS);
    return event;
}

BOOL SetEvent(HANDLE event)
{
    return setEvent(event, true);
}

BOOL ResetEvent(HANDLE event)
{
    return setEvent(event, false);
}
