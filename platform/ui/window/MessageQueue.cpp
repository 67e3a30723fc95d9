// The per-thread queues: sending across threads, posting, and handing out messages in the
// device's order (sent, posted, quit, input, paint, timer).
#include <algorithm>
#include <atomic>
#include <cstdint>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/internal/WindowOps.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"

namespace platform::ui {

namespace {

// Window calls made from a thread other than the window's own (sends and changes carried over).
std::atomic<std::uint64_t> offThreadCalls {0};

// Hands the message to the target thread's queue and keeps the caller here until that thread marks
// it done. The caller must hold the UI lock, since both queues are read and changed under it.
LRESULT sendAcross(UiLock& lock, DWORD targetThread, const std::shared_ptr<SentMessage>& message)
{
    auto target = queueOf(targetThread);
    // A thread that can no longer take messages answers 0 at once; a message queued there could
    // leave the sender waiting for good.
    if (!target || !target->alive)
        return 0;
    auto self = currentQueue();
    message->sender = self;
    target->sent.push_back(message);
    target->noteLength();
    target->wake.notify_all();
    // The same wake signal also announces posts, input and timers, so waking proves nothing and
    // `done` is tested again each time round.
    while (!message->done) {
        // Answering incoming sends here prevents a deadlock: if A sends to B and B's procedure
        // sends back to A before answering, A must run that second message or both wait forever.
        if (!self->sent.empty()) {
            deliverSentMessages(lock, *self);
            continue;
        }
        lock.wait(self->wake);
    }
    return message->result;
}

}  // namespace

// Runs the waiting sent messages in arrival order. It is entered and left with the lock held, but
// drops it around each call, so callers must not rely on queue or window state they read before
// calling it.
void deliverSentMessages(UiLock& lock, ThreadQueue& queue)
{
    while (!queue.sent.empty()) {
        std::shared_ptr<SentMessage> message = queue.sent.front();
        // Taken off before it runs, because the procedure may itself send, wait and come back into
        // this loop; the message must not be found there a second time.
        queue.sent.pop_front();
        WNDPROC proc = nullptr;
        // A window destroyed since the send leaves `proc` null. The answer is then 0, and the
        // message is still marked done so that its sender is released.
        if (!message->call) {
            Window* w = findWindow(message->window);
            proc = w ? w->proc : nullptr;
        }
        // A count rather than a flag, since deliveries nest; InSendMessage stays true until the
        // outermost one has returned.
        ++queue.inSend;
        // The procedure can run for long and can call window functions or send to other threads,
        // so the lock is not held across it.
        lock.unlock();
        LRESULT result = 0;
        if (message->call)
            result = message->call();
        else if (proc)
            result = proc(message->window, message->message, message->wParam, message->lParam);
        lock.lock();
        --queue.inSend;
        // The result is stored before `done` is set, and both under the lock, so a sender that
        // sees `done` reads the finished answer.
        message->result = result;
        message->done = true;
        if (message->sender)
            message->sender->wake.notify_all();
    }
}

// A window of the calling thread gets a plain procedure call that passes the queues by; other
// windows go through sendAcross.
LRESULT sendToWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiLock lock;
    Window* w = findWindow(window);
    if (!w) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The desktop window's procedure runs on whichever thread calls, so sending to it never waits
    // for another thread.
    if (w->threadId == currentThreadId() || window == ui().desktop) {
        WNDPROC proc = w->proc;
        lock.unlock();
        return proc(window, message, wParam, lParam);
    }
    ++offThreadCalls;
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->message = message;
    sent->wParam = wParam;
    sent->lParam = lParam;
    return sendAcross(lock, w->threadId, sent);
}

