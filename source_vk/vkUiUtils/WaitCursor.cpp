// The wait cursor's thread and the user-interface thread's requests to it.
#include "source_vk/vkUiUtils/WaitCursor.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/os/process/EventApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/os/process/ThreadApi.h"
#include "platform/os/system/SystemApi.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr DWORD kIdleWaitMs = 3000;
constexpr DWORD kBeginDelayMs = 500;
constexpr DWORD kLongestDelayMs = kBeginDelayMs;
constexpr DWORD kStopWaitMs = 30000;
constexpr DWORD kExitStopWaitMs = 5000;
// The animation's first frame by size class; the other seven follow it.
constexpr ScreenIdTriple kFirstFrameIds {13705, 13693, 13681};

std::mutex& waitCursorCreation()
{
    static std::mutex m;
    return m;
}

std::unique_ptr<CWaitCursorThread> waitCursorHolder;  // guarded by waitCursorCreation()
std::atomic<CWaitCursorThread*> waitCursorInstance {nullptr};
CWaitCursorThread* parentsWaitCursorThread = nullptr;  // a forked child's, never touched
std::atomic<int> waitCursorNestingCount {0};

// Ends the thread and drops the instance once the thread is gone; a thread that does not end in
// time keeps its object, which is then never freed.
bool endWaitCursorThread(DWORD waitMs)
{
    std::lock_guard guard(waitCursorCreation());
    CWaitCursorThread* thread = waitCursorHolder.get();
    if (!thread)
        return true;
    thread->busy = 0;
    thread->postRequest(kWaitCursorQuit);
    thread->setRequestEvent();
    thread->ResumeThread();
    waitCursorInstance = nullptr;
    if (WaitForSingleObject(thread->m_hThread, waitMs) != WAIT_OBJECT_0) {
        LogPrintfA("wait cursor: the thread did not end; its object is kept");
        static_cast<void>(waitCursorHolder.release());
        return false;
    }
    waitCursorHolder.reset();
    return true;
}

// A program that ends while the thread runs must not leave it in the window layer's queues
// while their objects are destroyed: the thread is ended first.
void endWaitCursorThreadAtExit()
{
    endWaitCursorThread(kExitStopWaitMs);
}

// A forked child has only the thread that forked: the cursor's thread is not in it, and its
// object must never be joined there (the child's own next thread may take over the parent
// thread's place, and joining it would wait for that one). The object is kept, untouched.
void forgetWaitCursorThreadInChild()
{
    parentsWaitCursorThread = waitCursorHolder.release();
    waitCursorInstance = nullptr;
    waitCursorNestingCount = 0;
}

}  // namespace

IMPLEMENT_DYNAMIC(CWaitCursorThread, CWinThread)

BEGIN_MESSAGE_MAP(CWaitCursorThread, CWinThread)
ON_THREAD_MESSAGE(kWaitCursorRequestMessage, OnRequest)
END_MESSAGE_MAP()

CWaitCursorThread::CWaitCursorThread() : requestEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr))
{
    m_bAutoDelete = false;
}

CWaitCursorThread::~CWaitCursorThread()
{
    Join();
    if (requestEvent_)
        CloseHandle(requestEvent_);
}

CWaitCursorThread* CWaitCursorThread::instance()
{
    std::lock_guard guard(waitCursorCreation());
    if (!waitCursorHolder) {
        std::unique_ptr<CWaitCursorThread> thread(new CWaitCursorThread);
        if (!thread->requestEvent_ || !thread->CreateThread(CREATE_SUSPENDED)) {
            DBGCHK("wait cursor: thread not created");
            return nullptr;
        }
        thread->SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
        // Registered after the thread has its queue, so that it runs before the window layer's
        // objects go.
        static const bool exitHandler = std::atexit(endWaitCursorThreadAtExit) == 0 &&
                                        platform::runAroundForks(nullptr, nullptr, forgetWaitCursorThreadInChild);
        static_cast<void>(exitHandler);
        waitCursorHolder = std::move(thread);
        waitCursorInstance = waitCursorHolder.get();
    }
    return waitCursorHolder.get();
}

