// The "SysTreeView32" class: layout, hit testing, drawing, pointer and keys.
#include <algorithm>
#include <utility>

#include "platform/ui/controls/ProgressApi.h"
#include "platform/ui/controls/TreeViewState.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"
#include "platform/ui/window/WindowApi.h"

namespace platform::ui {

namespace {

// Lays out, hit-tests and paints the tree and turns pointer, key and scroll messages into changes
// of TreeViewState. Nothing about positions is stored except the first visible row: treeRows gives
// the shown items in order, an item's index less state.top times the row height gives its y, and
// layoutOf splits the row horizontally. Painting and hit testing share these, so a click lands on
// what was drawn. Input goes through treeViewInput, which hands changes to treeSelect and
// treeExpand; paintTreeView asks the parent through custom draw before each stage.
constexpr int kIndent = 19;

DWORD treeStyle(HWND tree)
{
    return static_cast<DWORD>(GetWindowLongW(tree, GWL_STYLE));
}

// A null list or a failed query gives 0 by 0, so callers can add the size without checking for a
// list.
SIZE listSize(HIMAGELIST images)
{
    int width = 0;
    int height = 0;
    if (!images || !ImageList_GetIconSize(images, &width, &height))
        return SIZE {0, 0};
    return SIZE {width, height};
}

// A state image list takes precedence over the check-box style; without either the column has no
// width and the icon starts where the state icon would.
int stateWidth(HWND tree, const TreeViewState& state)
{
    if (state.stateImages)
        return listSize(state.stateImages).cx;
    return (treeStyle(tree) & TVS_CHECKBOXES) ? checkBoxSide() + 3 : 0;
}

// Searches only the rows shown: an item under a collapsed parent gives -1 and leaves *depth as it
// was, which is why callers set it to 0 first.
int rowOf(TreeViewState& state, HTREEITEM item, int* depth)
{
    const auto rows = treeRows(state);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].first == item) {
            *depth = rows[i].second;
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Measures with the control's own font, which must be selected first because a fresh DC holds the
// default one. The old font goes back before the DC is released.
int textWidth(HWND tree, const std::u16string& text)
{
    HDC dc = GetDC(tree);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(tree, WM_GETFONT, 0, 0)));
    SIZE size {};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(tree, dc);
    return size.cx;
}

// Where an item's parts start: its button slot, state icon, icon and label.
struct ItemLayout {
    int button;
    int stateIcon;
    int icon;
    int label;
    int labelEnd;
};

// Gives client x positions, each part starting where the one before ends. With TVS_LINESATROOT an
// item at depth 1 has its state icon at (1 + 1) * 19 = 38 and its button slot at 19. Without it a
// top-level item has its state icon at 0 and its button at -19, so no button is drawn for it. The
// item must be in state.nodes, as the lookup by [] would otherwise add an empty node.
ItemLayout layoutOf(HWND tree, TreeViewState& state, HTREEITEM item, int depth)
{
    const int atRoot = (treeStyle(tree) & (TVS_LINESATROOT | TVS_HASBUTTONS)) == (TVS_LINESATROOT | TVS_HASBUTTONS) ||
                                       (treeStyle(tree) & TVS_LINESATROOT)
                               ? 1
                               : 0;
    ItemLayout l {};
    l.stateIcon = (depth + atRoot) * kIndent;
    l.button = l.stateIcon - kIndent;
    l.icon = l.stateIcon + stateWidth(tree, state);
    l.label = l.icon + (state.images ? listSize(state.images).cx + 2 : 0);
    // The 4 extra pixels leave 2 on each side of the text; paintItem starts the text 2 pixels into
    // the label.
    l.labelEnd = l.label + textWidth(tree, state.nodes[item].text) + 4;
    return l;
}

// The next state image of the tree's own check-box advance.
void advanceState(HWND tree, TreeViewState& state, HTREEITEM item)
{
    TreeNode* node = state.find(item);
    if (!node || !(treeStyle(tree) & TVS_CHECKBOXES))
        return;
    // The count includes image 0, which stands for no state image. Without a list it is 3: none,
    // unchecked and checked.
    const int count = state.stateImages ? ImageList_GetImageCount(state.stateImages) : 3;
    UINT next = ((node->state & TVIS_STATEIMAGEMASK) >> 12) + 1;
    // Wraps to 1, not 0, so that the box does not vanish: with a count of 3, state 2 gives 3 and
    // goes back to 1.
    if (static_cast<int>(next) >= count)
        next = 1;
    node->state = (node->state & ~TVIS_STATEIMAGEMASK) | (next << 12);
    InvalidateRect(tree, nullptr, FALSE);
}