// Runs a change to a window on the thread that owns it, using the sent-message path with a
// function in place of a window procedure. It returns only once the change has run, so references
// captured by `change` stay valid meanwhile.
LRESULT runOnWindowThread(HWND window, const std::function<LRESULT()>& change, LRESULT fallback)
{
    UiLock lock;
    Window* w = findWindow(window);
    // An unknown window yields the fallback and, unlike in sendToWindow, leaves the last error
    // alone.
    if (!w)
        return fallback;
    if (w->threadId == currentThreadId()) {
        lock.unlock();
        return change();
    }
    ++offThreadCalls;
    auto sent = std::make_shared<SentMessage>();
    sent->window = window;
    sent->call = change;
    sent->result = fallback;
    return sendAcross(lock, w->threadId, sent);
}

std::uint64_t offThreadWindowCalls()
{
    return offThreadCalls.load();
}

size_t peakQueueLength(DWORD threadId)
{
    UiLock lock;
    auto queue = queueOf(threadId);
    return queue ? queue->peak : 0;
}

void clearPeakQueueLength(DWORD threadId)
{
    UiLock lock;
    if (auto queue = queueOf(threadId)) {
        queue->peak = 0;
        queue->noteLength();
    }
}

// Input goes to a list of its own, apart from posted messages, so that fetch can hand out the
// posted ones first. If the window or its queue is gone, the input is dropped silently.
void postInput(const MSG& message)
{
    UiLock lock;
    Window* w = findWindow(message.hwnd);
    if (!w)
        return;
    auto queue = queueOf(w->threadId);
    if (!queue)
        return;
    queue->input.push_back(message);
    queue->noteLength();
    queue->wake.notify_all();
}

namespace {

// Both ends are inclusive. With 0x100 to 0x108, WM_KEYDOWN (0x100) passes and WM_PAINT (0x0F) does
// not.
bool inRange(UINT message, UINT first, UINT last)
{
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Thread messages carry a null window, so they pass a null filter or the -1 filter but never a
// window filter.
bool windowMatches(HWND hwnd, HWND filter)
{
    if (filter == reinterpret_cast<HWND>(-1))
        return hwnd == nullptr;
    return !filter || (hwnd && isDescendant(filter, hwnd));
}

// Takes the oldest match and leaves the messages it skips in their places. Without `remove`, the
// same message is found again by the next call.
bool takeQueued(std::deque<MSG>& list, MSG* out, HWND filter, UINT first, UINT last, bool remove)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (!inRange(it->message, first, last) || !windowMatches(it->hwnd, filter))
            continue;
        *out = *it;
        if (remove)
            list.erase(it);
        return true;
    }
    return false;
}

bool needsPaint(const Window& w)
{
    return !w.redrawOff && (!w.update.empty() || w.frame);
}

// Searches depth first, so a parent is painted before its children. A hidden window ends the
// search of its whole branch; a window of another thread, or one the filter rejects, is passed
// over but its children are still searched.
HWND findPaintTarget(const Window& w, DWORD threadId, HWND filter)
{
    if (!(w.style & WS_VISIBLE))
        return nullptr;
    if (w.handle != ui().desktop && w.threadId == threadId && needsPaint(w) && windowMatches(w.handle, filter))
        return w.handle;
    // Redraw switched off also holds back the paints of everything below this window.
    if (w.redrawOff)
        return nullptr;
    for (HWND child : w.children) {
        if (const Window* c = findWindow(child)) {
            if (HWND found = findPaintTarget(*c, threadId, filter))
                return found;
        }
    }
    return nullptr;
}

// The pointer leads into a timer vector, so it is good only while the lock is held and no timer is
// added or removed. fetch looks the timer up again on each pass.
struct DueTimer {
    HWND window = nullptr;
    WindowTimer* timer = nullptr;
};

