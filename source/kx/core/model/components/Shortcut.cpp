/*
 * Sets a shortcut's name and turns its place into text and back: position 7 gives "Desktop", and
 * an unknown text reads back as SHORTCUT_DESKTOP.
 */
#include "source/kx/core/model/components/Shortcut.h"

bool Shortcut::setName(const CString& name)
{
    if (name.IsEmpty())
        return false;
    if (name_.CompareNoCase(name) != 0)
        name_ = name;
    return true;
}

CString shortcutLinkPosName(int position)
{
    return position == SHORTCUT_MENU_PROGRAMS ? CString(u"MenuPrograms") : CString(u"Desktop");
}

int shortcutLinkPosFromName(const CString& name)
{
    return name.CompareNoCase(u"MenuPrograms") == 0 ? SHORTCUT_MENU_PROGRAMS : SHORTCUT_DESKTOP;
}
