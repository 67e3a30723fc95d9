// A thread with a message loop: InitInstance, then Run (the loop, with PreTranslateMessage on
// each message) until WM_QUIT, then ExitInstance, whose answer is the thread's exit code. The
// object owns its thread and waits for it when destroyed.
#pragma once

#include <future>
#include <thread>

#include "platform/ui/mfc/CCmdTarget.h"

class CWnd;

// Thread messages (posted without a window) in a CWinThread's message map.
#define ON_THREAD_MESSAGE(message, fn) AFX_ENTRY(message, 0, 0, 0, AFX_THIS->fn(wParam, lParam); return TRUE)

class CWinThread : public CCmdTarget {
    DECLARE_DYNAMIC(CWinThread)
public:
    CWinThread() = default;
    ~CWinThread() override;
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    CWnd* m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;

    // Starts the thread and returns once it can take thread messages; FALSE when it already runs.
    BOOL CreateThread();
    BOOL PostThreadMessage(UINT message, WPARAM wParam, LPARAM lParam) const;
    // Waits until the thread has ended (at once for a thread never started or already joined).
    void Join();

    virtual BOOL InitInstance() { return FALSE; }
    virtual int Run();
    virtual int ExitInstance();
    // Thread messages go to the message map; window messages through the windows' objects from
    // the message's window up to the main window.
    virtual BOOL PreTranslateMessage(MSG* message);
    // One message taken and handled; FALSE at WM_QUIT.
    virtual BOOL PumpMessage();

    const MSG& lastMessage() const { return m_msgCur; }

protected:
    MSG m_msgCur {};

private:
    int runThread(std::promise<void>& ready);
    std::thread thread_;
};

// The object of the calling thread (the application on the main thread), or null.
CWinThread* AfxGetThread();
