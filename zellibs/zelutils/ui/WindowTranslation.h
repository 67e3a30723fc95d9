// Translation of the texts of a window made from English resources, and of a menu, in place
// through the current translation table.
#pragma once

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

// Translates the window's caption (set again only when its translation differs) and the text of
// each direct child that isTranslatableWindow accepts (always set). Texts are set with WM_SETTEXT
// whose wParam is 1, which tells the toolkit's controls that the text is a translation. Returns
// the number of direct children, translated or not; -1 (with a DBGCHK) when there is no window.
int translateWindow(HWND window);
inline int xlateWindowTexts(HWND window)
{
    return translateWindow(window);
}

// Whether translateWindow sets the child's text: not for edits, lists, combo boxes and rich
// edits, nor buttons without text, nor statics that show an icon or a picture.
bool isTranslatableWindow(HWND window);
// The window's whole text; empty when there is no window.
CString readWindowText(HWND window);

// Turns an item text into the text to show.
using MenuTextTranslation = CString (*)(const WCHAR* text);
// Translates the menu's item texts (up to 255 characters) through `translation`, or xlateText
// when it is null. Separators and items that start a column keep their texts. An item whose text
// changes is replaced, so it loses its checked and grayed states; a submenu whose title changes
// is translated too, always through xlateText; one whose title stays keeps its items as they
// are. Returns 0; a null menu is reported with a DBGCHK.
int translateMenu(HMENU menu, MenuTextTranslation translation = nullptr);
inline int xlateMenuTexts(HMENU menu, MenuTextTranslation translation = nullptr)
{
    return translateMenu(menu, translation);
}
