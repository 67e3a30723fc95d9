// A thread with a message loop: InitInstance, then Run (the loop, with PreTranslateMessage on
// each message and OnIdle while the queue is empty) until WM_QUIT, then ExitInstance, whose answer
// is the thread's exit code; or a worker thread running one function (AfxBeginThread). An object
// made by the program is its own: it outlives its thread and its destructor waits for the thread
// to end. One made by AfxBeginThread deletes itself when its thread ends, unless m_bAutoDelete is
// cleared before that (typically while it is suspended). m_hThread is signalled when the thread
// has ended and gives its exit code (GetExitCodeThread): the worker function's answer, or
// ExitInstance's.
#pragma once

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/os/process/ThreadApi.h"
#include "platform/ui/mfc/CCmdTarget.h"

class CWnd;

// Thread messages (posted without a window) in a CWinThread's message map.
#define ON_THREAD_MESSAGE(message, fn) AFX_ENTRY(message, 0, 0, 0, AFX_THIS->fn(wParam, lParam); return TRUE)

constexpr DWORD CREATE_SUSPENDED = 0x00000004;

using AFX_THREADPROC = UINT (*)(LPVOID param);

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;
    HANDLE m_hThread = nullptr;
    bool m_bAutoDelete = false;

    // Starts the thread and returns once it can take thread messages; with CREATE_SUSPENDED its
    // InitInstance waits for ResumeThread. FALSE when the thread was started before.
    BOOL CreateThread(DWORD flags = 0, UINT stackSize = 0, void* security = nullptr);
    // The previous suspend count (1 for a thread made suspended, then 0).
    DWORD ResumeThread();
    // Kept with m_hThread (GetThreadPriority), without effect on the host's scheduling.
    BOOL SetThreadPriority(int priority) { return ::SetThreadPriority(m_hThread, priority); }
    int GetThreadPriority() const { return ::GetThreadPriority(m_hThread); }
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Waits until the thread has ended (at once for a thread never started or already joined).
    void Join();

    virtual BOOL InitInstance() { return FALSE; }
    virtual int Run();
    virtual int ExitInstance();
    // Called while the queue is empty, `count` from 0 after each message that is not a paint or a
    // timer; TRUE asks for another call before waiting for messages.
    virtual BOOL OnIdle(LONG count);
    // Thread messages go to the message map; window messages through the windows' objects from
    // the message's window up to the main window.
    virtual BOOL PreTranslateMessage(MSG* message);
    // One message taken and handled; FALSE at WM_QUIT.
    virtual BOOL PumpMessage();

    const MSG& lastMessage() const { return m_msgCur; }

protected:
    MSG m_msgCur {};

private:
    friend CWinThread* AfxBeginThread(AFX_THREADPROC, LPVOID, int, UINT, DWORD, void*);
    DWORD runThread(std::promise<void>& ready);
    AFX_THREADPROC workerProc_ = nullptr;
    LPVOID workerParam_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable resumed_;
    DWORD suspendCount_ = 0;
};

// The object of the calling thread (the application on the main thread), or null.
CWinThread* AfxGetThread();

// A user-interface thread of a class made with DECLARE_DYNCREATE, or a worker thread running
// `proc(param)`; null when the class cannot be made or the thread not started.
CWinThread* AfxBeginThread(const CRuntimeClass* threadClass, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, void* security = nullptr);
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID param, int priority = THREAD_PRIORITY_NORMAL, UINT stackSize = 0,
                           DWORD flags = 0, void* security = nullptr);
