// WM_NOTIFY from the common controls to their parent, and the rows a scroll request shows.
#include <algorithm>

#include "platform/ui/controls/ListBoxApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

// Sends a control's notices to its parent and hands the parent's answer straight back, or 0
// without a parent. The parent receives only the header's address, so the header has to be the
// first member of a larger record. Apart from that, scrolledTop turns a scroll request into a new
// first row.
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

bool scrolledTop(WPARAM request, int top, int page, int last, int* result)
{
    switch (LOWORD(request)) {
    case SB_LINEUP:
        --top;
        break;
    case SB_LINEDOWN:
        ++top;
        break;
    case SB_PAGEUP:
        top -= page;
        break;
    case SB_PAGEDOWN:
        top += page;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        // The position travels as a signed 16-bit word, so a negative one survives to be clamped
        // to 0 below; `last` may be negative too when everything fits.
        top = static_cast<short>(HIWORD(request));
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = last;
        break;
    default:
        return false;
    }
    *result = std::clamp(top, 0, std::max(0, last));
    return true;
}

}  // namespace platform::ui
