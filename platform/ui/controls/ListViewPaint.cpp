// The "SysListView32" class: default drawing between the custom-draw stages.
#include <algorithm>

#include "platform/ui/controls/ListViewState.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/MessageApi.h"

namespace platform::ui {

namespace {

// Draws the visible part of the list, letting the parent step in at each custom-draw stage.
// paintListView clears the background and hands each row to paintRow, which goes through the
// columns with drawCell; the first column also gets its icons from drawIcons. The parent's answer
// at one stage decides whether the default drawing runs and which later stages are announced.
// RowPaint carries the device context, the list's state by reference and the answer for the whole
// list down these calls.
struct RowPaint {
    HWND list;
    HDC dc;
    const ListViewState& state;
    int index;
    bool report;
    LRESULT paintAnswer;
};

// The item starts zeroed, so a header that fills in nothing yields 0, which is left. The header's
// justify values equal the LVCFMT_ ones, so callers compare them directly.
int columnFormat(const ListViewState& state, int column)
{
    HDITEMW item {};
    item.mask = HDI_FORMAT;
    SendMessageW(state.header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    return item.fmt & HDF_JUSTIFYMASK;
}

void fill(HDC dc, RECT r, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void drawIcons(const RowPaint& row, const ListViewItem& item, bool highlighted)
{
    const RECT stateIcon = listItemRect(row.list, row.state, row.index, -3);
    // The state image number sits in bits 12 to 15: a state of 0x2002 gives 2. Zero means no
    // image, and the image list counts from 0, so number 2 draws picture 1.
    const UINT stateImage = (item.state & LVIS_STATEIMAGEMASK) >> 12;
    if (row.state.stateImages && stateImage > 0) {
        ImageList_Draw(row.state.stateImages, static_cast<int>(stateImage) - 1, row.dc, stateIcon.left + 2,
                       stateIcon.top + 1, ILD_TRANSPARENT);
    } else if ((row.state.extended & LVS_EX_CHECKBOXES) && stateImage > 0) {
        const int side = checkBoxSide();
        // Centres the box in the row: top 20, bottom 40 and side 13 give y = 23.
        const int y = (stateIcon.top + stateIcon.bottom - side) / 2;
        RECT box {stateIcon.left + 2, y, stateIcon.left + 2 + side, y + side};
        DrawFrameControl(row.dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (stateImage == 2 ? DFCS_CHECKED : 0));
    }
    if (row.state.small && item.image >= 0) {
        const RECT icons = listItemRect(row.list, row.state, row.index, -2);
        int width = 0;
        int height = 0;
        ImageList_GetIconSize(row.state.small, &width, &height);
        // The icon is placed against the right edge with a gap of 2 pixels: a right edge of 40 and
        // a width of 16 start it at 22.
        ImageList_Draw(row.state.small, item.image, row.dc, icons.right - width - 2,
                       (icons.top + icons.bottom - height) / 2, ILD_TRANSPARENT | (highlighted ? ILD_SELECTED : 0));
    }
}

// One cell: the parent's colours from `draw`, the highlight when the item is drawn selected.
void drawCell(const RowPaint& row, const NMLVCUSTOMDRAW& draw, int column)
{
    const ListViewItem& item = row.state.items[static_cast<size_t>(row.index)];
    const bool fullRow = (row.state.extended & LVS_EX_FULLROWSELECT) || !row.report;
    // Without full-row selection, a report highlights only column 0. The state comes from the draw
    // structure, not from the item, so it already reflects whether the selection is to be shown.
    const bool highlighted = (draw.nmcd.uItemState & CDIS_SELECTED) && (column == 0 || fullRow);
    RECT cell = listItemRect(row.list, row.state, row.index, column);
    // For column 0 this clears the icon area in the window colour, and the next fill colours only
    // the cell's own rectangle.
    fill(row.dc, column == 0 ? listItemRect(row.list, row.state, row.index, -2) : cell, GetSysColor(COLOR_WINDOW));
    // Columns map to texts through subItems: with {0, 2}, column 1 shows texts[2]. Without
    // columns, or outside report style, it is text 0. An item with fewer texts draws an empty
    // cell.
    const int sub = row.report ? row.state.subItems.empty() ? 0 : row.state.subItems[static_cast<size_t>(column)] : 0;
    const std::u16string text =
            static_cast<size_t>(sub) < item.texts.size() ? item.texts[static_cast<size_t>(sub)] : u"";
    fill(row.dc, cell, highlighted ? GetSysColor(COLOR_HIGHLIGHT) : draw.clrTextBk);
    if (column == 0)
        drawIcons(row, item, highlighted);
    SetTextColor(row.dc, highlighted ? GetSysColor(COLOR_HIGHLIGHTTEXT) : draw.clrText);
    SetBkMode(row.dc, TRANSPARENT);
    RECT inside = cell;
    InflateRect(&inside, -2, 0);
    const int align = row.report && !row.state.subItems.empty() ? columnFormat(row.state, column) : LVCFMT_LEFT;
    DrawTextW(row.dc, text.c_str(), static_cast<int>(text.size()), &inside,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                      (align == LVCFMT_RIGHT    ? DT_RIGHT
                       : align == LVCFMT_CENTER ? DT_CENTER
                                                : DT_LEFT));
}

void paintRow(const RowPaint& row)
{
    const ListViewItem& item = row.state.items[static_cast<size_t>(row.index)];
    // An unfocused list hides its selection unless LVS_SHOWSELALWAYS is set; the focus mark always
    // needs the focus.
    const bool shown = row.state.focused || (listViewStyle(row.list) & LVS_SHOWSELALWAYS);
    NMLVCUSTOMDRAW draw {};
    draw.nmcd.hdc = row.dc;
    draw.nmcd.rc = listItemRect(row.list, row.state, row.index, -1);
    draw.nmcd.dwItemSpec = static_cast<DWORD_PTR>(row.index);
    draw.nmcd.uItemState = ((item.state & LVIS_SELECTED) && shown ? CDIS_SELECTED : 0) |
                           ((item.state & LVIS_FOCUSED) && row.state.focused ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = item.param;
    draw.clrText = GetSysColor(IsWindowEnabled(row.list) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    draw.clrTextBk = GetSysColor(COLOR_WINDOW);
    // Sent only if the parent asked for item stages in its answer for the whole list. Skipping the
    // default here also skips the cells, the focus rectangle and the item's post-paint stage.
    const LRESULT answer =
            (row.paintAnswer & CDRF_NOTIFYITEMDRAW) ? customDrawStage(row.list, draw.nmcd, CDDS_ITEMPREPAINT) : 0;
    if (answer & CDRF_SKIPDEFAULT)
        return;
    // A report without columns still draws one cell.
    const int columns = row.report ? std::max(1, static_cast<int>(row.state.subItems.size())) : 1;
    for (int column = 0; column < columns; ++column) {
        // Each cell starts from a fresh copy, so colours set for one cell don't carry over to the
        // next, while those set for the whole item reach every cell.
        NMLVCUSTOMDRAW cell = draw;
        cell.iSubItem = column;
        LRESULT cellAnswer = 0;
        if (row.report && (answer & CDRF_NOTIFYSUBITEMDRAW))
            cellAnswer = customDrawStage(row.list, cell.nmcd, CDDS_ITEMPREPAINT | CDDS_SUBITEM);
        if (!(cellAnswer & CDRF_SKIPDEFAULT))
            drawCell(row, cell, column);
    }
    // Drawn after the cells, whose fills would otherwise cover it.
    if (draw.nmcd.uItemState & CDIS_FOCUS) {
        RECT focus = listItemRect(row.list, row.state, row.index, (row.state.extended & LVS_EX_FULLROWSELECT) ? -1 : 0);
        DrawFocusRect(row.dc, &focus);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT)
        customDrawStage(row.list, draw.nmcd, CDDS_ITEMPOSTPAINT);
}

}  // namespace

void paintListView(HWND list, HDC dc)
{
    auto state = extensionOf<ListViewState>(list);
    if (!state)
        return;
    placeListHeader(list, *state);
    // The previous font is put back at the end, so the caller gets its device context with the
    // font it had.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(list, WM_GETFONT, 0, 0)));
    NMLVCUSTOMDRAW draw {};
    draw.nmcd.hdc = dc;
    GetClientRect(list, &draw.nmcd.rc);
    const LRESULT answer = customDrawStage(list, draw.nmcd, CDDS_PREPAINT);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        FillRect(dc, &draw.nmcd.rc, GetSysColorBrush(COLOR_WINDOW));
        const bool report = (listViewStyle(list) & LVS_TYPEMASK) == LVS_REPORT;
        // One row beyond a full page covers a partly visible last row. With 100 items, top 10 and
        // 8 per page, rows 10 to 18 are drawn; with 12 items, only 10 and 11.
        const int last = std::min(static_cast<int>(state->items.size()), state->top + listPerPage(list, *state) + 1);
        for (int i = state->top; i < last; ++i)
            paintRow(RowPaint {list, dc, *state, i, report, answer});
    }
    // Unlike the item stage, this one is sent even when the parent skipped the default drawing,
    // provided it asked for it.
    if (answer & CDRF_NOTIFYPOSTPAINT)
        customDrawStage(list, draw.nmcd, CDDS_POSTPAINT);
    SelectObject(dc, oldFont);
}

}  // namespace platform::ui
