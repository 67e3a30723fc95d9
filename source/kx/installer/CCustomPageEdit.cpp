#include "source/kx/installer/CCustomPageEdit.h"

#include "platform/ui/controls/EditApi.h"

IMPLEMENT_DYNAMIC(CCustomPageEdit, CZelEdit)

BOOL CCustomPageEdit::PreTranslateMessage(MSG* message)
{
    // The page's dialog then moves the focus on as for Tab.
    if (message->message == WM_KEYDOWN && message->wParam == VK_RETURN && !(GetStyle() & ES_MULTILINE))
        message->wParam = VK_TAB;
    return CZelEdit::PreTranslateMessage(message);
}