LRESULT notifySimple(HWND tree, UINT code)
{
    NMHDR note {};
    return notifyParent(tree, note, code);
}

// The parent hears of the key before the selection is read, so a selection it changes while
// handling the notice is the one the key acts on. Its answer is not used, and without a selection
// nothing more happens.
void keyPress(HWND tree, TreeViewState& state, int key)
{
    NMTVKEYDOWN note {};
    note.wVKey = static_cast<WORD>(key);
    notifyParent(tree, note.hdr, TVN_KEYDOWN);
    HTREEITEM current = state.selected;
    if (!current)
        return;
    const auto rows = treeRows(state);
    int depth = 0;
    const int row = rowOf(state, current, &depth);
    switch (key) {
    case VK_SPACE:
        advanceState(tree, state, current);
        return;
    case VK_UP:
        if (row > 0)
            treeSelect(tree, state, rows[static_cast<size_t>(row - 1)].first, TVC_BYKEYBOARD);
        return;
    case VK_DOWN:
        if (row + 1 < static_cast<int>(rows.size()))
            treeSelect(tree, state, rows[static_cast<size_t>(row + 1)].first, TVC_BYKEYBOARD);
        return;
    case VK_RIGHT:
        treeExpand(tree, state, current, TVE_EXPAND);
        return;
    // Left first collapses an expanded item; on a collapsed one it moves to the parent, and a
    // top-level item has none to move to.
    case VK_LEFT:
        if (state.nodes[current].state & TVIS_EXPANDED)
            treeExpand(tree, state, current, TVE_COLLAPSE);
        else if (state.nodes[current].parent)
            treeSelect(tree, state, state.nodes[current].parent, TVC_BYKEYBOARD);
        return;
    case VK_RETURN:
        notifySimple(tree, NM_RETURN);
        return;
    default:
        return;
    }
}

void scroll(HWND tree, TreeViewState& state, WPARAM request)
{
    // The limit passed is the top row at which the last page is full: 30 rows with a page of 10
    // give 20.
    const int page = treePageRows(tree, state);
    if (scrolledTop(request, state.top, page, static_cast<int>(treeRows(state).size()) - page, &state.top))
        InvalidateRect(tree, nullptr, TRUE);
}

