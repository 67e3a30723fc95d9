// A toolkit button with a popup menu that opens under (or beside) it when it is clicked. Kinds 3
// and 5 open the menu on any click; the split kinds 6 and 7 only on a click of their menu part and
// pass a click on the main part to the parent. The chosen item's command goes to the parent.
#pragma once

#include "platform/ui/mfc/CMenu.h"
#include "platform/ui/mfc/MessageMap.h"
#include "source_vk/vkUiUtils/controls/CZelButton.h"

class CZelMenuButton : public CZelButton {
public:
    // Kind 5, an empty menu, opening under the button.
    CZelMenuButton();

    // Appends a plain item (flags as AppendMenu takes them); answers the platform's result.
    BOOL appendItem(UINT id, LPCWSTR text, UINT flags = MF_STRING);
    BOOL appendSeparator();
    // The button's corner where the menu opens: 0 left/top, 1 left/bottom, 2 right/top,
    // 3 right/bottom; any other placement opens no menu.
    void setPlacement(int placement) { placement_ = placement; }
    int getPlacement() const { return placement_; }
    // The flags the menu is tracked with.
    void setTrackingFlags(UINT flags) { trackingFlags_ = flags; }
    CMenu& getMenu() { return menu_; }

    // Runs first on every click, before the menu opens or the parent hears of it.
    virtual void onClicked() { }

protected:
    BOOL OnClicked();

    DECLARE_MESSAGE_MAP()

private:
    void openMenu();

    CMenu menu_;
    int placement_ = 1;
    UINT trackingFlags_ = 0;
};
