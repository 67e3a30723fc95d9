/*
 * Looks up the 3D view's window afresh for each message and tells it to pause or resume drawing.
 * The counted calls need a registered handle and share one count, which decides whether a resume
 * reaches the view. Menu tracking sends its own pause without touching that count, and reads it
 * only afterwards to choose whether to resume.
 */
#include "source_vk/vkUiUtils/View3D.h"

#include <atomic>
#include <mutex>

#include "platform/base/CString.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/menu/MenuApi.h"
#include "platform/ui/mfc/CMenu.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/MessageApi.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkutils/ProductInfo.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

std::atomic<HWND> registeredView {nullptr};
std::atomic<int> pauseCount {0};

std::mutex hookMutex;
std::function<void()> menuClickHook;

// The title wins over the registered handle, so with both present messages go to the titled
// window. A registered handle whose window is gone gives null.
HWND find3DWindow()
{
    if (HWND byTitle = FindWindowW(nullptr, get3DWindowTitle().GetString()))
        return byTitle;
    HWND registered = registeredView.load();
    return IsWindow(registered) ? registered : nullptr;
}

void traceCount(const WCHAR* operation)
{
    if (!IsDebuggerPresent())
        return;
    CString line;
    line.Format(u"Counter value for pause/resume of 3D Window %s %d\n", operation, pauseCount.load());
    OutputDebugStringW(line.GetString());
}

// Takes one pause off; true when none is left, so that the view may draw again.
bool releasePause()
{
    int count = pauseCount.load();
    // A failed exchange reloads `count`, so it ends as the value before the decrement: 2 becomes 1
    // and gives false, 1 becomes 0 and gives true. At 0 nothing is taken off and the answer is
    // still true.
    while (count > 0 && !pauseCount.compare_exchange_weak(count, count - 1)) { }
    return count <= 1;
}

void playMenuClick()
{
    // The hook is copied under the lock and run outside it: a hook that calls setMenuClickHook
    // would otherwise block on the mutex already held.
    std::function<void()> hook;
    {
        std::lock_guard lock(hookMutex);
        hook = menuClickHook;
    }
    if (hook)
        hook();
    else
        playClickSound();
}

}  // namespace

HWND sendTo3DWindow(UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND view = find3DWindow();
    if (view)
        SendMessageW(view, message, wParam, lParam);
    return view;
}

void postTo3DWindow(UINT message, WPARAM wParam)
{
    HWND view = find3DWindow();
    if (view && !PostMessageW(view, message, wParam, 0))
        DBGCHK("");
}

void PostPause3D(WPARAM argument)
{
    if (!registeredView.load())
        return;
    traceCount(u"PostPause3D");
    // Counted even when no window is found; the trace above shows the count before this pause.
    ++pauseCount;
    postTo3DWindow(kPause3DMessage, argument);
}

void SendPause3D(WPARAM argument)
{
    if (!registeredView.load())
        return;
    traceCount(u"SendPause3D");
    ++pauseCount;
    sendTo3DWindow(kPause3DMessage, argument, 0);
}

void PostResume3D()
{
    if (!registeredView.load())
        return;
    traceCount(u"PostResume3D");
    if (releasePause())
        postTo3DWindow(kResume3DMessage, 1);
}

void SendResume3D()
{
    if (!registeredView.load())
        return;
    traceCount(u"SendResume3D");
    if (releasePause())
        sendTo3DWindow(kResume3DMessage, 0, 0);
}

int getPauseCount()
{
    return pauseCount.load();
}

int trackMenuWith3DPause(CMenu* menu, UINT flags, int x, int y, CWnd* owner, LPCRECT exclude)
{
    if (!menu || GetMenuItemCount(menu->m_hMenu) <= 0)
        return 0;
    sendTo3DWindow(kPause3DMessage, 0, 0);
    const int result = menu->TrackPopupMenu(flags, x, y, owner, exclude);
    // While a counted pause remains, the view stays paused until the resume that takes off the
    // last one.
    if (pauseCount.load() == 0)
        sendTo3DWindow(kResume3DMessage, 0, 0);
    if (owner && IsWindow(owner->m_hWnd))
        PostMessageW(owner->m_hWnd, kMenuTrackedMessage, 0, 0);
    if (result != 0)
        playMenuClick();
    return result;
}

void setMenuClickHook(std::function<void()> hook)
{
    std::lock_guard lock(hookMutex);
    menuClickHook = std::move(hook);
}

void register3DViewHandleForTests(HWND view)
{
    registeredView.store(view);
    pauseCount.store(0);
}
