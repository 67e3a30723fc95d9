/*
 * Replaces the texts of a window, its direct children and a menu by what the translation lookup
 * gives for them. translateWindow reads each text back with readWindowText, looks it up and sends
 * the result to the same window, asking isTranslatableWindow about each child first. translateMenu
 * walks the items by position and swaps a changed one through modifyMenu. No state is kept between
 * calls: the text currently shown is the lookup key.
 */
#include "zellibs/zelutils/ui/WindowTranslation.h"

#include <string>

#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Xlate.h"
#include "zellibs/zelutils/ui/MenuFunctions.h"

namespace {

// The longest class name compared has 11 characters, so a name cut at 31 still gives the right
// answer.
constexpr int kClassNameChars = 31;
constexpr int kMenuTextChars = 255;
constexpr int kMaxMenuDepth = 16;

void setTranslatedText(HWND window, const CString& text)
{
    // wParam 1: the text is a translation (the toolkit's statics keep it apart from their own).
    SendMessageW(window, WM_SETTEXT, 1, reinterpret_cast<LPARAM>(text.GetString()));
}

bool classIs(const std::u16string& name, std::initializer_list<const WCHAR*> classes)
{
    const CString className(name.c_str());
    for (const WCHAR* c : classes) {
        if (className.CompareNoCase(c) == 0)
            return true;
    }
    return false;
}

// A replaced item goes back to its own position, so the count taken before the loop and the
// positions still to visit stay valid.
void translateMenuLevel(HMENU menu, MenuTextTranslation translation, int depth)
{
    // The top level has depth 0, so depths 0 to 16 are handled; the limit also ends the recursion
    // if a menu contains itself.
    if (depth > kMaxMenuDepth)
        return;
    // An invalid handle gives -1, and the loop does not run.
    const int count = getMenuItemCount(menu);
    for (int position = 0; position < count; ++position) {
        const UINT item = static_cast<UINT>(position);
        const UINT state = getMenuState(menu, item, MF_BYPOSITION);
        if (state & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK))
            continue;
        WCHAR text[kMenuTextChars + 1] {};
        if (getMenuString(menu, item, text, kMenuTextChars + 1, MF_BYPOSITION) <= 0)
            continue;
        const CString shown = translation ? translation(text) : xlateText(text);
        if (shown == text)
            continue;
        if (state & MF_POPUP) {
            // Fetched before the item is replaced: modifyMenu only detaches the submenu, so the
            // same handle can be inserted again and then walked.
            HMENU submenu = GetSubMenu(menu, position);
            modifyMenu(menu, item, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(submenu), shown.GetString());
            translateMenuLevel(submenu, nullptr, depth + 1);
        } else {
            const int id = getMenuItemId(menu, position);
            modifyMenu(menu, item, MF_BYPOSITION, static_cast<UINT_PTR>(static_cast<UINT>(id)), shown.GetString());
        }
    }
}

}  // namespace

CString readWindowText(HWND window)
{
    const int length = GetWindowTextLengthW(window);
    if (length <= 0)
        return CString();
    // One unit more for the terminator: a length of 5 needs a buffer of 6. The resize below trims
    // to what was really copied.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return CString(text.c_str());
}

bool isTranslatableWindow(HWND window)
{
    if (!window) {
        DBGCHK("isTranslatableWindow: no window");
        return false;
    }
    std::u16string name(kClassNameChars + 1, u'\0');
    // A failed call leaves the name empty; it matches no class below, and the window counts as
    // translatable.
    name.resize(static_cast<size_t>(std::max(0, GetClassNameW(window, name.data(), kClassNameChars + 1))));
    if (classIs(name, {u"button"}))
        return GetWindowTextLengthW(window) > 0;
    // WM_SETTEXT would overwrite the content of an edit.
    if (classIs(name, {u"combobox", u"edit", u"listbox", u"richedit", u"richedit20w", u"richedit20a"}))
        return false;
    if (classIs(name, {u"static"})) {
        // Icons and pictures: the text of such a static names its image.
        const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
        // A low digit of 0x3 fails the first test; 0xE passes it (0xE & 0x3 is 2) and is stopped
        // by the second.
        return (style & 0x3) != 0x3 && (style & 0xE) != 0xE;
    }
    return true;
}

int translateWindow(HWND window)
{
    if (!window || !IsWindow(window)) {
        DBGCHK("translateWindow: no window");
        return -1;
    }
    const CString caption = readWindowText(window);
    const CString translated = xlateText(caption.GetString());
    if (translated != caption)
        setTranslatedText(window, translated);
    int children = 0;
    // Walks siblings only, so a child's own children are not reached.
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ++children;
        if (isTranslatableWindow(child))
            setTranslatedText(child, xlateText(readWindowText(child).GetString()));
    }
    return children;
}

int translateMenu(HMENU menu, MenuTextTranslation translation)
{
    if (!menu) {
        DBGCHK("translateMenu: no menu");
        return 0;
    }
    translateMenuLevel(menu, translation, 0);
    return 0;
}
