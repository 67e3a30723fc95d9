// The task bar offers no call to give up its always-on-top place: the installer works the check
// boxes of the task bar's own properties dialog, with a growing number of leading boxes, until
// the task bar's window loses the style.
#include "source/kx/installer/TaskbarFuncs.h"

#include "platform/os/system/SystemApi.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr ULONGLONG kTaskbarTimeoutMs = 5000;
constexpr WPARAM kTaskbarPropertiesCommand = 31;
constexpr int kFindTries = 10;
constexpr DWORD kFindWaitMs = 200;
constexpr DWORD kCloseWaitMs = 100;
constexpr int kNameLength = 256;

bool isTopmost(HWND window)
{
    return (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool hasClass(HWND window, const WCHAR* className)
{
    WCHAR name[kNameLength] = {};
    GetClassNameW(window, name, kNameLength);
    return CString(name) == className;
}

// The page of a dialog whose children hold a tab control: its first child that is not that
// control.
HWND findPageBesideTabs(HWND dialog)
{
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!hasClass(child, u"SysTabControl32"))
            continue;
        for (HWND page = GetWindow(dialog, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT)) {
            if (page != child)
                return page;
        }
    }
    return nullptr;
}

// Checks the unchecked boxes among the first `count` (or, after a round that checked one,
// unchecks them all); true when a box was checked.
bool workCheckBoxes(HWND page, int count, bool lastChanged)
{
    HWND box = GetWindow(page, GW_CHILD);
    if (!box)
        DBGCHK("The task bar's properties page has no check box");
    bool changed = false;
    for (int i = 0; box && i < count; ++i, box = GetWindow(box, GW_HWNDNEXT)) {
        if (!lastChanged && SendMessageW(box, BM_GETCHECK, 0, 0) != BST_CHECKED) {
            SendMessageW(box, BM_SETCHECK, BST_CHECKED, 0);
            changed = true;
        } else {
            SendMessageW(box, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    return changed;
}

// Closes the dialog with OK and waits, until the deadline, for its window to go.
void closeDialog(HWND dialog, ULONGLONG deadline)
{
    WCHAR className[kNameLength] = {};
    WCHAR title[kNameLength] = {};
    GetClassNameW(dialog, className, kNameLength);
    GetWindowTextW(dialog, title, kNameLength);
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    while (FindWindowW(className, title) && GetTickCount64() <= deadline)
        Sleep(kCloseWaitMs);
}

}  // namespace

bool findTaskbarPropertiesPage(HWND taskbar, HWND& dialog, HWND& page)
{
    dialog = nullptr;
    page = nullptr;
    SendMessageW(taskbar, WM_COMMAND, kTaskbarPropertiesCommand, 0);
    for (int tries = 0; tries < kFindTries; ++tries) {
        Sleep(kFindWaitMs);
        for (HWND window = GetWindow(GetDesktopWindow(), GW_HWNDFIRST); window;
             window = GetWindow(window, GW_HWNDNEXT)) {
            if (HWND found = findPageBesideTabs(window)) {
                dialog = window;
                page = found;
                return true;
            }
        }
    }
    DBGCHK("The task bar's properties dialog did not open");
    return false;
}

void switchOffTaskbarTopmost()
{
    HWND taskbar = FindWindowW(u"HHTaskBar", nullptr);
    if (!taskbar) {
        LogPrintfA("No taskbar on this OS");
        return;
    }
    if (!isTopmost(taskbar))
        return;
    const ULONGLONG deadline = GetTickCount64() + kTaskbarTimeoutMs;
    int count = 1;
    bool lastChanged = false;
    while (GetTickCount64() <= deadline) {
        HWND dialog = nullptr;
        HWND page = nullptr;
        if (findTaskbarPropertiesPage(taskbar, dialog, page)) {
            const bool changed = workCheckBoxes(page, count, lastChanged);
            closeDialog(dialog, deadline);
            if (!changed)
                ++count;
            lastChanged = changed;
        }
        if (!isTopmost(taskbar))
            return;
    }
    DBGCHK("Taskbar timeout ");
}