// Fills in the custom draw record, lets the parent change it, then draws button, state image, icon
// and label from left to right. The font is expected to be selected in the DC already, as
// paintTreeView does.
void paintItem(HWND tree, HDC dc, TreeViewState& state, HTREEITEM item, int depth, int y, LRESULT paintAnswer)
{
    const TreeNode& node = state.nodes[item];
    const int height = treeRowHeight(tree, state);
    const ItemLayout l = layoutOf(tree, state, item, depth);
    // Without the focus the selection is highlighted only under TVS_SHOWSELALWAYS.
    const bool shown = state.focused || (treeStyle(tree) & TVS_SHOWSELALWAYS);
    NMTVCUSTOMDRAW draw {};
    draw.nmcd.hdc = dc;
    draw.nmcd.rc = RECT {0, y, 0, y + height};
    // This overwrites the whole rectangle to get the client width, so the row's top and bottom are
    // set again after it.
    GetClientRect(tree, &draw.nmcd.rc);
    draw.nmcd.rc.top = y;
    draw.nmcd.rc.bottom = y + height;
    draw.nmcd.dwItemSpec = reinterpret_cast<DWORD_PTR>(item);
    draw.nmcd.uItemState = ((node.state & TVIS_SELECTED) && shown ? CDIS_SELECTED : 0) |
                           (item == state.selected && state.focused ? CDIS_FOCUS : 0);
    draw.nmcd.lItemlParam = node.param;
    draw.iLevel = depth;
    // The parent is offered the colours the item would get and may change them, the selected
    // item's highlight included.
    const bool highlighted = draw.nmcd.uItemState & CDIS_SELECTED;
    draw.clrText = GetSysColor(highlighted             ? COLOR_HIGHLIGHTTEXT
                               : IsWindowEnabled(tree) ? COLOR_WINDOWTEXT
                                                       : COLOR_GRAYTEXT);
    draw.clrTextBk = highlighted ? GetSysColor(COLOR_HIGHLIGHT) : treeBackground(state);
    // The item stage is sent only if the answer to the paint stage asked for it; otherwise 0 means
    // default drawing. The colours must be read from draw after this call for the parent's changes
    // to count.
    const LRESULT answer =
            (paintAnswer & CDRF_NOTIFYITEMDRAW) ? customDrawStage(tree, draw.nmcd, CDDS_ITEMPREPAINT) : 0;
    if (!(answer & CDRF_SKIPDEFAULT)) {
        const int middle = y + height / 2;
        if ((treeStyle(tree) & TVS_HASBUTTONS) && !node.children.empty() && l.button >= 0) {
            // A 9 by 9 box centred in the 19-pixel slot, with 5 pixels free on either side.
            RECT box {l.button + 5, middle - 4, l.button + 14, middle + 5};
            FrameRect(dc, &box, GetSysColorBrush(COLOR_BTNSHADOW));
            RECT across {box.left + 2, middle, box.right - 2, middle + 1};
            FillRect(dc, &across, GetSysColorBrush(COLOR_WINDOWTEXT));
            // The horizontal stroke alone is a minus; a collapsed item gets the vertical one too,
            // which makes it a plus.
            if (!(node.state & TVIS_EXPANDED)) {
                RECT down {l.button + 9, box.top + 2, l.button + 10, box.bottom - 2};
                FillRect(dc, &down, GetSysColorBrush(COLOR_WINDOWTEXT));
            }
        }
        // The state image index sits in the bits from 12 up; 0 draws nothing, though the column
        // keeps its width.
        const UINT stateImage = (node.state & TVIS_STATEIMAGEMASK) >> 12;
        if (state.stateImages && stateImage > 0) {
            ImageList_Draw(state.stateImages, static_cast<int>(stateImage), dc, l.stateIcon,
                           middle - listSize(state.stateImages).cy / 2, ILD_TRANSPARENT);
        } else if ((treeStyle(tree) & TVS_CHECKBOXES) && stateImage > 0) {
            const int side = checkBoxSide();
            RECT box {l.stateIcon + 1, middle - side / 2, l.stateIcon + 1 + side, middle - side / 2 + side};
            DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (stateImage == 2 ? DFCS_CHECKED : 0));
        }
        if (state.images) {
            const int image = item == state.selected ? node.selectedImage : node.image;
            ImageList_Draw(state.images, image, dc, l.icon, middle - listSize(state.images).cy / 2, ILD_TRANSPARENT);
        }
        RECT label {l.label, y, l.labelEnd, y + height};
        HBRUSH back = CreateSolidBrush(draw.clrTextBk);
        FillRect(dc, &label, back);
        DeleteObject(back);
        SetTextColor(dc, draw.clrText);
        // The label was just filled with the background colour, so the text is drawn without a
        // background of its own.
        SetBkMode(dc, TRANSPARENT);
        RECT text = label;
        text.left += 2;
        DrawTextW(dc, node.text.c_str(), static_cast<int>(node.text.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (draw.nmcd.uItemState & CDIS_FOCUS)
            DrawFocusRect(dc, &label);
    }
    // Sent even when the parent skipped the default drawing, since the two answer bits are tested
    // separately.
    if (answer & CDRF_NOTIFYPOSTPAINT)
        customDrawStage(tree, draw.nmcd, CDDS_ITEMPOSTPAINT);
}

}  // namespace

int treeIndent()
{
    return kIndent;
}

// The tallest of text, images and check box decides, each with its margin: a 16-pixel font gives
// 20, 16-pixel icons 18 and a 13-pixel box 16, so rows are 20 high. All rows share this height,
// which the divisions in paging and hit testing rely on.
int treeRowHeight(HWND tree, const TreeViewState& state)
{
    const int images = std::max(listSize(state.images).cy, listSize(state.stateImages).cy) + 2;
    return std::max({controlFontMetrics(tree).tmHeight + 4, images, checkBoxSide() + 3});
}

// A row cut off at the bottom does not count: 110 pixels at 20 a row give 5. The minimum of 1
// keeps paging moving in a very low window.
int treePageRows(HWND tree, const TreeViewState& state)
{
    RECT client {};
    GetClientRect(tree, &client);
    return std::max(1, static_cast<int>(client.bottom) / treeRowHeight(tree, state));
}