// Finds the timer that falls due first, whether or not it is due yet, so fetch can also use it as
// its waiting limit.
DueTimer earliestTimer(ThreadQueue& queue, HWND filter)
{
    DueTimer best;
    auto consider = [&](HWND window, WindowTimer& t) {
        // Equal due times go to the lower handle value, which keeps the order independent of how
        // the window map is walked. Thread timers have a null window and so win such ties.
        if (!best.timer || t.due < best.timer->due ||
            (t.due == best.timer->due && reinterpret_cast<UINT_PTR>(window) < reinterpret_cast<UINT_PTR>(best.window)))
            best = DueTimer {window, &t};
    };
    if (!filter || filter == reinterpret_cast<HWND>(-1)) {
        for (auto& t : queue.timers)
            consider(nullptr, t);
    }
    if (filter != reinterpret_cast<HWND>(-1)) {
        for (auto& [handle, w] : ui().windows) {
            if (w->threadId != queue.threadId || w->timers.empty() || !windowMatches(handle, filter))
                continue;
            for (auto& t : w->timers)
                consider(handle, t);
        }
    }
    return best;
}

// Updates the key state as input is taken from the queue, not when it is queued, so the state
// matches the message the thread is handling.
void noteInput(ThreadQueue& queue, const MSG& m)
{
    switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // Bit 0x80 means down and bit 0x01 flips on each press: from 0x00 a press gives 0x81, its
        // release 0x01, the next press 0x80 and its release 0x00.
        queue.keys[m.wParam & 0xFF] = static_cast<BYTE>((queue.keys[m.wParam & 0xFF] ^ 0x01) | 0x80);
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        queue.keys[m.wParam & 0xFF] &= static_cast<BYTE>(~0x80);
        break;
    case WM_LBUTTONDOWN:
        queue.keys[VK_LBUTTON] |= 0x80;
        break;
    case WM_LBUTTONUP:
        queue.keys[VK_LBUTTON] &= static_cast<BYTE>(~0x80);
        break;
    default:
        break;
    }
}

// Keys go to the window that has the focus when they are taken, as the device's keyboard routes
// them, not where the focus was when they were typed: a key typed right after a tap reaches what
// the tap focused (a list it opened, a field it chose), however long the thread took over the tap.
void routeKeysToFocus(ThreadQueue& queue)
{
    // With no valid focus window on this thread, keys keep the target they were queued with.
    const Window* focus = findWindow(queue.focus);
    if (!focus || focus->threadId != queue.threadId)
        return;
    // This must come before the input list is filtered, so that a window filter is tested against
    // the new target. Posted messages, including the WM_CHAR from TranslateMessage, are not
    // redirected.
    for (MSG& m : queue.input)
        if (m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR)
            m.hwnd = queue.focus;
}

enum class Fetch { Message, Quit, None };

