// The first level of the toolkit's tree views: items in the theme's colours, a disabled tree
// filled with the background colour, and the sunken themed border.
#pragma once

#include "platform/ui/mfc/CTreeCtrl.h"
#include "platform/ui/mfc/MessageMap.h"

class CDC;

class CZelTreeCtrl : public CTreeCtrl {
    DECLARE_DYNAMIC(CZelTreeCtrl)
public:
    CZelTreeCtrl() = default;

protected:
    // Items: selected theme colours 12 on 11, others 3 on 2; every item 30 on 0 while the tree is
    // disabled.
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