CWaitCursorThread* CWaitCursorThread::existing()
{
    return waitCursorInstance;
}

HBITMAP CWaitCursorThread::frame(int index) const
{
    if (index < 0 || index >= static_cast<int>(frames_.size()))
        return nullptr;
    return frames_[static_cast<size_t>(index)];
}

BOOL CWaitCursorThread::InitInstance()
{
    if (!frames_[0].GetSafeHandle()) {
        const UINT first = pickForScreenType(kFirstFrameIds);
        for (size_t i = 0; i < frames_.size(); ++i) {
            if (!loadResourceBitmap(frames_[i], first + static_cast<UINT>(i)))
                LogPrintfA("wait cursor: animation frame %u not loaded", first + static_cast<UINT>(i));
        }
    }
    return TRUE;
}

int CWaitCursorThread::ExitInstance()
{
    for (CBitmap& bitmap : frames_)
        bitmap.DeleteObject();
    return CWinThread::ExitInstance();
}

BOOL CWaitCursorThread::PreTranslateMessage(MSG* message)
{
    // The requests go to the message map; the window's messages need no translation.
    if (!message->hwnd)
        return CWinThread::PreTranslateMessage(message);
    return FALSE;
}

BOOL CWaitCursorThread::OnIdle(LONG)
{
    if (!enabled || hasWindow())
        return FALSE;
    ++idleWaits_;
    const bool timedOut = WaitForSingleObject(requestEvent_, kIdleWaitMs) == WAIT_TIMEOUT;
    // The user-interface thread has been silent since a message other than a paint. A window
    // that holds the cursor off meanwhile is not covered.
    if (timedOut && busy == 1 && enabled) {
        setRequestEvent();
        postRequest(kWaitCursorShow, 0);
        ++idleTimeouts_;
        return FALSE;
    }
    if (timedOut)
        ++idleTimeouts_;
    resetRequestEvent();
    return TRUE;
}

// Callers post their request before they wake the idle wait: woken first, the thread could find
// its queue empty and wait again, for 3000 ms, with the request behind it.
void CWaitCursorThread::setRequestEvent()
{
    SetEvent(requestEvent_);
}

void CWaitCursorThread::resetRequestEvent()
{
    ResetEvent(requestEvent_);
}

bool CWaitCursorThread::postRequest(WaitCursorRequest request, LPARAM lParam) const
{
    return PostThreadMessage(kWaitCursorRequestMessage, request, lParam) != FALSE;
}

bool CWaitCursorThread::setTextToWindow(const CString& text)
{
    std::lock_guard guard(lock);
    text_ = text;
    if (!window_)
        return false;
    window_->setText(text_);
    return true;
}

bool CWaitCursorThread::hasWindow() const
{
    std::lock_guard guard(lock);
    return window_ != nullptr;
}

WaitCursorProgress CWaitCursorThread::progress() const
{
    return WaitCursorProgress {requestsHandled_, idleWaits_, idleTimeouts_, windowsShown_};
}

void CWaitCursorThread::OnRequest(WPARAM request, LPARAM lParam)
{
    switch (request) {
    case kWaitCursorShow:
        showWindow(static_cast<DWORD>(std::clamp<LPARAM>(lParam, 0, kLongestDelayMs)));
        break;
    case kWaitCursorHide:
        hideWindow();
        break;
    case kWaitCursorQuit:
        destroyWindow();
        PostQuitMessage(0);
        break;
    case kWaitCursorResetEvent:
        resetRequestEvent();
        break;
    default:
        break;
    }
    ++requestsHandled_;
}

void CWaitCursorThread::showWindow(DWORD delayMs)
{
    if (delayMs)
        Sleep(delayMs);
    std::lock_guard guard(lock);
    if (window_)
        return;
    auto window = std::make_unique<CWaitCursorWnd>(*this);
    if (!CWaitCursorWnd::registerClass() || !window->create()) {
        DBGCHK("wait cursor: window not created");
        return;  // the object goes with `window`: no pointer to it remains
    }
    window_ = window.release();  // from here it deletes itself when its window is destroyed
    ++windowsShown_;
    if (!text_.IsEmpty())
        window_->setText(text_);
}

