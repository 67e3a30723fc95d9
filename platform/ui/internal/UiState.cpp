/*
 * Holds the single table of windows, classes and thread queues, built with its desktop window on
 * the first call of ui(). Code takes a UiLock and then finds windows by handle; parents are looked
 * up by handle too, so a walk upwards ends where a handle is no longer in the table. A thread gets
 * its queue on first use, sleeps on a condition through UiLock and is woken by wakeThread or
 * wakeAllThreads. When the thread exits, a thread-local holder removes its windows and queue and
 * releases the senders still waiting for it.
 */
#include "platform/ui/internal/UiState.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/base/CString.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/process/ThreadApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/internal/ScreenState.h"

namespace platform::ui {

namespace {

// How many times this thread holds the recursive mutex, over all its UiLock objects; the waits
// check it.
thread_local int lockDepth = 0;

// Removes the queue and the windows of a thread that has ended; threads waiting for an answer
// from it are released with 0.
void threadEnded(DWORD threadId);

// Its destructor runs at thread exit. The id stays 0 until currentQueue makes a queue, so a thread
// that never had one skips the cleanup.
struct QueueHolder {
    DWORD threadId = 0;
    ~QueueHolder()
    {
        if (threadId)
            threadEnded(threadId);
    }
};

thread_local QueueHolder queueHolder;

void unlinkFromParent(Window& w)
{
    Window* parent = findWindow(w.parent);
    if (!parent)
        return;
    auto& list = parent->children;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == w.handle) {
            list.erase(it);
            break;
        }
    }
}

void dropWindowTree(HWND handle)
{
    Window* w = findWindow(handle);
    if (!w)
        return;
    // A copy, because each child erases itself from this window's list in unlinkFromParent.
    const std::vector<HWND> children = w->children;
    for (HWND child : children)
        dropWindowTree(child);
    unlinkFromParent(*w);
    if (w->cls)
        --w->cls->windows;
    if (ui().foreground == handle)
        ui().foreground = nullptr;
    ui().windows.erase(handle);
}

void threadEnded(DWORD threadId)
{
    UiLock lock;
    // Handles are gathered first, since dropping a window erases it from the map being walked. A
    // child may already be gone with its parent when its turn comes; dropWindowTree then finds
    // nothing and returns.
    std::vector<HWND> owned;
    for (const auto& [handle, w] : ui().windows) {
        if (w->threadId == threadId && handle != ui().desktop)
            owned.push_back(handle);
    }
    for (HWND handle : owned)
        dropWindowTree(handle);
    auto it = ui().queues.find(threadId);
    if (it == ui().queues.end())
        return;
    std::shared_ptr<ThreadQueue> queue = it->second;
    queue->alive = false;
    // The result of an undelivered message is still its initial 0, which is what the sender reads
    // once done is set and it wakes.
    for (const auto& sent : queue->sent) {
        sent->done = true;
        if (sent->sender)
            sent->sender->wake.notify_all();
    }
    queue->sent.clear();
    ui().queues.erase(it);
}

// Runs inside the initialisation of the static in ui(), so it works on `state` directly: calling
// ui() from here would re-enter that initialisation. The callbacks it registers may use ui()
// because they run later.
UiState* makeState()
{
    auto* state = new UiState;  // lives until the process ends, after every thread's queue
    platform::setSystemMetricsProvider(systemMetric);
    registerBuiltInClasses(*state);
    auto desktop = std::make_shared<Window>();
    desktop->handle = reinterpret_cast<HWND>(state->nextHandle);
    state->nextHandle += 4;
    desktop->cls = std::make_shared<WindowClass>();
    desktop->cls->name = u"Desktop";
    desktop->cls->proc = DefWindowProcW;
    desktop->proc = DefWindowProcW;
    desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    const SIZE size = screenSize();
    desktop->rect = RECT {0, 0, size.cx, size.cy};
    desktop->client = desktop->rect;
    state->desktop = desktop->handle;
    state->windows.emplace(desktop->handle, desktop);
    platform::onDeviceRootReset([] { followScreenSize(); });
    // Threads in waitUntilTick have no timeout while the virtual clock is on, so a change of that
    // clock has to wake them to look at their ticks again.
    VirtualClock::addListener([] {
        UiLock lock;
        wakeAllThreads();
    });
    return state;
}

}  // namespace

UiLock::UiLock()
{
    lock();
}

UiLock::~UiLock()
{
    // The owner may have called unlock() earlier; releasing a second time would upset the depth
    // and the mutex.
    if (owned_)
        unlock();
}

void UiLock::lock()
{
    ui().mutex.lock();
    owned_ = true;
    ++lockDepth;
}

void UiLock::unlock()
{
    owned_ = false;
    --lockDepth;
    ui().mutex.unlock();
}