// The one retrieval loop behind GetMessageW, PeekMessageW and WaitMessage. Every pass starts again
// at the sent messages, so whatever arrived during a wait is taken in the proper order. Without
// PM_REMOVE the queues, the quit flag, the timers' due times, the key state and the activation are
// left as they are.
Fetch fetch(MSG* out, HWND filter, UINT first, UINT last, UINT flags, bool block)
{
    const bool remove = (flags & PM_REMOVE) != 0;
    UiLock lock;
    auto queue = currentQueue();
    for (;;) {
        deliverSentMessages(lock, *queue);
        if (takeQueued(queue->posted, out, filter, first, last, remove))
            return Fetch::Message;
        // The quit flag is looked at only when no posted message matches. A window filter hides
        // it, but the message range does not.
        if (queue->quit && (!filter || filter == reinterpret_cast<HWND>(-1))) {
            *out = MSG {nullptr, WM_QUIT, static_cast<WPARAM>(queue->quitCode), 0, GetTickCount(), {}};
            if (remove)
                queue->quit = false;
            return Fetch::Quit;
        }
        routeKeysToFocus(*queue);
        if (takeQueued(queue->input, out, filter, first, last, remove)) {
            if (remove) {
                noteInput(*queue, *out);
                if (out->message == WM_LBUTTONDOWN || out->message == WM_RBUTTONDOWN) {
                    // A window that never takes activation (a combo box's list) leaves it where it is.
                    const HWND root = rootOf(out->hwnd);
                    const Window* rootWindow = findWindow(root);
                    if (root && root != queue->active && rootWindow && !(rootWindow->exStyle & WS_EX_NOACTIVATE)) {
                        // *out is already a copy and the message is off the queue, so nothing that
                        // runs during the activation can take the same click again. The window is
                        // activated before its procedure sees the click.
                        lock.unlock();
                        activateWindow(root, WA_CLICKACTIVE);
                        lock.lock();
                    }
                }
            }
            return Fetch::Message;
        }
        // Paint messages are made up on demand and never queued. Handing one out clears nothing,
        // so WM_PAINT comes back on each call until needsPaint is false for that window.
        if (inRange(WM_PAINT, first, last)) {
            if (HWND target = findPaintTarget(desktopWindow(), queue->threadId, filter)) {
                *out = MSG {target, WM_PAINT, 0, 0, GetTickCount(), {}};
                return Fetch::Message;
            }
        }
        const ULONGLONG now = GetTickCount64();
        DueTimer due = inRange(WM_TIMER, first, last) ? earliestTimer(*queue, filter) : DueTimer {};
        if (due.timer && due.timer->due <= now) {
            *out = MSG {due.window,
                        WM_TIMER,
                        due.timer->id,
                        reinterpret_cast<LPARAM>(due.timer->proc),
                        static_cast<DWORD>(now),
                        {}};
            // The next due time counts from now, so missed periods are not made up: a 100 ms timer
            // due at 1000 and taken at 1350 gives one message and is next due at 1450.
            if (remove)
                due.timer->due = now + due.timer->elapse;
            return Fetch::Message;
        }
        if (!block)
            return Fetch::None;
        // Sleeps no longer than the earliest matching timer allows. When the filter leaves timers
        // out, only a wake signal ends the wait.
        if (due.timer)
            lock.waitUntilTick(queue->wake, due.timer->due);
        else
            lock.wait(queue->wake);
    }
}

void noteRetrieved(const MSG& m)
{
    UiLock lock;
    auto queue = currentQueue();
    queue->lastTime = m.time;
    // Packs the point with x in the low word and y in the high word: (100, 50) becomes 0x00320064.
    // Messages posted without a point record 0.
    queue->lastPos = MAKELONG(static_cast<WORD>(m.pt.x), static_cast<WORD>(m.pt.y));
}

// The character of a key on the device's US keyboard, with or without Shift; 0 for none.
char16_t characterOf(WPARAM key, bool shift)
{
    // Letter keys have the codes of the capital letters, so only the unshifted case needs
    // converting. Shift alone decides; Caps Lock is not consulted.
    if (key >= 'A' && key <= 'Z')
        return static_cast<char16_t>(shift ? key : key - 'A' + 'a');
    // The string is indexed by digit: Shift with '2' picks index 2, which is '@'.
    if (key >= '0' && key <= '9')
        return shift ? u")!@#$%^&*("[key - '0'] : static_cast<char16_t>(key);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9)
        return static_cast<char16_t>(u'0' + (key - VK_NUMPAD0));
    struct Punctuation {
        int key;
        char16_t plain;
        char16_t shifted;
    };
    static constexpr Punctuation punctuation[] = {
            {VK_OEM_1, u';', u':'},     {VK_OEM_PLUS, u'=', u'+'},   {VK_OEM_COMMA, u',', u'<'},
            {VK_OEM_MINUS, u'-', u'_'}, {VK_OEM_PERIOD, u'.', u'>'}, {VK_OEM_2, u'/', u'?'},
            {VK_OEM_3, u'`', u'~'},     {VK_OEM_4, u'[', u'{'},      {VK_OEM_5, u'\\', u'|'},
            {VK_OEM_6, u']', u'}'},     {VK_OEM_7, u'\'', u'"'},     {VK_MULTIPLY, u'*', u'*'},
            {VK_ADD, u'+', u'+'},       {VK_SUBTRACT, u'-', u'-'},   {VK_DECIMAL, u'.', u'.'},
            {VK_DIVIDE, u'/', u'/'},
    };
    for (const Punctuation& p : punctuation) {
        if (static_cast<WPARAM>(p.key) == key)
            return shift ? p.shifted : p.plain;
    }
    switch (key) {
    case VK_SPACE:
        return u' ';
    case VK_RETURN:
        return u'\r';
    case VK_BACK:
        return 0x08;
    case VK_TAB:
        return u'\t';
    case VK_ESCAPE:
        return 0x1B;
    default:
        return 0;
    }
}

}  // namespace

}  // namespace platform::ui

