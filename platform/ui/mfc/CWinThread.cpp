/*
 * Runs a framework thread from start to exit code. CreateThread starts a std::thread whose
 * runThread registers the object as the thread's current one, makes the message queue, waits out
 * any suspension and then calls the worker function or InitInstance and Run. Run alternates
 * between OnIdle and PumpMessage until WM_QUIT. The suspend count is shared between threads under
 * mutex_, and the AfxBeginThread functions build on the same path with objects that delete
 * themselves.
 */
#include "platform/ui/mfc/CWinThread.h"

#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/ThreadObject.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/MfcInternals.h"
#include "platform/ui/mfc/CWnd.h"

namespace {

thread_local CWinThread* currentThread = nullptr;

// Messages after which the loop counts as idle again.
bool endsIdleTime(const MSG& m)
{
    // Paint and timer messages can keep arriving without any user input; if they counted, OnIdle
    // would start over from 0 after each one.
    return m.message != WM_PAINT && m.message != WM_TIMER;
}

}  // namespace

void platform::ui::setCurrentThread(CWinThread* thread)
{
    currentThread = thread;
}

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)

CWinThread* AfxGetThread()
{
    return currentThread;
}

CWinThread::~CWinThread()
{
    ResumeThread();  // a thread still suspended runs to its end
    // Does nothing when the thread is deleting its own object, because thread_ has been detached
    // by then.
    Join();
    if (m_hThread)
        platform::removeHandle(m_hThread);
}

BOOL CWinThread::CreateThread(DWORD flags, UINT, void*)
{
    // m_hThread stays set after Join, so an object starts a thread at most once.
    if (thread_.joinable() || m_hThread)
        return FALSE;
    // Shared by the handle table and the thread, so the exit code can still be recorded if the
    // handle is removed first.
    auto end = std::make_shared<platform::RunningThreadObject>();
    m_hThread = platform::insertHandle(end);
    if (!m_hThread)
        return FALSE;
    suspendCount_ = (flags & CREATE_SUSPENDED) ? 1 : 0;
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    thread_ = std::thread([this, &ready, end] {
        const DWORD exitCode = runThread(ready);
        end->finish(exitCode);
        bool deleteSelf = false;
        {
            std::lock_guard lock(mutex_);
            deleteSelf = m_bAutoDelete;
        }
        if (deleteSelf) {
            // Destroying a std::thread that is still joinable ends the process, and a thread
            // cannot join itself, so it is detached before the delete.
            thread_.detach();  // the object goes with its thread
            delete this;
        }
    });
    started.wait();  // the thread has its id and its queue
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    std::lock_guard lock(mutex_);
    const DWORD previous = suspendCount_;
    if (suspendCount_ > 0 && --suspendCount_ == 0)
        resumed_.notify_all();
    return previous;
}

void CWinThread::Join()
{
    // The id check keeps a thread from waiting for itself.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

DWORD CWinThread::runThread(std::promise<void>& ready)
{
    currentThread = this;
    m_nThreadID = GetCurrentThreadId();
    // The queue exists before InitInstance, so messages posted to the thread are kept.
    MSG peek;
    PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
    ready.set_value();
    {
        std::unique_lock lock(mutex_);
        // Worker functions wait here too, not only InitInstance. The predicate lets a resume that
        // came earlier count.
        resumed_.wait(lock, [this] { return suspendCount_ == 0; });
    }
    int exitCode = 0;
    if (workerProc_)
        exitCode = static_cast<int>(workerProc_(workerParam_));
    else if (InitInstance())
        exitCode = Run();
    else
        exitCode = ExitInstance();
    currentThread = nullptr;
    return static_cast<DWORD>(exitCode);
}

BOOL CWinThread::PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::PostThreadMessageW(m_nThreadID, message, wParam, lParam);
}

BOOL CWinThread::PumpMessage()
{
    if (!GetMessageW(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (!PreTranslateMessage(&m_msgCur)) {
        TranslateMessage(&m_msgCur);
        DispatchMessageW(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG)
{
    return FALSE;
}

int CWinThread::Run()
{
    bool idle = true;
    LONG idleCount = 0;
    MSG peek;
    for (;;) {
        // Calls OnIdle with 0, 1, 2 and so on until it answers FALSE or a message arrives. With
        // the default OnIdle that is one call, after which the loop blocks in PumpMessage.
        while (idle && !PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        // The first pass may block for a message; further passes drain the queue before idle work
        // gets another turn.
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (endsIdleTime(m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE));
    }
}

int CWinThread::ExitInstance()
{
    // After PostQuitMessage(3) this gives 3. When InitInstance fails before a message was pumped,
    // m_msgCur is still zeroed and the answer is 0.
    return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0;
}

BOOL CWinThread::PreTranslateMessage(MSG* message)
{
    // A message without a window has no procedure to be dispatched to, so the map is its only way
    // to a handler.
    if (!message->hwnd) {
        LRESULT result = 0;
        return dispatchToMap(message->message, 0, 0, message->wParam, message->lParam, &result);
    }
    return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, message);
}

namespace {

CWinThread* begin(CWinThread* thread, int priority, DWORD flags)
{
    thread->m_bAutoDelete = true;
    // The thread is made suspended even when the caller did not ask for it, so that the priority
    // is set before any of its code runs.
    if (!thread->CreateThread(flags | CREATE_SUSPENDED)) {
        delete thread;
        return nullptr;
    }
    if (priority != THREAD_PRIORITY_NORMAL)
        thread->SetThreadPriority(priority);
    // A caller who passed CREATE_SUSPENDED gets the thread still waiting and has to resume it.
    if (!(flags & CREATE_SUSPENDED))
        thread->ResumeThread();
    return thread;
}

}  // namespace

CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority, UINT, DWORD flags, void*)
{
    CObject* object = threadClass ? threadClass->CreateObject() : nullptr;
    auto* thread = DYNAMIC_DOWNCAST(CWinThread, object);
    // Also taken when the class makes an object that is not a CWinThread; that object is deleted
    // here.
    if (!thread) {
        delete object;
        return nullptr;
    }
    return begin(thread, priority, flags);
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority, UINT, DWORD flags, void*)
{
    if (!proc)
        return nullptr;
    auto* thread = new CWinThread;
    thread->workerProc_ = proc;
    thread->workerParam_ = param;
    return begin(thread, priority, flags);
}
