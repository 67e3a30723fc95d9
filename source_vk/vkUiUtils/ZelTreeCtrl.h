// The first level of the toolkit's tree views: items in the theme's colours inside a sunken border,
// and a disabled tree filled with the background colour.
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
    // disabled. The tree's own background is 2, or 0 while it is disabled.
    void OnCustomDraw(NMHDR* header, LRESULT* result);
    BOOL OnEraseBkgnd(CDC* dc);
    // The platform paints the tree; its sunken border goes over it.
    void OnPaint();

    DECLARE_MESSAGE_MAP()
};