using namespace platform::ui;

BOOL GetMessageW(LPMSG message, HWND window, UINT first, UINT last)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // A blocking fetch never returns None, so the message is always filled in before noteRetrieved
    // reads it.
    const Fetch result = fetch(message, window, first, last, PM_REMOVE, true);
    noteRetrieved(*message);
    // A WM_QUIT posted as a thread message ends the loop as PostQuitMessage's does.
    return result == Fetch::Quit || message->message == WM_QUIT ? FALSE : TRUE;
}

// WM_QUIT counts as a message here and gives TRUE, so a peeking loop has to test for it itself.
BOOL PeekMessageW(LPMSG message, HWND window, UINT first, UINT last, UINT remove)
{
    if (!message) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (fetch(message, window, first, last, remove, false) == Fetch::None)
        return FALSE;
    noteRetrieved(*message);
    return TRUE;
}

BOOL WaitMessage()
{
    UiLock lock;
    auto queue = currentQueue();
    if (!queue->posted.empty() || !queue->input.empty() || queue->quit)
        return TRUE;
    MSG peek {};
    // A message that arrives once the lock is dropped is not lost, because both calls below
    // examine the queues before any waiting.
    lock.unlock();
    if (PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE))
        return TRUE;
    fetch(&peek, nullptr, 0, 0, PM_NOREMOVE, true);
    return TRUE;
}