void treeUpdateScrollBar(HWND tree, TreeViewState& state)
{
    const int rows = static_cast<int>(treeRows(state).size());
    // The bar takes width only: the rows a page shows are the same with it or without it.
    const int page = treePageRows(tree, state);
    // Pulls the top row back after rows vanish or the window grows: with 30 rows and a page of 10,
    // a top of 25 becomes 20. When all rows fit it becomes 0.
    state.top = std::clamp(state.top, 0, std::max(0, rows - page));
    const bool needed = rows > page;
    const DWORD style = treeStyle(tree);
    if (needed != ((style & WS_VSCROLL) != 0)) {
        SetWindowLongW(tree, GWL_STYLE, static_cast<LONG>(needed ? style | WS_VSCROLL : style & ~WS_VSCROLL));
        RedrawWindow(tree, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
        // Makes the remembered values differ from any real row count, so a bar that has just
        // appeared is given its range below.
        state.bar.rows = -1;
    }
    if (!needed || (state.bar.rows == rows && state.bar.page == page && state.bar.top == state.top))
        return;
    state.bar = {rows, page, state.top};
    // The range is inclusive, hence rows - 1. With 30 rows and a page of 10 the bar's highest
    // position is 29 - 10 + 1 = 20, the same limit as the clamp above.
    SCROLLINFO info {sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, rows - 1, static_cast<UINT>(page),
                     state.top, 0};
    SetScrollInfo(tree, SB_VERT, &info, TRUE);
}

COLORREF treeBackground(const TreeViewState& state)
{
    return state.background == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_WINDOW) : state.background;
}

// Opens each collapsed ancestor, nearest first, then scrolls by the least amount that brings the
// row into the page.
void treeEnsureVisible(HWND tree, TreeViewState& state, HTREEITEM item)
{
    for (HTREEITEM up = state.nodes[item].parent; up; up = state.nodes[up].parent) {
        if (!(state.nodes[up].state & TVIS_EXPANDED))
            treeExpand(tree, state, up, TVE_EXPAND);
    }
    int depth = 0;
    // Looked up after the expanding, which moves rows. With top 5 and a page of 10, row 18 gives
    // top 18 - 10 + 1 = 9, so it becomes the last whole row.
    const int row = rowOf(state, item, &depth);
    const int page = treePageRows(tree, state);
    if (row < state.top)
        state.top = row;
    else if (row >= state.top + page)
        state.top = row - page + 1;
    InvalidateRect(tree, nullptr, TRUE);
}

// The rectangle is in client coordinates and may lie outside the client area: a row above the top
// one has a negative y. An item not among the rows shown gives an empty rectangle.
RECT treeItemRect(HWND tree, TreeViewState& state, HTREEITEM item, bool labelOnly)
{
    int depth = 0;
    const int row = rowOf(state, item, &depth);
    const int height = treeRowHeight(tree, state);
    const int y = (row - state.top) * height;
    RECT client {};
    GetClientRect(tree, &client);
    if (row < 0)
        return RECT {};
    if (!labelOnly)
        return RECT {0, y, client.right, y + height};
    const ItemLayout l = layoutOf(tree, state, item, depth);
    return RECT {l.label, y, l.labelEnd, y + height};
}

TVHITTESTINFO treeHitTest(HWND tree, TreeViewState& state, POINT point)
{
    TVHITTESTINFO hit {point, TVHT_NOWHERE, nullptr};
    const auto rows = treeRows(state);
    // With top 3 and rows of 20 pixels, y 45 gives row 3 + 2 = 5. A negative y is caught apart
    // because the division rounds toward zero and would report the top row.
    const int row = point.y >= 0 ? state.top + point.y / treeRowHeight(tree, state) : -1;
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return hit;
    const auto [item, depth] = rows[static_cast<size_t>(row)];
    const ItemLayout l = layoutOf(tree, state, item, depth);
    hit.hItem = item;
    // The parts are tested from left to right, so each test needs only its right edge; a part
    // without width, such as the icon when there is no image list, is never hit. The item is
    // reported even for a hit on the indent or right of the label.
    if (point.x < l.button)
        hit.flags = TVHT_ONITEMINDENT;
    else if (point.x < l.stateIcon)
        hit.flags = state.nodes[item].children.empty() ? TVHT_ONITEMINDENT : TVHT_ONITEMBUTTON;
    else if (point.x < l.icon)
        hit.flags = TVHT_ONITEMSTATEICON;
    else if (point.x < l.label)
        hit.flags = TVHT_ONITEMICON;
    else if (point.x < l.labelEnd)
        hit.flags = TVHT_ONITEMLABEL;
    else
        hit.flags = TVHT_ONITEMRIGHT;
    return hit;
}

