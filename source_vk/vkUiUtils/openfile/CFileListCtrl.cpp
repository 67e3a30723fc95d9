/*
 * Fills the tap-and-hold menu of a file list from a menu resource, passes the chosen command on to
 * the parent window and keeps the pair of sort arrows its header shows. The resource menu serves
 * only as a source: its entries are copied into the caller's menu, and the copy is what the user
 * sees. The arrows live in an image list owned by this object, so it must outlive the header's use
 * of them.
 */
#include "source_vk/vkUiUtils/openfile/CFileListCtrl.h"

#include "platform/ui/mfc/CMenu.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/ui/WindowTranslation.h"

void CFileListCtrl::prepareContextMenu(CZelMenu& menu)
{
    if (GetSelectedCount() == 0)
        return;
    CMenu resource;
    if (!resource.LoadMenu(kFileListMenu)) {
        LogPrintf(u"File list: menu %u not in the resources", kFileListMenu);
        return;
    }
    // Translation has to come before the loop below, which copies the entries' texts as they stand
    // at that moment.
    translateMenu(resource.GetSafeHmenu());
    HMENU popup = ::GetSubMenu(resource.GetSafeHmenu(), 0);
    // A menu that already has a handle is kept and the entries go after its own; one without a
    // handle is created first.
    if (!popup || (!menu.GetSafeHmenu() && !menu.CreatePopupMenu()))
        return;
    const int count = ::GetMenuItemCount(popup);
    for (int i = 0; i < count; ++i) {
        const UINT position = static_cast<UINT>(i);
        if (::GetMenuState(popup, position, MF_BYPOSITION) & MF_SEPARATOR) {
            menu.appendSeparator();
            continue;
        }
        CString text;
        CMenu::FromHandle(popup)->GetMenuString(position, text, MF_BYPOSITION);
        // Only the text and the command id are carried over; a checked or greyed state in the
        // resource would be lost.
        menu.appendItem(MF_STRING, ::GetMenuItemID(popup, i), text.GetString());
    }
}

void CFileListCtrl::onContextCommand(UINT command)
{
    // Posting lets this call return before the parent handles the command, so the handler does not
    // run inside the menu's code. The zero high word and zero LPARAM make it look like a menu
    // command.
    if (CWnd* parent = GetParent())
        parent->PostMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

bool CFileListCtrl::attachSortArrows()
{
    if (!sortArrows_.GetSafeHandle()) {
        constexpr ScreenIdTriple kDescending {13721, 13719, 13717};
        constexpr ScreenIdTriple kAscending {13722, 13720, 13718};
        const COLORREF transparent = getThemeColor(6);
        // The order of the two calls sets the image indexes: descending becomes 0, ascending 1. If
        // the first fails, the second is not tried.
        if (addResourceBitmapToImageList(sortArrows_, pickForScreenType(kDescending), nullptr, transparent, true, -1) < 0
            || addResourceBitmapToImageList(sortArrows_, pickForScreenType(kAscending), nullptr, transparent, true, -1)
                       < 0) {
            LogPrintf(u"File list: the sort arrows do not load");
            // Dropping a half-filled list clears the handle, so the next call starts over instead
            // of taking one arrow for a complete pair.
            sortArrows_.DeleteImageList();
            return false;
        }
    }
    // A header without a window yet is no failure; a later call attaches the finished list then.
    if (header().GetSafeHwnd() && header().GetImageList() != sortArrows_.GetSafeHandle())
        header().SetImageList(&sortArrows_);
    return true;
}
