// The wait cursor's thread stepped on the virtual clock: which requests make and remove its window,
// the idle cursor after a busy silence, what stop and a failed window leave, the screen under a
// removed caption, and a program that ends while the thread runs.
#include <filesystem>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>

#include <unistd.h>

#include "platform/os/process/ProcessApi.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform_ui/UiTestSupport.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "vkuiutils/ToolkitTestSupport.h"

namespace {

using platform::VirtualClock;

// Waits for real (at most twenty seconds: a loaded machine under the sanitizers is slow) until
// the condition holds: the cursor's thread runs on its own and the test can only watch it.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = std::chrono::milliseconds(20000))
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Moves the clock on 50 ms at a time, letting the thread run for real in between, until the
// condition holds; answers how far it moved it, or -1 when five seconds of real time did not do.
// The thread's waits begin when it comes to them, so the clock cannot be moved all at once.
long long advanceUntil(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (long long moved = 0; std::chrono::steady_clock::now() < until; moved += 50) {
        if (eventually([&] { return condition(); }, std::chrono::milliseconds(2)))
            return moved;
        VirtualClock::advance(50);
    }
    return -1;
}

bool requestsHandled(int count)
{
    return eventually([count] { return waitCursorProgressForTests().requests >= count; });
}

bool idleWaitsBegun(int count)
{
    return eventually([count] { return waitCursorProgressForTests().idleWaits >= count; });
}

bool windowShown()
{
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    return thread && thread->hasWindow();
}

// A thread of its own for each case, on a clock started again. The clock is off while the last
// thread ends, so that a delay it is in runs out.
void freshThread()
{
    VirtualClock::disable();
    resetWaitCursorForTests();
    VirtualClock::enable();
    startWaitCursorThread();
    noteUiMessage(WM_PAINT);  // no idle cursor unless a case asks for it
}

class WaitCursor : public ::testing::Test {
protected:
    void SetUp() override
    {
        freshThread();
        ASSERT_NE(CWaitCursorThread::existing(), nullptr);
    }
    void TearDown() override
    {
        VirtualClock::disable();
        resetWaitCursorForTests();
    }

    uitest::UiDevice device_;
    uitest::SavedTheme theme_;
};

}  // namespace

// Each case starts with the thread in its idle wait. Each step acts, or runs the clock until the
// thread has handled the requests it expects in all, and looks at the window. A begin's window
// comes 500 ms later (not after 499 ms). Without a window the thread sits in its idle wait, and a
// hide request that does not wake it is handled when the wait runs out.
TEST_F(WaitCursor, RequestsMakeAndRemoveTheWindow)
{
    struct Step {
        const char* what;
        // Null: the clock runs until the requests are handled; for a begin's delay, after 499 ms
        // have brought no window.
        std::function<void()> act;
        int handled;  // requests handled in all after the step
        bool shown;
        int nesting;
    };
    const auto begin = [] { beginWaitCursor(u"Copying"); };
    const std::function<void()> delay;
    const std::function<void()> run;
    const struct {
        const char* name;
        std::vector<Step> steps;
        int windows;  // windows made in all
    } cases[] = {
            {"begin, then end once shown",
             {{"begin", begin, 0, false, 1}, {"delay", delay, 1, true, 1}, {"end", endWaitCursor, 2, false, 0}},
             1},
            {"begin and end within 500 ms",
             {{"begin", begin, 0, false, 1}, {"end", endWaitCursor, 0, false, 0}, {"delay", delay, 2, false, 0}},
             1},
            {"two begins and two ends",
             {{"begin", begin, 0, false, 1},
              {"delay", delay, 1, true, 1},
              {"begin", begin, 1, true, 2},
              {"end", endWaitCursor, 1, true, 1},
              {"end", endWaitCursor, 2, false, 0}},
             1},
            {"an end without begin",
             {{"end", endWaitCursor, 0, false, 0},
              {"idle wait runs out", run, 1, false, 0},
              {"end", endWaitCursor, 1, false, 0},
              {"idle wait runs out", run, 2, false, 0}},
             0},
            {"held off with hideNow",
             {{"begin", begin, 0, false, 1},
              {"delay", delay, 1, true, 1},
              {"off", [] { showWaitCursor(false, true); }, 2, false, 1}},
             1},
            {"held off without hideNow",
             {{"begin", begin, 0, false, 1},
              {"delay", delay, 1, true, 1},
              {"off", [] { showWaitCursor(false, false); }, 1, true, 1},
              {"hide now", hideWaitCursorNow, 2, false, 1}},
             1},
            {"hidden at once, then begun again",
             {{"begin", begin, 0, false, 1},
              {"delay", delay, 1, true, 1},
              {"hide now", hideWaitCursorNow, 2, false, 1},
              {"begin", begin, 2, false, 2},  // wakes the idle wait
              {"delay", delay, 3, true, 2}},
             2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshThread();
        ASSERT_TRUE(idleWaitsBegun(1));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.what);
            if (step.act) {
                step.act();
                ASSERT_TRUE(requestsHandled(step.handled));
            } else {
                const int windows = waitCursorProgressForTests().windows;
                const bool delay = std::string_view(step.what) == "delay";
                if (delay) {
                    VirtualClock::advance(499);
                    EXPECT_EQ(waitCursorProgressForTests().windows, windows);
                }
                const long long moved =
                        advanceUntil([&] { return waitCursorProgressForTests().requests >= step.handled; });
                ASSERT_GE(moved, 0);
                if (delay) {
                    EXPECT_LT(moved, 1000);  // not held up behind an idle wait of 3000 ms
                }
            }
            EXPECT_EQ(waitCursorProgressForTests().requests, step.handled);
            EXPECT_EQ(windowShown(), step.shown);
            EXPECT_EQ(waitCursorNesting(), step.nesting);
        }
        EXPECT_EQ(waitCursorProgressForTests().windows, c.windows);
    }
}

