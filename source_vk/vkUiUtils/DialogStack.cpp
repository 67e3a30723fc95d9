/*
 * Keeps the open dialogs in a mutex-guarded list, so that a message box can find an owner from any
 * thread. getMessageOwnerWindow tries that list first, then the message-parent window, then the
 * desktop. The open-dialog count is separate: push and remove leave it alone, so it changes only
 * through updateOpenDialogCount.
 */
#include "source_vk/vkUiUtils/DialogStack.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/ui/window/WindowApi.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

struct OpenDialogs {
    std::mutex mutex;
    std::vector<HWND> windows;
};

OpenDialogs& openDialogs()
{
    static OpenDialogs dialogs;
    return dialogs;
}

std::atomic<HWND> g_messageParent {nullptr};
std::atomic<int> g_openDialogCount {0};

}  // namespace

void DialogStack::push(HWND window)
{
    OpenDialogs& dialogs = openDialogs();
    std::lock_guard lock(dialogs.mutex);
    std::vector<HWND>& list = dialogs.windows;
    if (!list.empty() && list.back() == window)
        return;
    // Erasing the older entry first keeps a window in the list at most once: with A, B, C open,
    // pushing A gives B, C, A.
    list.erase(std::remove(list.begin(), list.end(), window), list.end());
    list.push_back(window);
}

void DialogStack::remove(HWND window)
{
    OpenDialogs& dialogs = openDialogs();
    std::lock_guard lock(dialogs.mutex);
    std::vector<HWND>& list = dialogs.windows;
    const auto found = std::find(list.rbegin(), list.rend(), window);
    // base() of a reverse iterator lies one element further on, so std::next is needed to land on
    // the entry itself.
    if (found != list.rend())
        list.erase(std::next(found).base());
}

HWND DialogStack::top()
{
    OpenDialogs& dialogs = openDialogs();
    std::lock_guard lock(dialogs.mutex);
    std::vector<HWND>& list = dialogs.windows;
    // Dead handles go only from the end; one below a live window stays until it is the last.
    while (!list.empty() && !IsWindow(list.back()))
        list.pop_back();
    return list.empty() ? nullptr : list.back();
}

void setMessageParentWindow(HWND window)
{
    g_messageParent = window;
}

HWND getMessageParentWindow()
{
    return g_messageParent;
}

HWND getMessageOwnerWindow()
{
    if (HWND top = DialogStack::top())
        return top;
    if (HWND parent = getMessageParentWindow())
        return parent;
    return GetDesktopWindow();
}

int updateOpenDialogCount(bool opened)
{
    const int count = (g_openDialogCount += opened ? 1 : -1);
    if (count < 0)
        DBGCHK("");
    return count;
}
