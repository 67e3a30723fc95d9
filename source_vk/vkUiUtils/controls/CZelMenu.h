// The toolkit's popup menu: every item owner-drawn in theme colours, in taller rows, with a themed
// check mark and a raised border, in the shared dialog font. A plain menu is shown through it with
// trackMenu. User-interface thread only.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CMenu.h"

class CWnd;

class CZelMenu : public CMenu {
public:
    // The widest item is made at least `minimumWidth` wide (with the border), 0 for none.
    explicit CZelMenu(int minimumWidth = 0);
    // Removes the items without destroying them (a source's submenus live on), then destroys the
    // menu.
    ~CZelMenu() override;

    // Appends an owner-drawn item (flags as AppendMenu takes them: MF_SEPARATOR, MF_POPUP with a
    // submenu handle as id, MF_CHECKED, MF_GRAYED); an item without text is refused unless it is a
    // separator. Answers the platform's result. The menu must have been made (CreatePopupMenu).
    BOOL appendItem(UINT flags, UINT_PTR id, LPCWSTR text);
    // Appends a separator with id 0xFFFF - n.
    BOOL appendSeparator(int n = 0);
    // Makes a new popup holding owner-drawn copies of the source's items (their submenus attached
    // by handle). False, reported, when this menu was loaded or holds a menu already, or the
    // source is not a menu; false also when an item could not be appended.
    bool loadFrom(CMenu* source);

    void MeasureItem(LPMEASUREITEMSTRUCT item) override;
    void DrawItem(LPDRAWITEMSTRUCT item) override;

private:
    struct Item {
        UINT flags = 0;
        CString text;
    };
    // The record an item's data names; none for the hidden first item of a loaded menu, and
    // (reported) for an index past the records.
    const Item* recordOf(ULONG_PTR data) const;
    bool isFirst(size_t index) const { return index == 0; }
    bool isLast(size_t index) const;

    CBitmap check_;
    int checkWidth_ = 0;
    int checkHeight_ = 0;
    bool loaded_ = false;
    CFont font_;
    int minimumWidth_ = 0;
    std::vector<Item> items_;
};

// Shows the source menu as a toolkit menu at (x, y) for `owner` (trackMenuWith3DPause with the
// flags) and answers its result; 0 for no source or one without items, and, reported, without an
// owner.
int trackMenu(CMenu* source, UINT flags, int x, int y, CWnd* owner, int minimumWidth);
int trackMenu(CMenu* source, UINT flags, int x, int y, CWnd* owner);
