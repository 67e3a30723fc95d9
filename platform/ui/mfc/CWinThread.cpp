#include "platform/ui/mfc/CWinThread.h"

#include <future>

#include "platform/os/system/SystemApi.h"
#include "platform/ui/internal/MfcInternals.h"
#include "platform/ui/mfc/CWnd.h"

namespace {

thread_local CWinThread* currentThread = nullptr;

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
    Join();
}

BOOL CWinThread::CreateThread()
{
    if (thread_.joinable())
        return FALSE;
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    thread_ = std::thread([this, &ready] { runThread(ready); });
    started.wait();  // the thread has its id and its queue
    return TRUE;
}

void CWinThread::Join()
{
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

int CWinThread::runThread(std::promise<void>& ready)
{
    currentThread = this;
    m_nThreadID = GetCurrentThreadId();
    // The queue exists before InitInstance, so messages posted to the thread are kept.
    MSG peek;
    PeekMessageW(&peek, nullptr, 0, 0, PM_NOREMOVE);
    ready.set_value();
    const int code = InitInstance() ? Run() : ExitInstance();
    currentThread = nullptr;
    return code;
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

int CWinThread::Run()
{
    while (PumpMessage()) { }
    return ExitInstance();
}

int CWinThread::ExitInstance()
{
    return m_msgCur.message == WM_QUIT ? static_cast<int>(m_msgCur.wParam) : 0;
}

BOOL CWinThread::PreTranslateMessage(MSG* message)
{
    if (!message->hwnd) {
        LRESULT result = 0;
        return dispatchToMap(message->message, 0, 0, message->wParam, message->lParam, &result);
    }
    return CWnd::WalkPreTranslateTree(m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr, message);
}
