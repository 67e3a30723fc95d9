/*
 * Both forms read through readWindowText; one assigns the string, the other returns it.
 */
#include "source_vk/vkUiUtils/controls/WindowText.h"

#include "zellibs/zelutils/ui/WindowTranslation.h"

void getWindowText(HWND window, CString& text)
{
    text = readWindowText(window);
}

CString getWindowTextCopy(HWND window)
{
    return readWindowText(window);
}