// The character goes to the posted list, which fetch empties before input, so it reaches the
// window ahead of the next key typed. Any key-down gives TRUE, even one without a character, such
// as F1.
BOOL TranslateMessage(const MSG* message)
{
    if (!message || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const char16_t ch = characterOf(message->wParam, shift);
    if (!ch)
        return TRUE;
    const UINT charMessage = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    if (message->hwnd)
        PostMessageW(message->hwnd, charMessage, ch, message->lParam);
    else
        PostThreadMessageW(GetCurrentThreadId(), charMessage, ch, message->lParam);
    return TRUE;
}

LRESULT DispatchMessageW(const MSG* message)
{
    if (!message)
        return 0;
    // Here lParam holds a procedure address. It is called only if a timer with the same id and
    // procedure is still set, so a timer killed between retrieval and dispatch no longer fires.
    if (message->message == WM_TIMER && message->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(message->lParam);
        {
            UiLock lock;
            bool known = false;
            if (Window* w = findWindow(message->hwnd)) {
                for (const auto& t : w->timers)
                    known = known || (t.id == message->wParam && t.proc == proc);
            } else if (!message->hwnd) {
                for (const auto& t : currentQueue()->timers)
                    known = known || (t.id == message->wParam && t.proc == proc);
            }
            if (!known)
                return 0;
        }
        proc(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    // Thread messages have no procedure to go to; a loop that expects them must handle them before
    // dispatching.
    if (!message->hwnd)
        return 0;
    WNDPROC proc = nullptr;
    {
        UiLock lock;
        Window* w = findWindow(message->hwnd);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        // A window procedure may run only on its window's own thread, so a message for another
        // thread's window is refused.
        if (w->threadId != currentThreadId()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return 0;
        }
        proc = w->proc;
    }
    return proc(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!window)
        return PostThreadMessageW(GetCurrentThreadId(), message, wParam, lParam);
    UiLock lock;
    const MSG base {window, message, wParam, lParam, GetTickCount(), {}};
    if (window == HWND_BROADCAST) {
        for (HWND top : desktopWindow().children) {
            Window* w = findWindow(top);
            auto queue = w ? queueOf(w->threadId) : nullptr;
            if (!queue)
                continue;
            // Each window gets a copy carrying its own handle, since HWND_BROADCAST could not be
            // dispatched or matched by a filter.
            MSG m = base;
            m.hwnd = top;
            queue->posted.push_back(m);
            queue->noteLength();
            queue->wake.notify_all();
        }
        return TRUE;
    }
    Window* w = findWindow(window);
    // The desktop window takes sent messages but not posted ones.
    if (!w || window == ui().desktop) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    auto queue = queueOf(w->threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    queue->posted.push_back(base);
    queue->noteLength();
    queue->wake.notify_all();
    return TRUE;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (window == HWND_BROADCAST) {
        // The list is copied because the sends run without the lock, and a procedure may create or
        // destroy top-level windows meanwhile.
        std::vector<HWND> tops;
        {
            UiLock lock;
            tops = desktopWindow().children;
        }
        for (HWND top : tops)
            sendToWindow(top, message, wParam, lParam);
        return 1;
    }
    return sendToWindow(window, message, wParam, lParam);
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    UiLock lock;
    // The calling thread goes through currentQueue, as the window functions do; another thread
    // must already have a queue.
    auto queue = threadId == currentThreadId() ? currentQueue() : queueOf(threadId);
    if (!queue) {
        SetLastError(ERROR_INVALID_THREAD_ID);
        return FALSE;
    }
    queue->posted.push_back(MSG {nullptr, message, wParam, lParam, GetTickCount(), {}});
    queue->noteLength();
    queue->wake.notify_all();
    return TRUE;
}

// Sets a flag instead of queuing a message, so posted messages still come out first. Calls made
// before it is taken merge into one WM_QUIT with the last exit code.
void PostQuitMessage(int exitCode)
{
    UiLock lock;
    auto queue = currentQueue();
    queue->quit = true;
    queue->quitCode = exitCode;
    queue->wake.notify_all();
}

BOOL InSendMessage()
{
    UiLock lock;
    return currentQueue()->inSend > 0;
}

DWORD GetMessageTime()
{
    UiLock lock;
    return currentQueue()->lastTime;
}

DWORD GetMessagePos()
{
    UiLock lock;
    return currentQueue()->lastPos;
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapseMs, TIMERPROC procedure)
{
    UiLock lock;
    std::vector<WindowTimer>* timers = nullptr;
    DWORD thread = currentThreadId();
    if (window) {
        Window* w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        timers = &w->timers;
        thread = w->threadId;
    } else {
        timers = &currentQueue()->timers;
        // The id passed in is ignored for a thread timer, so calling again adds another timer
        // instead of replacing the first.
        id = ui().nextThreadTimer++;
    }
    const ULONGLONG due = GetTickCount64() + elapseMs;
    auto it = std::find_if(timers->begin(), timers->end(), [id](const WindowTimer& t) { return t.id == id; });
    if (it != timers->end())
        *it = WindowTimer {id, elapseMs, procedure, due};
    else
        timers->push_back(WindowTimer {id, elapseMs, procedure, due});
    // The owner may be asleep until a later timer; waking it makes fetch work out the limit again.
    wakeThread(thread);
    // 0 means failure, so a window timer with id 0 answers 1. It is still stored under 0, and
    // KillTimer needs that id.
    return window ? (id ? id : 1) : id;
}

// Timer messages are made when fetched, so removing the entry is enough and no queue has to be
// searched. Without a window, only the calling thread's own timers are looked at.
BOOL KillTimer(HWND window, UINT_PTR id)
{
    UiLock lock;
    std::vector<WindowTimer>* timers = nullptr;
    if (window) {
        Window* w = findWindow(window);
        if (!w) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        timers = &w->timers;
    } else {
        timers = &currentQueue()->timers;
    }
    auto it = std::find_if(timers->begin(), timers->end(), [id](const WindowTimer& t) { return t.id == id; });
    if (it == timers->end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    timers->erase(it);
    return TRUE;
}