// While the cursor is allowed, a dialog's last message other than a paint followed by 3000 ms
// without requests brings the window up; a paint in between, or the cursor held off meanwhile
// (a window that must not be covered), does not. A hide request after the wait has run out
// shows what the thread made of it.
TEST_F(WaitCursor, IdleCursorAfterABusySilence)
{
    const struct {
        const char* name;
        UINT lastMessage;
        bool heldOff;
        int windows;
    } cases[] = {
            {"a key", WM_KEYDOWN, false, 1},
            {"a key, then a paint", WM_PAINT, false, 0},
            {"held off during the wait", WM_KEYDOWN, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshThread();
        noteUiMessage(WM_KEYDOWN);
        ASSERT_TRUE(idleWaitsBegun(1));
        noteUiMessage(c.lastMessage);
        if (c.heldOff)
            showWaitCursor(false);
        VirtualClock::advance(2999);
        EXPECT_EQ(waitCursorProgressForTests().idleTimeouts, 0);
        ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().idleTimeouts >= 1; }), 0);
        hideWaitCursorNow();
        ASSERT_GE(advanceUntil([&] { return waitCursorProgressForTests().requests >= 1 + c.windows; }), 0);
        EXPECT_EQ(waitCursorProgressForTests().windows, c.windows);
        EXPECT_FALSE(windowShown());
    }
}

// The library's hook: its begin holds the idle cursor off yet shows the begin's window; its end
// removes the window and allows the idle cursor again; enable passes both switches on.
TEST_F(WaitCursor, LibraryHookBeginsAndEnds)
{
    ASSERT_TRUE(idleWaitsBegun(1));
    WaitCursorHook hook;
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    hook.begin(u"Reading the catalogue");
    EXPECT_EQ(thread->enabled, 0);
    EXPECT_EQ(waitCursorNesting(), 1);
    ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().requests >= 1; }), 0);
    EXPECT_TRUE(windowShown());
    hook.end();
    ASSERT_TRUE(requestsHandled(3));  // the hide, then the enabling's reset
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(thread->enabled, 1);
    EXPECT_EQ(waitCursorNesting(), 0);
    hook.enable(false, false);
    EXPECT_EQ(thread->enabled, 0);
    hook.enable(true, false);
    EXPECT_EQ(thread->enabled, 1);
}

