/*
 * Gives the plain child windows of a dialog their themed control objects. The window's kind picks
 * the control class, a new object is attached to the existing window, and ownership passes to that
 * window once the attach succeeds. Children that already have an object keep it, so running this
 * twice over a dialog does not subclass anything again.
 */
#include "source_vk/vkUiUtils/layout/ChildSubclassing.h"

#include <memory>

#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/WindowApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "source_vk/vkUiUtils/controls/AutoDeleting.h"
#include "source_vk/vkUiUtils/controls/CZelBitmapStatic.h"
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"
#include "source_vk/vkUiUtils/controls/CZelEdit.h"
#include "source_vk/vkUiUtils/controls/CZelGroupBox.h"
#include "source_vk/vkUiUtils/controls/ZelTextStatic.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

bool attachTo(CWnd& control, HWND child)
{
    return control.SubclassWindow(child) != FALSE;
}

// Overload resolution prefers this nearer base class for edits, while the other controls take the
// CWnd version.
bool attachTo(CZelEdit& edit, HWND child)
{
    return edit.subclassEdit(child);  // also takes the field's blank state and password button
}

// Hands `control` to `child`'s window, which then owns it; none when the window will not take it.
template <class Control>
CWnd* bindToWindow(std::unique_ptr<Control> control, HWND child)
{
    // On failure the unique_ptr still owns the control and deletes it on return, so nothing stays
    // behind for a window that was never attached.
    if (!attachTo(*control, child)) {
        DBGCHK("");
        return nullptr;
    }
    return control.release();  // deleted with its window
}

template <class Control, class... Arguments>
CWnd* subclassWith(HWND child, Arguments... arguments)
{
    return bindToWindow(std::make_unique<AutoDeleting<Control>>(arguments...), child);
}

}  // namespace

CWnd* subclassChildControl(HWND, HWND child)
{
    // Comes first because a dialog may already have bound a control object of its own to this
    // child.
    if (CWnd* bound = CWnd::FromHandlePermanent(child))
        return bound;
    switch (getWindowKind(child)) {
    case WK_STATIC:
        return subclassWith<CZelTextStatic>(child);
    case WK_PICTURE:
    case WK_REAL_SIZE_PICTURE:
        return subclassWith<CZelBitmapStatic>(child, true);  // deletes the images it replaces
    case WK_RADIO_BUTTON:
    case WK_CHECK_BOX:
        return subclassWith<CZelCheckRadioButton>(child);
    case WK_GROUP_BOX:
        return subclassWith<CZelGroupBox>(child);
    case WK_EDIT:
        return subclassWith<CZelEdit>(child);
    default:
        return nullptr;
    }
}

void subclassChildControls(HWND dialog)
{
    // Subclassing leaves the window order alone, so stepping on from the child just handled is
    // sound. The result is ignored: one failed attach does not stop the rest.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        subclassChildControl(dialog, child);
}