// Selects the font once for all rows and restores it at the end.
void paintTreeView(HWND tree, HDC dc)
{
    auto state = extensionOf<TreeViewState>(tree);
    if (!state)
        return;
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(tree, WM_GETFONT, 0, 0)));
    NMTVCUSTOMDRAW draw {};
    draw.nmcd.hdc = dc;
    GetClientRect(tree, &draw.nmcd.rc);
    const LRESULT answer = customDrawStage(tree, draw.nmcd, CDDS_PREPAINT);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        HBRUSH back = CreateSolidBrush(treeBackground(*state));
        FillRect(dc, &draw.nmcd.rc, back);
        DeleteObject(back);
        const auto rows = treeRows(*state);
        const int height = treeRowHeight(tree, *state);
        // Stops at the first row that starts below the client area, so a row cut off at the bottom
        // is still painted.
        for (int i = state->top; i < static_cast<int>(rows.size()); ++i) {
            const int y = (i - state->top) * height;
            if (y >= draw.nmcd.rc.bottom)
                break;
            paintItem(tree, dc, *state, rows[static_cast<size_t>(i)].first, rows[static_cast<size_t>(i)].second, y,
                      answer);
        }
    }
    if (answer & CDRF_NOTIFYPOSTPAINT)
        customDrawStage(tree, draw.nmcd, CDDS_POSTPAINT);
    SelectObject(dc, oldFont);
}

// Expects only the messages named here and WM_VSCROLL, as every other one falls into the scrolling
// case. The point has meaning for the mouse messages alone.
LRESULT treeViewInput(HWND tree, TreeViewState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        state.focused = message == WM_SETFOCUS;
        InvalidateRect(tree, nullptr, FALSE);
        notifySimple(tree, state.focused ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != tree)
            SetFocus(tree);
        const TVHITTESTINFO hit = treeHitTest(tree, state, point);
        // Forgets an earlier press, so only a state icon hit by this one can advance on release.
        state.pressed = nullptr;
        if (hit.flags == TVHT_ONITEMBUTTON)
            treeExpand(tree, state, hit.hItem, TVE_TOGGLE);
        else if (hit.flags == TVHT_ONITEMSTATEICON)
            state.pressed = hit.hItem;
        else if (hit.hItem && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)))
            treeSelect(tree, state, hit.hItem, TVC_BYMOUSE);
        // With the capture the release arrives here even outside the window.
        SetCapture(tree);
        return 0;
    }
    case WM_LBUTTONUP: {
        if (GetCapture() == tree)
            ReleaseCapture();
        // Cleared before the parent is notified, so a press is used at most once whatever the
        // parent does.
        HTREEITEM pressed = std::exchange(state.pressed, nullptr);
        // The click is told first; the state image advances after, unless the parent took the click.
        if (notifySimple(tree, NM_CLICK) == 0 && pressed) {
            // Tested after the notice, against the rows as they are now; the release must be on
            // the same item's state icon as the press.
            const TVHITTESTINFO hit = treeHitTest(tree, state, point);
            if (hit.hItem == pressed && hit.flags == TVHT_ONITEMSTATEICON)
                advanceState(tree, state, pressed);
        }
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        // Taken before the parent is told, so the item is the one that was under the pointer at
        // the double-click.
        const TVHITTESTINFO hit = treeHitTest(tree, state, point);
        if (notifySimple(tree, NM_DBLCLK) == 0 && hit.hItem && (hit.flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)))
            treeExpand(tree, state, hit.hItem, TVE_TOGGLE);
        return 0;
    }
    case WM_KEYDOWN:
        keyPress(tree, state, static_cast<int>(wParam));
        return 0;
    default:  // WM_VSCROLL
        scroll(tree, state, wParam);
        return 0;
    }
}

}  // namespace platform::ui