// Stop ends the thread for good: a later start does not bring it back, and a begin then shows
// nothing. A stop before any start is a caller's fault, reported.
TEST_F(WaitCursor, StopIsFinal)
{
    stopWaitCursorThread();
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_OBJECT_0);
    const int handled = waitCursorProgressForTests().requests;
    startWaitCursorThread();
    EXPECT_EQ(CWaitCursorThread::existing(), thread);
    EXPECT_EQ(WaitForSingleObject(thread->m_hThread, 0), WAIT_OBJECT_0);
    beginWaitCursor(u"Copying");
    VirtualClock::advance(1000);
    EXPECT_EQ(waitCursorProgressForTests().requests, handled);
    EXPECT_FALSE(windowShown());
    endWaitCursor();

    resetWaitCursorForTests();
    const size_t reports = uitest::loggedFaultReports();
    stopWaitCursorThread();
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 1);
    EXPECT_EQ(CWaitCursorThread::existing(), nullptr);
}

namespace {

LRESULT refuseCreation(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
        return FALSE;
    return DefWindowProcW(window, message, wParam, lParam);
}

// The cursor's window class, registered ahead of the cursor with a procedure that refuses to
// make the window; the cursor registers its own again once this one is gone.
class RefusingClass {
public:
    RefusingClass()
    {
        UnregisterClassW(CWaitCursorWnd::className(), AfxGetInstanceHandle());
        WNDCLASSW wc {};
        wc.lpfnWndProc = refuseCreation;
        wc.lpszClassName = CWaitCursorWnd::className();
        wc.hInstance = AfxGetInstanceHandle();
        EXPECT_NE(RegisterClassW(&wc), 0);
    }
    ~RefusingClass() { EXPECT_TRUE(UnregisterClassW(CWaitCursorWnd::className(), AfxGetInstanceHandle())); }
    RefusingClass(const RefusingClass&) = delete;
    RefusingClass& operator=(const RefusingClass&) = delete;
};

}  // namespace

// A window that cannot be made is reported and leaves no window behind: later requests find
// none, and the next begin makes one again.
TEST_F(WaitCursor, FailedWindowLeavesNoWindow)
{
    std::optional<RefusingClass> refusing(std::in_place);
    const size_t reports = uitest::loggedFaultReports();

    beginWaitCursor(u"Copying");
    ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().requests >= 1; }), 0);
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(waitCursorProgressForTests().windows, 0);
    EXPECT_EQ(uitest::loggedFaultReports(), reports + 1);
    beginWaitCursor(u"Still copying");  // asks for a window again
    ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().requests >= 2; }), 0);
    EXPECT_FALSE(windowShown());
    endWaitCursor();
    endWaitCursor();
    ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().requests >= 3; }), 0);
    EXPECT_FALSE(windowShown());

    refusing.reset();
    const auto arrow = reinterpret_cast<HCURSOR>(static_cast<UINT_PTR>(0x40));
    SetCursor(arrow);
    beginWaitCursor(nullptr);
    ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().requests >= 4; }), 0);
    EXPECT_TRUE(windowShown());
    EXPECT_EQ(SetCursor(nullptr), nullptr);  // the window took the mouse cursor away
}

namespace {

constexpr COLORREF kBelow = RGB(0, 128, 0);

// A window of the test's thread over the whole screen, painted once: the test does not pump, so
// nothing repaints it while the cursor comes and goes.
class PaintedBelow {
public:
    PaintedBelow()
    {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"WaitCursorBelow";
        wc.hbrBackground = brush_;
        RegisterClassW(&wc);
        window_ = CreateWindowExW(0, u"WaitCursorBelow", u"", WS_POPUP | WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                                  nullptr, nullptr);
        UpdateWindow(window_);
    }
    ~PaintedBelow()
    {
        DestroyWindow(window_);
        UnregisterClassW(u"WaitCursorBelow", nullptr);
        DeleteObject(brush_);
    }
    PaintedBelow(const PaintedBelow&) = delete;
    PaintedBelow& operator=(const PaintedBelow&) = delete;

private:
    HBRUSH brush_ = CreateSolidBrush(kBelow);
    HWND window_ = nullptr;
};

// Pixels of rows [top, bottom) that are not the colour below.
int coveredPixels(int top, int bottom, int left = 0, int right = 480)
{
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x)
            count += platform::ui::screenPixel(x, y) != kBelow;
    }
    return count;
}

