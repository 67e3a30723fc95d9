/*
 * Offers each control's command back to that control first and records, as text, only those it
 * leaves unhandled; background and control colours come from the painter.
 */
#include "vkuiutils/controls/ThemedDialogHost.h"

namespace themedtest {

BEGIN_MESSAGE_MAP(ThemedDialogHost, CDialog)
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

BOOL ThemedDialogHost::OnCommand(WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (lParam && ReflectLastMsg(reinterpret_cast<HWND>(lParam), WM_COMMAND, wParam, lParam, &result))
        return TRUE;
    // Tested before the code: a menu command with a zero high word equals BN_CLICKED and would
    // otherwise be recorded as "clicked".
    if (!lParam)
        commands_.push_back("menu " + std::to_string(LOWORD(wParam)));
    else if (HIWORD(wParam) == BN_CLICKED)
        commands_.push_back("clicked " + std::to_string(LOWORD(wParam)));
    else
        commands_.push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
    return TRUE;
}

BOOL ThemedDialogHost::OnEraseBkgnd(CDC* dc)
{
    return painter_.eraseBackground(dc->GetSafeHdc(), m_hWnd);
}

HBRUSH ThemedDialogHost::OnCtlColor(CDC* dc, CWnd* control, UINT type)
{
    return painter_.getControlColors(m_hWnd, dc->GetSafeHdc(), control->GetSafeHwnd(), type);
}

}  // namespace themedtest
