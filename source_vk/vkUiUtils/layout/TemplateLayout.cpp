/*
 * Moves the children of a live dialog to the places that controls with the same ids have in a
 * second dialog made from another template. Each live child is looked up by id in the layout
 * dialog, placeFromTemplate adjusts the rectangle for its kind, and the child is moved there.
 * Children without a usable counterpart stay where they are.
 */
#include "source_vk/vkUiUtils/layout/TemplateLayout.h"

#include <string>

#include "platform/ui/controls/ComboBoxApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Templates store IDC_STATIC (-1) as the 16-bit 0xFFFF, which is what such a control answers.
constexpr int kStaticIdInTemplate = 0xFFFF;

bool isStaticId(int id)
{
    return id == -1 || id == kStaticIdInTemplate;
}

RECT rectInClient(HWND window, HWND parent)
{
    RECT rect {};
    GetWindowRect(window, &rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&rect), 2);
    return rect;
}

// Where the live child goes, from its counterpart in the template dialog.
RECT placeFromTemplate(HWND live, HWND child, HWND layout, HWND counterpart)
{
    RECT rect = rectInClient(counterpart, layout);
    switch (getWindowKind(child)) {
    case WK_COMBO_BOX: {
        // Lets the list drop as far as the bottom of the screen: with the client area starting at
        // y = 20 on a screen 320 high, the bottom becomes 300.
        POINT bottom {0, getScreenSize().cy};
        ScreenToClient(live, &bottom);
        rect.bottom = bottom.y;
        break;
    }
    case WK_PICTURE: {
        const auto exStyle = static_cast<DWORD>(GetWindowLongW(child, GWL_EXSTYLE));
        // A picture without an edge takes only its position from the template and keeps its own
        // size; one with an edge is a frame and takes the template's size too.
        if (!(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE))) {
            const RECT own = rectInClient(child, live);
            rect.right = rect.left + (own.right - own.left);
            rect.bottom = rect.top + (own.bottom - own.top);
        }
        break;
    }
    default:
        break;
    }
    return rect;
}

}  // namespace

void copyLayoutFromTemplate(HWND live, HWND layout, const CommandSlotQuery& isCommandSlot, bool reportMissing)
{
    for (HWND child = GetWindow(live, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        // Tested before the id checks, so command slots are neither moved nor reported.
        if (isCommandSlot && isCommandSlot(id))
            continue;
        if (isStaticId(id)) {
            DBGCHK("Control ID is IDC_STATIC.");
            continue;
        }
        HWND counterpart = GetDlgItem(layout, id);
        if (!counterpart) {
            if (id > 99 && reportMissing) {
                std::string message;
                formatStringA(message, "VGA and VGA Wide resources mismatch. Control %d is missed.", id);
                DBGCHK(message.c_str());
            }
            continue;
        }
        const RECT rect = placeFromTemplate(live, child, layout, counterpart);
        // SWP_NOZORDER is essential to the loop: without it the null handle means HWND_TOP, each
        // child would jump to the front, and the walk by GW_HWNDNEXT would keep returning to
        // children already placed.
        SetWindowPos(child, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        // A start of 0xFFFF (-1) removes the selection, so a disabled combo box shows no
        // highlighted text after the resize.
        if (getWindowKind(child) == WK_COMBO_BOX && !IsWindowEnabled(child))
            SendMessageW(child, CB_SETEDITSEL, 0, MAKELPARAM(0xFFFF, 0));
    }
}
