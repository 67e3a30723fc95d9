/*
 * Maps a window's class name and style bits to a WindowKind. Statics and buttons need their style
 * for the answer, the other known classes are found by name alone in a table, and whatever matches
 * nothing is WK_OTHER. A button turned owner-drawn is judged by the type kept in its user data.
 */
#include "source_vk/vkUiUtils/WindowKind.h"

#include "platform/base/CString.h"
#include "platform/ui/controls/ControlsApi.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"

namespace {

// Room for 63 characters and the terminator. A longer class name arrives cut off and matches no
// known name.
constexpr int kClassNameLimit = 64;

struct ClassKind {
    const WCHAR* name;
    WindowKind kind;
};

constexpr ClassKind kPlainClasses[] = {
        {u"Edit", WK_EDIT},
        {u"ComboBox", WK_COMBO_BOX},
        {u"ListBox", WK_LIST_BOX},
        {u"SysListView32", WK_LIST_VIEW},
        {u"SysTreeView32", WK_TREE_VIEW},
        {u"WCE_CZelToolbar", WK_TOOLBAR},
        {u"WCE_ZelMapControl", WK_MAP_CONTROL},
        {u"msctls_progress32", WK_PROGRESS},
        {u"msctls_trackbar32", WK_TRACKBAR},
        {u"Dialog", WK_DIALOG},
};

WindowKind staticKind(DWORD style)
{
    // The type is a number in the low bits and not a set of flags, so it is masked out and
    // compared whole.
    const DWORD type = style & SS_TYPEMASK;
    if (type != SS_BITMAP && type != SS_ICON)
        return WK_STATIC;
    return (style & SS_REALSIZEIMAGE) ? WK_REAL_SIZE_PICTURE : WK_PICTURE;
}

// An owner-drawn button is classified by the type kept in its user data; that word is never read
// twice, so a stored owner-drawn type ends the chain.
WindowKind buttonKind(DWORD type, HWND window)
{
    switch (type) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        return WK_PUSH_BUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return WK_RADIO_BUTTON;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
        return WK_CHECK_BOX;
    case BS_GROUPBOX:
        return WK_GROUP_BOX;
    case BS_OWNERDRAW: {
        if (!window)
            return WK_OWNER_DRAWN_BUTTON;
        const DWORD former = static_cast<DWORD>(GetWindowLongW(window, GWL_USERDATA));
        // Zero is both an unused word and the value of BS_PUSHBUTTON, so a former plain push
        // button stays WK_OWNER_DRAWN_BUTTON, while a former BS_DEFPUSHBUTTON (1) gives
        // WK_PUSH_BUTTON.
        if (former == 0)
            return WK_OWNER_DRAWN_BUTTON;
        return buttonKind(former, nullptr);
    }
    default:
        return WK_OTHER;
    }
}

}  // namespace

WindowKind getWindowKind(HWND window)
{
    WCHAR buffer[kClassNameLimit] = {};
    // A handle that is not a window fails here, before its style is asked for.
    if (GetClassNameW(window, buffer, kClassNameLimit) <= 0)
        return WK_OTHER;
    const CString name(buffer);
    const DWORD style = static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
    if (name.CompareNoCase(u"static") == 0)
        return staticKind(style);
    if (name.CompareNoCase(u"Button") == 0)
        return buttonKind(style & BS_TYPEMASK, window);
    for (const ClassKind& entry : kPlainClasses) {
        if (name.CompareNoCase(entry.name) == 0)
            return entry.kind;
    }
    return WK_OTHER;
}
