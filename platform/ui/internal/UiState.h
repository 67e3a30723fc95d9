// The window layer's state: windows, classes and the per-thread queues, guarded by one lock.
// Window procedures never run with the lock held; everything that reads or changes the tables
// holds it.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ui/internal/Region.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

// The layer's lock. Waits happen only at the outermost level (checked).
class UiLock {
public:
    UiLock();
    ~UiLock();
    UiLock(const UiLock&) = delete;
    UiLock& operator=(const UiLock&) = delete;
    void unlock();
    void lock();
    bool ownsLock() const { return owned_; }
    // Waits on a queue's condition; the lock must be held exactly once by this thread.
    void wait(std::condition_variable_any& condition);
    void waitUntilTick(std::condition_variable_any& condition, ULONGLONG tick);

private:
    bool owned_ = false;
};

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    bool builtIn = false;
    int windows = 0;
};

struct WindowTimer {
    UINT_PTR id = 0;
    UINT elapse = 0;
    TIMERPROC proc = nullptr;
    ULONGLONG due = 0;
};

// State that a built-in window procedure keeps per window (buttons, statics, dialogs).
class WindowExtension {
public:
    virtual ~WindowExtension() = default;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    DWORD style = 0;
    DWORD exStyle = 0;
    WNDPROC proc = nullptr;
    LONG_PTR userData = 0;
    std::vector<BYTE> extra;
    HWND parent = nullptr;  // the desktop window for top-level windows
    HWND owner = nullptr;
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::u16string text;
    HFONT font = nullptr;
    RECT rect {};                // window rectangle in the parent's client coordinates
    RECT client {};              // client rectangle relative to the window's top-left corner
    HMENU menu = nullptr;        // the menu bar of a top-level window
    RECT menuBar {};             // its rectangle relative to the window's top-left corner
    std::vector<HWND> children;  // z-order, topmost first
    DWORD threadId = 0;
    Region update;  // client coordinates
    bool erase = false;
    bool frame = false;
    bool redrawOff = false;
    bool destroying = false;
    std::vector<WindowTimer> timers;
    HICON icons[2] {};
    std::shared_ptr<WindowExtension> extension;
    std::shared_ptr<WindowExtension> standardBars;  // the values of its own scroll bars
};

struct ThreadQueue;

struct SentMessage {
    HWND window = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<LRESULT()> call;  // an internal change carried out on the window's thread
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> sender;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    std::condition_variable_any wake;
    HWND active = nullptr;
    HWND focus = nullptr;
    HWND capture = nullptr;
    BYTE keys[256] {};
    DWORD lastTime = 0;
    DWORD lastPos = 0;
    int inSend = 0;
    std::vector<WindowTimer> timers;  // timers without a window
    bool alive = true;
    size_t peak = 0;  // the most messages that waited at once (sent, posted and input)

    // Called after a message joins the queue.
    void noteLength() { peak = std::max(peak, sent.size() + posted.size() + input.size()); }
};

struct UiState {
    std::recursive_mutex mutex;
    std::unordered_map<HWND, std::shared_ptr<Window>> windows;
    std::vector<std::shared_ptr<WindowClass>> classes;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
    HWND desktop = nullptr;
    HWND foreground = nullptr;
    UINT_PTR nextHandle = 0x20000;
    ATOM nextAtom = 0xC000;
    UINT_PTR nextThreadTimer = 0x7FFF0000;
};

UiState& ui();

// The following need the lock.
Window* findWindow(HWND handle);
Window& desktopWindow();
std::shared_ptr<WindowClass> findClass(std::u16string_view name);
std::shared_ptr<ThreadQueue> queueOf(DWORD threadId);  // null when the thread has none
std::shared_ptr<ThreadQueue> currentQueue();           // made on first use
void wakeThread(DWORD threadId);
void wakeAllThreads();
bool isDescendant(HWND ancestor, HWND window);  // window == ancestor or below it
HWND rootOf(HWND window);                       // the top-level window that holds it
bool isVisible(const Window& w);                // it and its ancestors have WS_VISIBLE
POINT clientOrigin(const Window& w);            // screen position of the client area's corner
RECT screenRect(const Window& w);               // window rectangle on the screen
RECT screenClientRect(const Window& w);
int windowWidth(const Window& w);
int windowHeight(const Window& w);
void recomputeClient(Window& w);  // the non-client area from the styles and the menu bar

// Messages. None of these may be called with the lock held.
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Runs `change` on the window's thread (directly when that is the caller's), serving sent
// messages while it waits. A window of a thread that has gone answers `fallback`.
LRESULT runOnWindowThread(HWND window, const std::function<LRESULT()>& change, LRESULT fallback = 0);
// Delivers the messages other threads sent to the calling thread (the lock is held on entry and exit).
void deliverSentMessages(UiLock& lock, ThreadQueue& queue);
void postInput(const MSG& message);  // queues an input message on the target window's thread

// The state a built-in window procedure keeps for a window, made on first use; null for a window
// that is gone or that holds another kind of state.
template <class T> std::shared_ptr<T> extensionOf(HWND window)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w)
        return nullptr;
    if (!w->extension)
        w->extension = std::make_shared<T>();
    return std::dynamic_pointer_cast<T>(w->extension);
}

// Registers the device's built-in classes (called once when the state is made).
void registerBuiltInClasses(UiState& state);

DWORD currentThreadId();

}  // namespace platform::ui
