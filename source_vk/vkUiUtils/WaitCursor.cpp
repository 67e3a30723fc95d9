#include "source_vk/vkUiUtils/WaitCursor.h"

CWaitCursorWnd::CWaitCursorWnd() = default;
CWaitCursorWnd::~CWaitCursorWnd() = default;

bool CWaitCursorWnd::create()
{
    return false;
}

void CWaitCursorWnd::setText(const CString& text)
{
    text_ = text;
}

bool CWaitCursorWnd::hasSavedBackground() const
{
    return savedBackground_ != nullptr;
}

void CWaitCursorWnd::PostNcDestroy()
{
}

void CWaitCursorWnd::OnPaint()
{
}

void CWaitCursorWnd::OnTimer(UINT_PTR)
{
}

void CWaitCursorWnd::paintCaption(HDC, const RECT&, bool)
{
}

void CWaitCursorWnd::restoreBackground(HDC)
{
}

void CWaitCursorWnd::saveBackground(HDC)
{
}

BEGIN_MESSAGE_MAP(CWaitCursorWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

IMPLEMENT_DYNAMIC(CWaitCursorThread, CWinThread)

CWaitCursorThread::CWaitCursorThread() = default;
CWaitCursorThread::~CWaitCursorThread() = default;

CWaitCursorThread* CWaitCursorThread::instance()
{
    return nullptr;
}

CWaitCursorThread* CWaitCursorThread::existing()
{
    return nullptr;
}

BOOL CWaitCursorThread::InitInstance()
{
    return TRUE;
}

int CWaitCursorThread::ExitInstance()
{
    return CWinThread::ExitInstance();
}

BOOL CWaitCursorThread::PreTranslateMessage(MSG* message)
{
    return CWinThread::PreTranslateMessage(message);
}

BOOL CWaitCursorThread::OnIdle(LONG)
{
    return FALSE;
}

void CWaitCursorThread::setRequestEvent()
{
}

void CWaitCursorThread::resetRequestEvent()
{
}

bool CWaitCursorThread::postRequest(WaitCursorRequest, LPARAM) const
{
    return false;
}

bool CWaitCursorThread::setTextToWindow(const CString&)
{
    return false;
}

bool CWaitCursorThread::hasWindow() const
{
    return false;
}

void CWaitCursorThread::OnRequest(WPARAM, LPARAM)
{
}

void CWaitCursorThread::showWindow(DWORD)
{
}

void CWaitCursorThread::hideWindow()
{
}

void CWaitCursorThread::destroyWindow()
{
}

BEGIN_MESSAGE_MAP(CWaitCursorThread, CWinThread)
ON_THREAD_MESSAGE(kWaitCursorRequestMessage, OnRequest)
END_MESSAGE_MAP()

void startWaitCursorThread()
{
}

void stopWaitCursorThread()
{
}

void showWaitCursor(bool, bool)
{
}

void hideWaitCursorNow()
{
}

void beginWaitCursor(LPCWSTR)
{
}

void endWaitCursor()
{
}

void noteUiMessage(UINT)
{
}

void WaitCursorHook::begin(LPCWSTR)
{
}

void WaitCursorHook::end()
{
}

void WaitCursorHook::enable(bool, bool)
{
}

void resetWaitCursorForTests()
{
}

int waitCursorNesting()
{
    return 0;
}
