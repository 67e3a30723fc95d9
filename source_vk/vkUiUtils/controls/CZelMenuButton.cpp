/*
 * Opens a popup menu from a reflected click and pins it to one corner of the button. OnClicked
 * runs the onClicked hook before it reads the kind, so a hook that changes the kind decides this
 * very click. TRUE ends the click here, FALSE lets it go on to the parent.
 */
#include "source_vk/vkUiUtils/controls/CZelMenuButton.h"

#include "source_vk/vkUiUtils/controls/CZelMenu.h"

BEGIN_MESSAGE_MAP(CZelMenuButton, CZelButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CZelMenuButton::CZelMenuButton()
{
    menu_.CreatePopupMenu();
    setKind(5);
}

BOOL CZelMenuButton::appendItem(UINT id, LPCWSTR text, UINT flags)
{
    return menu_.AppendMenu(flags, id, text);
}

BOOL CZelMenuButton::appendSeparator()
{
    return menu_.AppendMenu(MF_SEPARATOR);
}

BOOL CZelMenuButton::OnClicked()
{
    onClicked();
    const int kind = getKind();
    if (kind == 3 || kind == 5) {
        openMenu();
        return TRUE;
    }
    if ((kind == 6 || kind == 7) && isMenuPartPressed()) {
        openMenu();
        // The menu part is released only after openMenu returns, then a repaint shows it released.
        releaseMenuPart();
        Invalidate(FALSE);
        return TRUE;
    }
    return FALSE;
}

void CZelMenuButton::openMenu()
{
    // Paints the button's present state at once, before trackMenu runs.
    Invalidate(FALSE);
    UpdateWindow();
    if (!menu_.GetSafeHmenu())
        return;
    RECT window {};
    GetWindowRect(&window);
    POINT corner {};
    switch (placement_) {
    case 0:
        corner = {window.left, window.top};
        break;
    case 1:
        corner = {window.left, window.bottom};
        break;
    case 2:
        corner = {window.right, window.top};
        break;
    case 3:
        corner = {window.right, window.bottom};
        break;
    default:
        return;
    }
    trackMenu(&menu_, trackingFlags_, corner.x, corner.y, GetParent());
}
