/*
 * Wraps the shell calls for full-screen mode and tap-and-hold, both acting on the window passed in
 * and keeping no state here.
 */
#include "source_vk/vkUiUtils/ShellWindows.h"

#include "platform/ui/shell/ShellUiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"

void setShellFullScreen(HWND window, bool showInputPanelButton)
{
    if (!window)
        return;
    if (showInputPanelButton) {
        SetForegroundWindow(window);
        SHFullScreen(window, SHFS_SHOWSIPBUTTON);
        return;
    }
    SHSipPreference(window, SIP_FORCEDOWN);
    SetForegroundWindow(window);
    SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON);
    if (HWND menuBar = SHFindMenuBar(window))
        ShowWindow(menuBar, SW_HIDE);
}

bool isTapAndHold(HWND window, int x, int y)
{
    // SHRG_RETURNCMD makes the recognizer return GN_CONTEXTMENU for a hold instead of notifying
    // the window, so the caller decides what follows.
    SHRGINFO info {sizeof(SHRGINFO), window, POINT {x, y}, SHRG_RETURNCMD | SHRG_NOANIMATION};
    return SHRecognizeGesture(&info) == GN_CONTEXTMENU;
}
