// The edit's context menu and the paste that leaves line breaks out.
#include <algorithm>
#include <string>

#include "platform/ui/clipboard/ClipboardApi.h"
#include "source_vk/vkUiUtils/View3D.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/CZelMenu.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// TPM_RETURNCMD (0x100) with TPM_NONOTIFY (0x80): the menu call answers the chosen command itself,
// which the switch in OnContextMenu then carries out.
constexpr UINT kReturnCommandNoNotify = 0x180;

bool clipboardHoldsText()
{
    return IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_OEMTEXT) ||
           IsClipboardFormatAvailable(CF_UNICODETEXT);
}

UINT grayedUnless(bool enabled)
{
    return enabled ? MF_STRING : (MF_STRING | MF_GRAYED);
}

}  // namespace

LRESULT CZelEdit::OnPaste(WPARAM, LPARAM)
{
    // The clipboard keeps the text as pasted, without its line breaks; a clipboard without text
    // stays as it is.
    std::u16string text;
    if (platform::ui::readClipboardText(m_hWnd, text)) {
        // Nothing takes the place of a removed break, so "ab\r\ncd" becomes "abcd".
        text.erase(std::remove_if(text.begin(), text.end(), [](char16_t c) { return c == u'\r' || c == u'\n'; }),
                   text.end());
        // Has to come before Default: the edit's own paste reads the clipboard again and so finds
        // the text without breaks.
        platform::ui::writeClipboardText(m_hWnd, text);
    }
    return Default();
}

LRESULT CZelEdit::OnContextMenu(WPARAM, LPARAM lParam)
{
    // A nonzero lParam tells the dialog that wParam is the window to focus, not a direction to
    // move in.
    if (HWND parent = ::GetParent(m_hWnd))
        ::PostMessageW(parent, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWnd), TRUE);
    // The GET_ macros keep the sign, so a point on a monitor left of or above the primary one
    // stays negative.
    switch (chooseFromContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))) {
    case kEditMenuCopy:
        SendMessage(WM_COPY);
        break;
    case kEditMenuCut:
        SendMessage(WM_CUT);
        break;
    case kEditMenuDelete:
        SendMessage(WM_CLEAR);
        break;
    case kEditMenuPaste:
        SendMessage(WM_PASTE);
        break;
    case kEditMenuSelectAll:
        // The range 0 to -1 is the edit control's way to say the whole text.
        SendMessage(EM_SETSEL, 0, -1);
        break;
    default:
        break;
    }
    return 0;
}

UINT CZelEdit::chooseFromContextMenu(int x, int y)
{
    DWORD start = 0;
    DWORD end = 0;
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Equal ends are a bare caret: 3 and 3 select nothing, 3 and 7 select four characters.
    const bool selection = static_cast<int>(start) != -1 && start != end;
    // A read-only field still offers Copy and Select All.
    const bool writable = !(GetStyle() & ES_READONLY);
    CZelMenu menu;
    // 0 matches no command in the caller's switch, so a failed menu does nothing.
    if (!menu.CreatePopupMenu())
        return 0;
    menu.appendItem(grayedUnless(selection && writable), kEditMenuCut, xlateText(u"Cut@@menuEdit").GetString());
    menu.appendItem(grayedUnless(selection), kEditMenuCopy, xlateText(u"Copy").GetString());
    menu.appendItem(grayedUnless(clipboardHoldsText() && writable), kEditMenuPaste,
                    xlateText(u"Paste@@menuEdit").GetString());
    menu.appendItem(grayedUnless(selection && writable), kEditMenuDelete, xlateText(u"Delete").GetString());
    menu.appendSeparator(0);
    menu.appendItem(grayedUnless(GetWindowTextLength() > 0), kEditMenuSelectAll, xlateText(u"Select All").GetString());
    return static_cast<UINT>(trackMenuWith3DPause(&menu, kReturnCommandNoNotify, x, y, this, nullptr));
}