// The screen of 480 x 640 pixels takes the 48-pixel frames: the caption starts 10 pixels below
// the frame.
constexpr int kFrameTop = (640 - 48) / 2;
constexpr int kCaptionTop = kFrameTop + 48 + 10;
constexpr int kCaptionBottom = kCaptionTop + 30;

}  // namespace

// The caption is drawn over a saved copy of the screen: a shorter caption puts back what the
// longer one covered, and removing the window puts back the screen under the caption, while
// the window below has not repainted (the frame stays where it was drawn).
TEST_F(WaitCursor, RemovedCaptionRestoresTheScreen)
{
    PaintedBelow below;
    ASSERT_EQ(coveredPixels(kFrameTop, kCaptionBottom), 0);

    beginWaitCursor(u"Copying a great many files");
    ASSERT_GE(advanceUntil([] { return waitCursorProgressForTests().requests >= 1; }), 0);
    ASSERT_TRUE(eventually([] { return coveredPixels(kCaptionTop, kCaptionBottom, 0, 120) > 0; }));
    EXPECT_GT(coveredPixels(kFrameTop, kFrameTop + 48), 0);

    beginWaitCursor(u"Wait");  // shown at once, narrower: the long caption's ends go
    ASSERT_TRUE(eventually([] { return coveredPixels(kCaptionTop, kCaptionBottom, 0, 120) == 0; }));
    EXPECT_GT(coveredPixels(kCaptionTop, kCaptionBottom), 0);

    endWaitCursor();
    endWaitCursor();
    ASSERT_TRUE(requestsHandled(2));
    EXPECT_FALSE(windowShown());
    EXPECT_EQ(coveredPixels(kCaptionTop, kCaptionBottom), 0);
    EXPECT_GT(coveredPixels(kFrameTop, kFrameTop + 48), 0);
}

// A program may end while the cursor's thread runs, the window up or not: it ends with its own
// exit code, in time (an alarm ends a child that hangs).
TEST(WaitCursorExit, ProgramEndsWithItsOwnCode)
{
    resetWaitCursorForTests();
    const struct {
        const char* name;
        bool begin;
    } cases[] = {{"idle", false}, {"window shown", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
                {
                    alarm(20);
                    uitest::UiDevice device;
                    uitest::SavedTheme theme;
                    startWaitCursorThread();
                    if (c.begin) {
                        beginWaitCursor(u"Copying");
                        eventually(windowShown);
                    }
                    std::exit(7);
                },
                ::testing::ExitedWithCode(7), "");
    }
}

// A child forked after the cursor's thread was started, and stopped (its object stays until the
// program ends), has no such thread. It ends with its own code, even while a thread of its own
// runs, which takes the parent's thread's place.
TEST(WaitCursorExit, AForkedChildEndsWithItsOwnCode)
{
    resetWaitCursorForTests();
    uitest::UiDevice device;
    uitest::SavedTheme theme;
    const auto threads = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                             std::filesystem::directory_iterator());
    };
    const auto before = threads();
    startWaitCursorThread();
    ASSERT_NE(CWaitCursorThread::existing(), nullptr);
    stopWaitCursorThread();
    // The stop returns once the thread's work has ended; its last steps in the C library go on a
    // moment longer. A fork during them leaves the child with the allocator's locks of a thread
    // that is not in it (the sanitizer's allocator hangs the child's first thread on them), so the
    // fork waits until the thread is gone.
    for (int wait = 0; wait < 500 && threads() > before; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(threads(), before) << "the cursor's thread did not end";
    EXPECT_EXIT(
            {
                alarm(20);
                // The thread runs before the exit: one still being made cannot be stopped by the
                // leak checker at the exit, which then reports its start's memory as lost.
                static std::atomic<bool> started {false};
                static std::thread* running = new std::thread([] {
                    started = true;
                    for (;;)
                        pause();
                });
                static_cast<void>(running);
                while (!started)
                    std::this_thread::yield();
                std::exit(7);
            },
            ::testing::ExitedWithCode(7), "");
    resetWaitCursorForTests();
}
