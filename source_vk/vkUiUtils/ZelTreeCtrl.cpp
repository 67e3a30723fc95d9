#include "source_vk/vkUiUtils/ZelTreeCtrl.h"

#include "platform/ui/controls/CommonControlsApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDC.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/WindowFrames.h"

IMPLEMENT_DYNAMIC(CZelTreeCtrl, CTreeCtrl)

BEGIN_MESSAGE_MAP(CZelTreeCtrl, CTreeCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
END_MESSAGE_MAP()

void CZelTreeCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
        // The tree is filled with its items' background, so that no item shows as a box on it;
        // the colour is taken anew at each paint, as the scheme or the enabled state may change.
        SendMessage(TVM_SETBKCOLOR, 0, static_cast<LPARAM>(getThemeColor(IsWindowEnabled() ? 2 : 0)));
        *result = CDRF_NOTIFYITEMDRAW;
        return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) {
        *result = CDRF_DODEFAULT;
        return;
    }
    if (!IsWindowEnabled()) {
        draw->clrText = getThemeColor(30);
        draw->clrTextBk = getThemeColor(0);
    } else if (draw->nmcd.uItemState & CDIS_SELECTED) {
        draw->clrText = getThemeColor(12);
        draw->clrTextBk = getThemeColor(11);
    } else {
        draw->clrText = getThemeColor(3);
        draw->clrTextBk = getThemeColor(2);
    }
    *result = CDRF_NEWFONT;
}

BOOL CZelTreeCtrl::OnEraseBkgnd(CDC* dc)
{
    if (IsWindowEnabled())
        return static_cast<BOOL>(Default());
    RECT client {};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH brush = CreateSolidBrush(getThemeColor(0));
    FillRect(dc->GetSafeHdc(), &client, brush);
    DeleteObject(brush);
    return TRUE;
}

void CZelTreeCtrl::OnPaint()
{
    Default();
    draw3DBorder(m_hWnd, false, false);
}