void CWaitCursorThread::hideWindow()
{
    {
        std::lock_guard guard(lock);
        text_.Empty();
        if (window_) {
            window_->setText(text_);
            if (window_->hasSavedBackground())
                window_->UpdateWindow();  // puts the screen under the caption back
            destroyWindow();
        }
    }
    resetRequestEvent();
}

void CWaitCursorThread::destroyWindow()
{
    std::lock_guard guard(lock);
    if (CWaitCursorWnd* window = std::exchange(window_, nullptr))
        window->DestroyWindow();
}

void startWaitCursorThread()
{
    CWaitCursorThread* thread = CWaitCursorThread::instance();
    if (!thread)
        return;
    thread->resetRequestEvent();
    thread->ResumeThread();
}

void stopWaitCursorThread()
{
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    if (!thread) {
        DBGCHK("wait cursor: stopped before it was started");
        return;
    }
    thread->busy = 0;
    thread->postRequest(kWaitCursorQuit);
    thread->setRequestEvent();
    if (WaitForSingleObject(thread->m_hThread, kStopWaitMs) != WAIT_OBJECT_0)
        LogPrintfA("wait cursor: the thread did not end in time");
}

// Counted, because the windows that hold the cursor off nest: a soft keyboard opened over the
// open-file dialog gives back its own hold when it closes, and the dialog stays uncovered.
void showWaitCursor(bool show, bool hideNow)
{
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    if (!thread)
        return;
    if (show) {
        int holds = thread->holds;
        do {
            if (holds == 0)
                return;
        } while (!thread->holds.compare_exchange_weak(holds, holds - 1));
        if (holds == 1 && thread->enabled.exchange(1) == 0)
            thread->postRequest(kWaitCursorResetEvent);
        return;
    }
    ++thread->holds;
    thread->enabled = 0;
    if (hideNow) {
        std::lock_guard guard(thread->lock);
        if (thread->hasWindow()) {
            thread->postRequest(kWaitCursorHide);
            thread->setRequestEvent();
        }
    }
}

WaitCursorHold::WaitCursorHold()
{
    showWaitCursor(false, true);
}

WaitCursorHold::~WaitCursorHold()
{
    showWaitCursor(true);
}

void hideWaitCursorNow()
{
    if (CWaitCursorThread* thread = CWaitCursorThread::existing())
        thread->postRequest(kWaitCursorHide);
}

void beginWaitCursor(LPCWSTR text)
{
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    if (!thread)
        return;
    ++waitCursorNestingCount;
    std::lock_guard guard(thread->lock);
    if (!thread->setTextToWindow(CString(text))) {
        thread->postRequest(kWaitCursorShow, kBeginDelayMs);
        thread->setRequestEvent();
    }
}

void endWaitCursor()
{
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    if (!thread)
        return;
    int count = waitCursorNestingCount;
    int next = 0;
    do {
        next = std::max(0, count - 1);
    } while (!waitCursorNestingCount.compare_exchange_weak(count, next));
    if (next == 0)
        thread->postRequest(kWaitCursorHide);
}

void noteUiMessage(UINT message)
{
    if (CWaitCursorThread* thread = CWaitCursorThread::existing())
        thread->busy = message != WM_PAINT ? 1 : 0;
}

void WaitCursorHook::begin(LPCWSTR text)
{
    showWaitCursor(false, false);
    beginWaitCursor(text);
}

void WaitCursorHook::end()
{
    endWaitCursor();
    showWaitCursor(true, false);
}

void WaitCursorHook::enable(bool show, bool hideNow)
{
    showWaitCursor(show, hideNow);
}

int waitCursorNesting()
{
    return waitCursorNestingCount;
}

WaitCursorProgress waitCursorProgressForTests()
{
    CWaitCursorThread* thread = CWaitCursorThread::existing();
    return thread ? thread->progress() : WaitCursorProgress {};
}

void resetWaitCursorForTests()
{
    endWaitCursorThread(kStopWaitMs);
    waitCursorNestingCount = 0;
}
