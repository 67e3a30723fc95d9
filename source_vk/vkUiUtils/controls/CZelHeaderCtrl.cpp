/*
 * Colours the list's header, works out the width a column's header needs and watches the user's
 * work on the dividers. The header's notifications go to its parent, the list, and come back here
 * by reflection: OnChildNotify sees them first, notes a resize by hand and answers a divider
 * double-click by having the list fit that column. What it does not answer goes on to the base
 * class, which leads to the message map and the custom drawing. Text widths are measured by the
 * list, so the header keeps a pointer to it and counts a text as 0 wide without one.
 */
#include "source_vk/vkUiUtils/controls/CZelHeaderCtrl.h"

#include "platform/ui/controls/CommonControlsApi.h"
#include "platform/ui/controls/ImageListApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/controls/CZelListCtrl.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr int kColumnTextLimit = 260;
constexpr LRESULT kNotifyItemDraw = 0x20;
constexpr UINT kBeginTrackNarrow = static_cast<UINT>(-306);  // HDN_BEGINTRACKA

}  // namespace

BEGIN_MESSAGE_MAP(CZelHeaderCtrl, CHeaderCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CZelHeaderCtrl::CZelHeaderCtrl(CZelListCtrl* list) : list_(list), imageGap_(3 * GetSystemMetrics(SM_CXEDGE))
{
}

int CZelHeaderCtrl::imageGap() const
{
    // A list made before the first window of the program knows no screen metrics yet.
    if (imageGap_ == 0)
        imageGap_ = 3 * GetSystemMetrics(SM_CXEDGE);
    return imageGap_;
}

void CZelHeaderCtrl::setButtonStyle(bool on)
{
    if (on)
        ModifyStyle(0, HDS_BUTTONS);
    else
        ModifyStyle(HDS_BUTTONS, 0);
}

int CZelHeaderCtrl::getColumnImage(int column) const
{
    HDITEMW item {};
    item.mask = HDI_FORMAT | HDI_IMAGE;
    if (!m_hWnd || !GetItem(column, &item)) {
        DBGCHK("getColumnImage: the column cannot be read");
        return -1;
    }
    // The image index means something only when the format carries the image flag.
    return (item.fmt & HDF_IMAGE) ? item.iImage : -1;
}

CString CZelHeaderCtrl::getColumnText(int column) const
{
    WCHAR text[kColumnTextLimit + 1] {};
    HDITEMW item {};
    item.mask = HDI_FORMAT | HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = kColumnTextLimit + 1;
    if (!m_hWnd || !GetItem(column, &item)) {
        DBGCHK("getColumnText: the column cannot be read");
        return CString();
    }
    return (item.fmt & HDF_STRING) ? CString(text) : CString();
}

int CZelHeaderCtrl::getRequiredWidth(int column) const
{
    // Without a window this is the bare margin, the same 12 edge widths the last line adds: 24
    // pixels for an edge of 2.
    if (!m_hWnd)
        return 2 * 6 * GetSystemMetrics(SM_CXEDGE);
    const CString text = getColumnText(column);
    int width = text.IsEmpty() || !list_ ? 0 : list_->GetStringWidth(text.GetString());
    HIMAGELIST images = GetImageList();
    if (getColumnImage(column) >= 0 && images) {
        int imageWidth = 0;
        int imageHeight = 0;
        ImageList_GetIconSize(images, &imageWidth, &imageHeight);
        // The gap counts only between a text and an image. With an edge of 2 the gap is 6: text 50
        // and image 16 give 72, plus margins of 24 makes 96; the image alone gives 40.
        width = (width > 0 ? width + imageGap() : 0) + imageWidth;
    }
    return width + 2 * (2 * imageGap());
}

BOOL CZelHeaderCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    const auto* notify = message == WM_NOTIFY ? reinterpret_cast<const NMHEADERW*>(lParam) : nullptr;
    if (notify && notify->hdr.hwndFrom == m_hWnd) {
        // The notice exists in a wide and a narrow form, and either one counts as a resize by
        // hand.
        if (notify->hdr.code == HDN_BEGINTRACKW || notify->hdr.code == kBeginTrackNarrow)
            userResized_ = true;
        if (notify->hdr.code == HDN_DIVIDERDBLCLICKW) {
            userResized_ = true;
            // Button 0 is the left one. TRUE ends the handling here, so neither the base class nor
            // the parent acts on the double-click as well.
            if (notify->iButton == 0 && list_) {
                list_->fitColumnToContent(notify->iItem, 3);
                *result = 0;
                return TRUE;
            }
        }
    }
    return CHeaderCtrl::OnChildNotify(message, wParam, lParam, result);
}

void CZelHeaderCtrl::OnCustomDraw(NMHDR* header, LRESULT* result)
{
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(header);
    *result = 0;
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        *result = kNotifyItemDraw;
    } else if (draw->dwDrawStage == CDDS_ITEMPREPAINT) {
        // A pressed column header carries the selected state and gets its own background.
        const COLORREF background = getThemeColor((draw->uItemState & CDIS_SELECTED) ? 7 : 6);
        SetTextColor(draw->hdc, getThemeColor(8));
        SetBkColor(draw->hdc, background);
        // Images with transparent parts are drawn over the list's background colour, so it has to
        // follow that of the item.
        if (HIMAGELIST images = GetImageList())
            ImageList_SetBkColor(images, background);
        *result = kNotifyItemDraw;
    }
}

BOOL CZelHeaderCtrl::OnEraseBkgnd(CDC* dc)
{
    if (!m_hWnd || !dc) {
        DBGCHK("header background: no window or device context");
        return TRUE;
    }
    RECT client {};
    GetClientRect(&client);
    // Fills the whole client area, including the part to the right of the last column.
    dc->FillSolidRect(&client, getThemeColor(6));
    return TRUE;
}
