/*
 * Asks the parent for a brush by sending it a colour message, then fills the control's client
 * area; the brush stays the parent's, so it is not deleted here.
 */
#include "source_vk/vkUiUtils/controls/ParentBrush.h"

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

void fillWithParentBrush(HWND control, HDC dc, UINT colorMessage)
{
    HWND parent = GetParent(control);
    if (!parent)
        return;
    const auto brush = reinterpret_cast<HBRUSH>(
            SendMessageW(parent, colorMessage, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
    if (!brush)
        return;
    RECT client {};
    GetClientRect(control, &client);
    FillRect(dc, &client, brush);
}
