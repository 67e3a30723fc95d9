// A process-wide slot for a hook that a higher layer installs at start-up (a service the lower
// code calls without knowing who provides it) and that tests replace with fakes. The slot does not
// own what it points to; setting and reading are atomic, so any thread may read while another
// installs or removes the hook.
#pragma once

#include <atomic>

namespace platform {

// T is the hook's type: a class (the slot holds a T*) or a function type (a function pointer).
template <class T> class HookSlot {
public:
    constexpr HookSlot() = default;
    HookSlot(const HookSlot&) = delete;
    HookSlot& operator=(const HookSlot&) = delete;

    // Installs the hook; null removes it.
    void set(T* hook) { hook_.store(hook, std::memory_order_release); }
    // The installed hook, or null.
    T* get() const { return hook_.load(std::memory_order_acquire); }
    // The installed hook, or `fallback` while none is installed.
    T* get(T* fallback) const
    {
        T* hook = get();
        return hook ? hook : fallback;
    }

private:
    std::atomic<T*> hook_ {nullptr};
};

}  // namespace platform
