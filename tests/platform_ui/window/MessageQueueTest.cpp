/*
 * Checks how messages are ordered, filtered and delivered: through one thread's queue, between
 * threads that send to each other, and from timers driven by a virtual clock. Windows of the
 * recording class leave entries in the shared Recorder, so a test names its windows, clears what
 * creation left, acts, pumps, and compares what it takes out. Windows of the echo class answer
 * with numbers instead, so that a send's result shows which handlers ran. Tests with a second
 * thread must keep serving sent messages while that thread sends, because a send waits for the
 * thread that owns the window.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/ThreadJoin.h"
#include "platform_ui/UiTestSupport.h"

using namespace uitest;

namespace {

// The label is attached only once creation has returned, so messages sent during creation are
// recorded under it only if the caller named the handle beforehand. The id travels in the menu
// argument, which is a control id only for a WS_CHILD window.
HWND makeRecorded(const char* label, DWORD style, HWND parent, int id = 0)
{
    HWND w = CreateWindowExW(0, recordingClass(), u"w", style, 10, 10, 100, 80, parent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    Recorder::instance().name(w, label);
    return w;
}

}  // namespace

TEST(MessageOrder, ShowPaintAndDestroyOfAWindowWithAChild)
{
    UiDevice device;
    HWND top =
            CreateWindowExW(0, recordingClass(), u"top", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    Recorder::instance().name(top, "top");
    HWND child = makeRecorded("child", WS_CHILD | WS_VISIBLE, top, 7);
    // Drops everything recorded while the two windows were made, so the expected list starts with
    // ShowWindow.
    Recorder::instance().clear();
    ShowWindow(top, SW_SHOW);
    // Painting happens in this pump and not in ShowWindow. Destroying the window before it would
    // leave the PAINT and ERASEBKGND entries out.
    pump();
    DestroyWindow(top);
    const std::vector<std::string> expected = {
            "top:SHOWWINDOW",
            "top:NCACTIVATE",
            "top:ACTIVATE",
            "top:SETFOCUS",
            "top:PAINT",
            "top:ERASEBKGND",
            "child:PAINT",
            "child:ERASEBKGND",
            // destruction: the active window is left, then WM_DESTROY goes down and WM_NCDESTROY back up
            "top:NCACTIVATE",
            "top:ACTIVATE",
            "top:KILLFOCUS",
            "top:DESTROY",
            "child:DESTROY",
            "child:NCDESTROY",
            "top:NCDESTROY",
    };
    EXPECT_EQ(Recorder::instance().take(), expected);
    // The child was not destroyed by name; it has to go with its parent.
    EXPECT_FALSE(IsWindow(child));
}

TEST(MessageOrder, ChildCreationMessagesComeInTheDevicesOrder)
{
    UiDevice device;
    HWND top =
            CreateWindowExW(0, recordingClass(), u"top", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    Recorder::instance().name(top, "top");
    // Names of windows not made yet are unknown: record through a subclass-free trick, the
    // handle values grow by 4, so the next window's handle is predictable.
    HWND next = reinterpret_cast<HWND>(reinterpret_cast<UINT_PTR>(top) + 4);
    Recorder::instance().name(next, "child");
    Recorder::instance().clear();
    // The extended style is 0, thus without WS_EX_NOPARENTNOTIFY, which is why the parent hears of
    // the creation last.
    HWND child = makeRecorded("child", WS_CHILD, top, 3);
    // If the guessed handle were wrong, the entries would carry no "child" label and the
    // comparison below would mean nothing, so the test stops here.
    ASSERT_EQ(child, next);
    EXPECT_EQ(Recorder::instance().take(), (std::vector<std::string> {"child:NCCREATE", "child:CREATE", "child:SIZE",
                                                                      "child:MOVE", "top:PARENTNOTIFY"}));
    DestroyWindow(top);
}

TEST(MessageQueue, HandsOutPostedThenInputThenPaintThenTimer)
{
    UiDevice device;
    platform::VirtualClock::enable(5000);
    HWND w = CreateWindowExW(0, recordingClass(), u"q", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr, nullptr,
                             nullptr);
    // The timer is set before either message is posted and has a period of 0, yet must come out
    // last. The result therefore shows the queue's priorities and not the order of these calls.
    SetTimer(w, 42, 0, nullptr);
    PostMessageW(w, WM_USER + 1, 0, 0);
    PostMessageW(w, WM_USER + 2, 0, 0);
    std::vector<UINT> order;
    MSG msg;
    // The filter on w keeps messages for other windows and for the thread out of the list.
    while (PeekMessageW(&msg, w, 0, 0, PM_REMOVE)) {
        order.push_back(msg.message);
        // With a period of 0 the timer may be due again at the next peek, so the loop ends at the
        // first WM_TIMER instead of waiting for an empty queue.
        if (msg.message == WM_TIMER)
            break;
        // Dispatching is what gets the window painted. WM_PAINT is handed out for as long as the
        // window has an invalid part, so without this the loop would never reach the timer.
        DispatchMessageW(&msg);
    }
    EXPECT_EQ(order, (std::vector<UINT> {WM_USER + 1, WM_USER + 2, WM_PAINT, WM_TIMER}));
    DestroyWindow(w);
    platform::VirtualClock::disable();
}

TEST(MessageQueue, FiltersByWindowAndRangeAndQuitComesAfterPostedMessages)
{
    UiDevice device;
    HWND a = CreateWindowExW(0, recordingClass(), u"a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExW(0, recordingClass(), u"b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A screen size that differs from the previous test's posts WM_SETTINGCHANGE to the new
    // windows; only what this test posts stays in the queue.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, WM_SETTINGCHANGE, WM_SETTINGCHANGE, PM_REMOVE)) { }
    PostMessageW(a, WM_USER + 1, 0, 0);
    PostMessageW(b, WM_USER + 2, 0, 0);
    PostMessageW(b, WM_APP + 5, 0, 0);
    // Quit is requested while three posted messages still wait. It must not overtake them, nor
    // show up in the filtered peeks below.
    PostQuitMessage(3);
    // The message for a was posted first, but the window filter has to pass over it and leave it
    // in the queue.
    ASSERT_TRUE(PeekMessageW(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER + 2u);
    // A null window accepts messages for both windows, so only the range selects here: WM_USER + 1
    // lies below WM_APP and is skipped.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 10, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 5u);
    // PM_NOREMOVE only looks. The same message is still there for the GetMessageW that follows,
    // which takes it and empties the queue of posted messages.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_USER + 1u);
    EXPECT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
    // GetMessageW returns 0 for WM_QUIT alone, and the exit code given to PostQuitMessage arrives
    // in wParam.
    EXPECT_FALSE(GetMessageW(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(MessageQueue, ThreadMessagesNeedAQueue)
{
    // The id is expected to belong to no thread, so the post fails and the last error gives the
    // reason.
    EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0u, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 9, 1, 2));
    MSG msg;
    // The window value -1 selects only messages posted to the thread itself, those whose hwnd is
    // null, so messages for windows cannot be picked up by mistake.
    ASSERT_TRUE(PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.message, WM_USER + 9u);
}

TEST(MessageQueue, AForkedChildPostsToItsOwnThread)
{
    // The parent's thread has used its queue before the fork; the child's thread is another.
    EXPECT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER + 9, 0, 0));
    MSG msg;
    // Empties the queue before the fork, so that whatever the child finds in it can only be its
    // own post.
    while (PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE)) { }
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // The child reports through its exit code, 0 for success. It leaves with _exit so that it
    // neither runs the rest of the test program nor flushes output buffers copied from the parent.
    if (child == 0) {
        const bool posted = PostThreadMessageW(GetCurrentThreadId(), WM_USER + 12, 7, 0);
        const bool got = PeekMessageW(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE);
        _exit(posted && got && msg.message == WM_USER + 12u && msg.wParam == 7 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED is tested first because the exit code has a meaning only if the child was not
    // ended by a signal.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

namespace {

// Counts the WM_USER + 10 requests answered. Handlers on different threads raise it, hence the
// atomic, and a test that uses it sets it to 0 first.
std::atomic<int> answered {0};

// WM_USER + 10 asks the window in lParam with WM_USER + 11 and adds 1 to its answer; WM_USER + 11
// returns ten times wParam. A request with 3 thus gives 3 * 10 + 1 = 31, while a null lParam skips
// the nested send and gives 1.
LRESULT echoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER + 10) {
        // The handler sends back to the other thread's window while that thread waits.
        HWND other = reinterpret_cast<HWND>(lParam);
        const LRESULT r = other ? SendMessageW(other, WM_USER + 11, wParam, 0) : 0;
        ++answered;
        return r + 1;
    }
    if (message == WM_USER + 11)
        return static_cast<LRESULT>(wParam) * 10 + static_cast<LRESULT>(GetCurrentThreadId() & 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

// The static initialiser runs once even if two threads get here together, so the class is never
// registered twice, which would fail. If registration fails, callers get a null class name.
const WCHAR* echoClass()
{
    static const bool registered = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = echoProc;
        wc.lpszClassName = u"KxEcho";
        return RegisterClassW(&wc) != 0;
    }();
    return registered ? u"KxEcho" : nullptr;
}

}  // namespace

TEST(CrossThreadSend, BothThreadsSendingToEachOtherAtOnceDoNotDeadlock)
{
    UiDevice device;
    HWND mine = CreateWindowExW(0, echoClass(), u"mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The worker publishes its window here once it exists; the main thread must not send before
    // that.
    std::atomic<HWND> theirs {nullptr};
    std::atomic<bool> stop {false};
    std::atomic<LRESULT> theirResult {0};
    answered = 0;
    std::thread worker([&] {
        HWND w = CreateWindowExW(0, echoClass(), u"theirs", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        EXPECT_EQ(GetWindowThreadProcessId(w, nullptr), GetCurrentThreadId());
        theirs = w;
        // The main thread only spins until the handle is published, so this send is served no
        // earlier than the main thread's own send. Its handler then sends back to w while this
        // thread is still waiting here, and the wait has to serve that.
        theirResult = SendMessageW(mine, WM_USER + 10, 2, reinterpret_cast<LPARAM>(w));
        MSG msg;
        // The main thread's request may arrive after this thread's own send has returned, so the
        // worker goes on serving its queue until told to stop.
        while (!stop) {
            if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            else
                std::this_thread::yield();
        }
        // A window can be destroyed only by the thread that created it.
        DestroyWindow(w);
    });
    while (!theirs)
        std::this_thread::yield();
    const LRESULT mineResult = SendMessageW(theirs, WM_USER + 10, 3, reinterpret_cast<LPARAM>(mine));
    // The main thread's send may return before the worker's request has been handled. Pumping
    // serves that request; stopping and joining earlier could leave the worker waiting for good.
    while (answered < 2)
        pump();
    stop = true;
    worker.join();
    // 3 * 10 + 1 for the main thread's request, and 2 * 10 + 1 for the worker's.
    EXPECT_EQ(mineResult, 31);
    EXPECT_EQ(theirResult, 21);
    DestroyWindow(mine);
}

TEST(CrossThreadSend, WindowsOfAnEndedThreadAreGoneAndAnswerNothing)
{
    UiDevice device;
    HWND orphan = nullptr;
    std::thread([&] {
        orphan = CreateWindowExW(0, echoClass(), u"gone", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    }).join();
    // The join comes first, so the thread has ended and taken its window with it, although nobody
    // called DestroyWindow.
    EXPECT_FALSE(IsWindow(orphan));
    // A live window would have answered 5 * 10 = 50.
    EXPECT_EQ(SendMessageW(orphan, WM_USER + 11, 5, 0), 0);
}

// A worker that sends to the joining thread's window while it ends: the join delivers the sends
// (a plain join would wait for a worker that waits for the joiner), posted messages stay queued.
TEST(CrossThreadSend, AJoinServingSentMessagesLetsAnEndingWorkerSendToTheJoiner)
{
    UiDevice device;
    HWND mine = CreateWindowExW(0, echoClass(), u"mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    answered = 0;
    std::vector<LRESULT> results;
    std::thread worker([&] {
        // Posted before the sends, so it already waits while the joiner serves them. The join must
        // neither dispatch nor drop it, as the peek after the join checks.
        PostMessageW(mine, WM_USER + 12, 0, 0);
        for (WPARAM i = 1; i <= 3; ++i)
            results.push_back(SendMessageW(mine, WM_USER + 11, i, 0));
    });
    platform::ui::joinServingSentMessages(worker);
    EXPECT_FALSE(worker.joinable());
    // The worker fills the vector without a lock; it may be read here because the thread has been
    // joined.
    EXPECT_EQ(results, (std::vector<LRESULT> {10, 20, 30}));
    MSG msg {};
    EXPECT_TRUE(PeekMessageW(&msg, mine, WM_USER + 12, WM_USER + 12, PM_REMOVE));

    // Nothing to wait for: an empty thread object, and from a thread without windows a plain join.
    std::thread none;
    // A default-constructed thread is not joinable, and calling join() on it directly would throw.
    platform::ui::joinServingSentMessages(none);
    bool ran = false;
    std::thread([&] {
        std::thread inner([&] { ran = true; });
        platform::ui::joinServingSentMessages(inner);
        EXPECT_FALSE(inner.joinable());
    }).join();
    EXPECT_TRUE(ran);
    DestroyWindow(mine);
}

TEST(Timers, FireUnderTheVirtualClockAfterTheFirstPaint)
{
    UiDevice device;
    platform::VirtualClock::enable(1000);
    HWND w = CreateWindowExW(0, recordingClass(), u"t", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, nullptr, nullptr, nullptr,
                             nullptr);
    Recorder::instance().name(w, "w");
    // Set at 1000 with a period of 100, so first due at 1100.
    SetTimer(w, 1, 100, nullptr);
    Recorder::instance().clear();
    pump();
    EXPECT_EQ(Recorder::instance().take(), (std::vector<std::string> {"w:PAINT", "w:ERASEBKGND"}));
    // The clock now reads 1099, one millisecond short, and nothing may fire.
    platform::VirtualClock::advance(99);
    pump();
    EXPECT_TRUE(Recorder::instance().take().empty());
    platform::VirtualClock::advance(1);
    pump();
    EXPECT_EQ(Recorder::instance().take(), (std::vector<std::string> {"w:TIMER"}));
    // The next one is due 100 ms after it was handed out; Sleep on the driving thread moves the clock.
    Sleep(100);
    // 1000 + 99 + 1 from the advances, and 100 from Sleep.
    EXPECT_EQ(GetTickCount(), 1200u);
    pump();
    EXPECT_EQ(Recorder::instance().take(), (std::vector<std::string> {"w:TIMER"}));
    EXPECT_TRUE(KillTimer(w, 1));
    // The first call removed the timer, so the second finds none.
    EXPECT_FALSE(KillTimer(w, 1));
    DestroyWindow(w);
    platform::VirtualClock::disable();
}

TEST(Timers, AWaitingGetMessageWakesWhenAnotherThreadMovesTheClock)
{
    UiDevice device;
    platform::VirtualClock::enable(0);
    std::atomic<bool> armed {false};
    std::thread waiter([&] {
        // Without a window the timer belongs to the thread, and its WM_TIMER arrives in this
        // thread's queue.
        SetTimer(nullptr, 0, 50, nullptr);
        // Raised only after the timer is set at clock 0 and so due at 50. If the clock moved
        // first, the timer would be due at 100, and the single advance by 50 would never wake the
        // waiter.
        armed = true;
        MSG msg;
        ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
        EXPECT_EQ(msg.message, WM_TIMER);
        EXPECT_GE(GetTickCount(), 50u);
    });
    while (!armed)
        std::this_thread::yield();
    platform::VirtualClock::advance(50);
    waiter.join();
    platform::VirtualClock::disable();
}

// The count of window calls made off the window's thread: posting, and every call on the window's
// own thread, leave it; a send, a text change and a move or show from another thread each add one.
TEST(CrossThreadSend, CountsWindowCallsMadeFromAnotherThread)
{
    UiDevice device;
    HWND mine = CreateWindowExW(0, echoClass(), u"mine", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Only differences from this value are compared, since calls made before this point may
    // already have been counted.
    const std::uint64_t before = platform::ui::offThreadWindowCalls();
    SendMessageW(mine, WM_USER + 11, 1, 0);
    SetWindowTextW(mine, u"own");
    MoveWindow(mine, 1, 1, 20, 20, FALSE);
    // A post does not wait for the window's thread, so a plain join is enough here.
    std::thread([&] { PostMessageW(mine, WM_USER + 12, 0, 0); }).join();
    EXPECT_EQ(platform::ui::offThreadWindowCalls(), before);

    std::thread worker([&] {
        SendMessageW(mine, WM_USER + 11, 2, 0);
        SetWindowTextW(mine, u"theirs");
        MoveWindow(mine, 2, 2, 20, 20, FALSE);
        ShowWindow(mine, SW_SHOW);
    });
    // The worker's calls wait for this thread to handle their messages, so a plain join could
    // block both threads.
    platform::ui::joinServingSentMessages(worker);
    EXPECT_EQ(platform::ui::offThreadWindowCalls(), before + 4);
    pump();
    DestroyWindow(mine);
}

// The peak counts what waited at once, whoever posted or sent it: it stays when the queue empties,
// starts again from what waits when cleared, and is 0 for a thread without a queue.
TEST(MessageQueue, KeepsThePeakOfWhatWaitedAtOnce)
{
    UiDevice device;
    HWND mine = CreateWindowExW(0, echoClass(), u"mine", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // Gets the first paint and anything else left from creation out of the queue before counting
    // starts.
    pump();
    const DWORD self = GetCurrentThreadId();
    platform::ui::clearPeakQueueLength(self);
    EXPECT_EQ(platform::ui::peakQueueLength(self), 0u);
    for (int i = 0; i < 3; ++i)
        PostMessageW(mine, WM_USER + 20, i, 0);
    // A message for the thread, with no window, counts as well.
    PostThreadMessageW(self, WM_USER + 21, 0, 0);
    std::thread([&] { PostMessageW(mine, WM_USER + 22, 0, 0); }).join();
    platform::ui::tap(POINT {5, 5});  // down and up: two input messages
    // Three posts to the window, one to the thread, one from another thread and two input
    // messages: 3 + 1 + 1 + 2 = 7.
    EXPECT_EQ(platform::ui::peakQueueLength(self), 7u);
    pump();
    EXPECT_EQ(platform::ui::peakQueueLength(self), 7u) << "the peak outlives the queue's emptying";

    PostMessageW(mine, WM_USER + 23, 0, 0);
    platform::ui::clearPeakQueueLength(self);
    EXPECT_EQ(platform::ui::peakQueueLength(self), 1u) << "cleared down to what waits";
    // A send from another thread waits in the queue until this thread serves it.
    std::thread sender([&] { SendMessageW(mine, WM_USER + 24, 0, 0); });
    // The time limit turns a send that is never counted into a failed expectation rather than an
    // endless loop.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // This loop must not pump: the posted message and the send have to wait together for the peak
    // to reach 2.
    while (platform::ui::peakQueueLength(self) < 2 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();
    platform::ui::joinServingSentMessages(sender);
    EXPECT_EQ(platform::ui::peakQueueLength(self), 2u);
    pump();
    DestroyWindow(mine);

    // This thread only reads its id and ends, without using any message call, so it has no queue
    // to report on.
    DWORD bare = 0;
    std::thread([&] { bare = GetCurrentThreadId(); }).join();
    EXPECT_EQ(platform::ui::peakQueueLength(bare), 0u);
}
