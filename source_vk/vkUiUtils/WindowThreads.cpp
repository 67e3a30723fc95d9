/*
 * Compares the owning threads of windows, passes Enter to a dropped combo box and measures text;
 * the functions share no state.
 */
#include "source_vk/vkUiUtils/WindowThreads.h"

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/WindowKind.h"

bool isSameThreadWindow(HWND a, HWND b)
{
    DWORD processA = 0;
    DWORD processB = 0;
    const DWORD threadA = GetWindowThreadProcessId(a, &processA);
    const DWORD threadB = GetWindowThreadProcessId(b, &processB);
    // A handle that is not a window gives thread 0; the first test keeps two such handles from
    // counting as equal.
    return threadA != 0 && threadA == threadB && processA == processB;
}

bool isUserInterfaceThread()
{
    return false;
}

bool closeDroppedComboWithEnter()
{
    HWND focus = GetFocus();
    if (!focus)
        return false;
    // The kind is tested first, so that the combo box message goes to no other class of window.
    if (getWindowKind(focus) != WK_COMBO_BOX || SendMessageW(focus, CB_GETDROPPEDSTATE, 0, 0) == 0)
        return false;
    SendMessageW(focus, WM_KEYDOWN, VK_RETURN, 0);
    return true;
}

SIZE measureText(HDC dc, LPCWSTR text, int length)
{
    SIZE size {0, 0};
    GetTextExtentPoint32W(dc, text, length, &size);
    return size;
}

SIZE windowTextExtent(HWND window, HDC dc, LPCWSTR text, int length, UINT format, int width)
{
    HDC measuring = dc ? dc : GetDC(window);
    if (!measuring)
        return SIZE {0, 0};
    HGDIOBJ previous = SelectObject(measuring, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    RECT extent {0, 0, width, 0};
    // DT_CALCRECT draws nothing: the rectangle's width goes in as the wrapping limit, and the
    // extent needed comes back in it.
    DrawTextW(measuring, text, length, &extent, format | DT_CALCRECT);
    SelectObject(measuring, previous);
    // Only a context obtained here is released; the caller's stays with the caller.
    if (!dc)
        ReleaseDC(window, measuring);
    return SIZE {extent.right - extent.left, extent.bottom - extent.top};
}
