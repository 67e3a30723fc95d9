// WM_NOTIFY from the common controls to their parent.
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

LRESULT notifyParent(HWND control, NMHDR& header, UINT code)
{
    header.hwndFrom = control;
    header.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(control));
    header.code = code;
    HWND parent = GetParent(control);
    if (!parent)
        return 0;
    return SendMessageW(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

LRESULT customDrawStage(HWND control, NMCUSTOMDRAW& draw, DWORD stage)
{
    draw.dwDrawStage = stage;
    return notifyParent(control, draw.hdr, NM_CUSTOMDRAW);
}

}  // namespace platform::ui