// The condition releases one level of the recursive mutex. At depth 2 the mutex would stay held
// during the sleep and no other thread could get in to change the state, so the process aborts
// instead. A wake promises nothing about the state: callers check their condition again.
void UiLock::wait(std::condition_variable_any& condition)
{
    if (lockDepth != 1) {
        std::fprintf(stderr, "window layer: a wait with the layer's lock held %d times\n", lockDepth);
        std::abort();
    }
    condition.wait(ui().mutex);
}

// May return before the tick, on a notify or a spurious wake. With the real clock, tick 1500 at
// time 1200 sleeps at most 300 ms; a tick already reached returns without giving up the lock.
void UiLock::waitUntilTick(std::condition_variable_any& condition, ULONGLONG tick)
{
    if (VirtualClock::isOn()) {
        wait(condition);
        return;
    }
    const ULONGLONG now = GetTickCount64();
    if (tick <= now)
        return;
    if (lockDepth != 1) {
        std::fprintf(stderr, "window layer: a wait with the layer's lock held %d times\n", lockDepth);
        std::abort();
    }
    condition.wait_for(ui().mutex, std::chrono::milliseconds(tick - now));
}

UiState& ui()
{
    static UiState* state = makeState();
    return *state;
}

DWORD currentThreadId()
{
    return GetCurrentThreadId();  // kept per thread by the layer
}

Window* findWindow(HWND handle)
{
    auto& windows = ui().windows;
    auto it = windows.find(handle);
    return it == windows.end() ? nullptr : it->second.get();
}

Window& desktopWindow()
{
    return *findWindow(ui().desktop);
}

std::shared_ptr<WindowClass> findClass(std::u16string_view name)
{
    for (const auto& cls : ui().classes) {
        if (::equalNoCase(cls->name, name))
            return cls;
    }
    return nullptr;
}

std::shared_ptr<ThreadQueue> queueOf(DWORD threadId)
{
    auto it = ui().queues.find(threadId);
    return it == ui().queues.end() ? nullptr : it->second;
}

std::shared_ptr<ThreadQueue> currentQueue()
{
    const DWORD id = currentThreadId();
    if (auto existing = queueOf(id))
        return existing;
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = id;
    ui().queues.emplace(id, queue);
    // Arms the cleanup at thread exit; without it the queue and the thread's windows would outlive
    // the thread.
    queueHolder.threadId = id;
    return queue;
}

void wakeThread(DWORD threadId)
{
    if (auto queue = queueOf(threadId))
        queue->wake.notify_all();
}

void wakeAllThreads()
{
    for (const auto& [id, queue] : ui().queues)
        queue->wake.notify_all();
}

bool isDescendant(HWND ancestor, HWND window)
{
    for (Window* w = findWindow(window); w; w = findWindow(w->parent)) {
        if (w->handle == ancestor)
            return true;
    }
    return false;
}

// Null for the desktop itself or an unknown handle. If a parent is missing on the way up, the last
// window found counts as the root.
HWND rootOf(HWND window)
{
    Window* w = findWindow(window);
    if (!w || w->handle == ui().desktop)
        return nullptr;
    while (w->parent != ui().desktop) {
        Window* parent = findWindow(w->parent);
        if (!parent)
            break;
        w = parent;
    }
    return w->handle;
}

bool isVisible(const Window& w)
{
    for (const Window* p = &w; p; p = findWindow(p->parent)) {
        if (!(p->style & WS_VISIBLE))
            return false;
        if (p->handle == ui().desktop)
            return true;
    }
    // A chain that breaks before it reaches the desktop counts as visible if each window found had
    // the style.
    return true;
}

// Adds up the offsets through the ancestors. A top-level window at (10,20) with its client area at
// (2,22) gives (12,42); a child at (5,5) in it with client offset (0,0) gives (17,47).
POINT clientOrigin(const Window& w)
{
    if (w.handle == ui().desktop)
        return POINT {0, 0};
    POINT origin {w.rect.left + w.client.left, w.rect.top + w.client.top};
    if (Window* parent = findWindow(w.parent)) {
        const POINT p = clientOrigin(*parent);
        origin.x += p.x;
        origin.y += p.y;
    }
    return origin;
}

RECT screenRect(const Window& w)
{
    if (w.handle == ui().desktop)
        return w.rect;
    POINT p {0, 0};
    if (Window* parent = findWindow(w.parent))
        p = clientOrigin(*parent);
    return offsetRect(w.rect, p.x, p.y);
}

RECT screenClientRect(const Window& w)
{
    const POINT origin = clientOrigin(w);
    return RECT {origin.x, origin.y, origin.x + (w.client.right - w.client.left),
                 origin.y + (w.client.bottom - w.client.top)};
}

int windowWidth(const Window& w)
{
    return w.rect.right - w.rect.left;
}

int windowHeight(const Window& w)
{
    return w.rect.bottom - w.rect.top;
}

}  // namespace platform::ui
