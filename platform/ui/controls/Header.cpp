// The "SysHeader32" class.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/controls/HeaderApi.h"
#include "platform/ui/internal/ControlProcs.h"
#include "platform/ui/internal/UiState.h"
#include "platform/ui/window/InputApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/PaintApi.h"

namespace platform::ui {

namespace {

// Runs a row of column titles as a window control: headerProc takes the messages, and the
// HeaderState attached to the window carries what lasts between them. Positions are not stored;
// itemRect and hitTest add up the item widths, so painting, hit testing and dragging agree after a
// width change. A press either grabs a divider or holds an item, and the moves, release or capture
// loss that follow read which one from the state. Dragging and HDM_SETITEMW both change items
// through changeItem, where the parent can refuse. Painting offers the parent custom-draw stages.
constexpr int kDividerGrip = 4;  // pixels on each side of a divider that grab it
constexpr int kMargin = 6;       // between an item's edge and its content

// One column. The text is a copy held here, so a caller's buffer need not outlive the message that
// passed it. The defaults match what an insert gives to fields left out of its mask.
struct HeaderItem {
    std::u16string text;
    int width = 0;
    int format = HDF_LEFT | HDF_STRING;
    LPARAM param = 0;
    // Negative means no image; drawItemContent tests this before it asks the image list anything.
    int image = -1;
};

// What the window keeps between messages. `pressed` and `tracking` are item indexes, with -1 for
// none, and they decide how the next mouse message is read.
struct HeaderState : WindowExtension {
    std::vector<HeaderItem> items;
    // The header only holds the handle: it destroys neither this list nor the one it replaces.
    HIMAGELIST images = nullptr;
    int pressed = -1;  // the item held down as a button
    // Whether the pointer is still over the pressed item. It has meaning only while `pressed` is
    // not -1, and the item is drawn sunken only while it is true.
    bool pressedIn = false;
    int tracking = -1;  // the item whose divider is dragged
    int grab = 0;       // pointer offset from the divider when it was grabbed
    int trackWidth = 0;
    // WPARAM is unsigned, so an index of -1 from a caller arrives as a huge number and fails this
    // one test too.
    bool valid(WPARAM index) const { return index < items.size(); }
};

DWORD headerStyle(HWND header)
{
    return static_cast<DWORD>(GetWindowLongW(header, GWL_STYLE));
}

// The index must be valid, as it is not checked here. With widths 50 and 80, item 1 spans 50 to
// 130; the height is that of the client area.
RECT itemRect(HWND header, const HeaderState& state, int index)
{
    RECT client {};
    GetClientRect(header, &client);
    int left = 0;
    for (int i = 0; i < index; ++i)
        left += state.items[static_cast<size_t>(i)].width;
    return RECT {left, 0, left + state.items[static_cast<size_t>(index)].width, client.bottom};
}

// The item under a point and whether the point grabs its right divider.
HDHITTESTINFO hitTest(HWND header, const HeaderState& state, POINT point)
{
    HDHITTESTINFO hit {point, HHT_NOWHERE, -1};
    RECT client {};
    GetClientRect(header, &client);
    // Above or below the header nothing is hit, so a pressed item pops up when the pointer leaves
    // it vertically.
    if (point.y < 0 || point.y >= client.bottom)
        return hit;
    int right = 0;
    for (size_t i = 0; i < state.items.size(); ++i) {
        const int left = right;
        right += state.items[i].width;
        // The divider of the last item that ends near the point wins, so that a column dragged
        // to no width can still be pulled open again.
        if (std::abs(point.x - right) <= kDividerGrip) {
            // With widths 100, 0 and 50, the first two dividers both lie at 100. A point at 102
            // matches item 0, then item 1 replaces it, and item 2, ending at 150, is too far away
            // to match.
            hit.flags = HHT_ONDIVIDER;
            hit.iItem = static_cast<int>(i);
        } else if (hit.flags != HHT_ONDIVIDER && point.x >= left && point.x < right) {
            hit.flags = HHT_ONHEADER;
            hit.iItem = static_cast<int>(i);
        }
    }
    // The grip of the last divider reaches past the last item, so this applies only where no item
    // was found. A header without items answers HHT_TORIGHT from x = 0 on.
    if (hit.iItem < 0 && point.x >= right)
        hit.flags = HHT_TORIGHT;
    return hit;
}

// `fields` may be null: clicks and double-clicks carry only the item index. The result is the
// parent's answer, which callers read as a refusal when it is not zero.
LRESULT notifyHeader(HWND header, UINT code, int item, HDITEMW* fields)
{
    NMHEADERW note {};
    note.iItem = item;
    note.pitem = fields;
    return notifyParent(header, note.hdr, code);
}

// Changes the fields of `change` on an item after asking the parent; false when refused.
bool changeItem(HWND header, HeaderState& state, int index, const HDITEMW& change)
{
    // The parent is shown a copy; the values applied below are taken from `change`.
    HDITEMW asked = change;
    if (notifyHeader(header, HDN_ITEMCHANGINGW, index, &asked))
        return false;
    // Nothing is written before the parent has agreed, so a refused change leaves the item whole.
    // From here on only the fields named in the mask are touched.
    HeaderItem& item = state.items[static_cast<size_t>(index)];
    // A negative width would make later items overlap earlier ones, since positions are sums of
    // widths.
    if (change.mask & HDI_WIDTH)
        item.width = std::max(0, change.cxy);
    // A null text with HDI_TEXT set clears the title.
    if (change.mask & HDI_TEXT)
        item.text = change.pszText ? std::u16string(change.pszText) : std::u16string();
    if (change.mask & HDI_FORMAT)
        item.format = change.fmt;
    if (change.mask & HDI_LPARAM)
        item.param = change.lParam;
    if (change.mask & HDI_IMAGE)
        item.image = change.iImage;
    notifyHeader(header, HDN_ITEMCHANGEDW, index, &asked);
    InvalidateRect(header, nullptr, TRUE);
    return true;
}

// Fills only the fields the caller named in the mask and leaves the others as they were.
void readItem(const HeaderItem& item, HDITEMW& out)
{
    if (out.mask & HDI_WIDTH)
        out.cxy = item.width;
    // The buffer size counts the terminating null. For the text "Name" and cchTextMax 3, n is
    // min(4, 2) = 2, so the caller gets "Na" and the null.
    if ((out.mask & HDI_TEXT) && out.pszText && out.cchTextMax > 0) {
        const size_t n = std::min(item.text.size(), static_cast<size_t>(out.cchTextMax - 1));
        std::copy_n(item.text.data(), n, out.pszText);
        out.pszText[n] = 0;
    }
    if (out.mask & HDI_FORMAT)
        out.fmt = item.format;
    if (out.mask & HDI_LPARAM)
        out.lParam = item.param;
    if (out.mask & HDI_IMAGE)
        out.iImage = item.image;
}

// `content` is a copy, so the image can take its share of it and the text is laid out in what
// remains.
void drawItemContent(HDC dc, const HeaderState& state, const HeaderItem& item, RECT content)
{
    int imageWidth = 0;
    int imageHeight = 0;
    // The size query answers FALSE for a null or unknown list, so an item with an image index but
    // no list is drawn as text alone.
    const bool image = (item.format & HDF_IMAGE) && item.image >= 0 &&
                       ImageList_GetIconSize(state.images, &imageWidth, &imageHeight);
    if (image) {
        // Centres the image vertically: in a content area from 1 to 23, an image 16 high starts at
        // 1 + (22 - 16) / 2 = 4.
        const int y = content.top + (content.bottom - content.top - imageHeight) / 2;
        // HDF_BITMAP_ON_RIGHT alone picks the side of the image; the justification bits affect
        // only the text.
        if (item.format & HDF_BITMAP_ON_RIGHT) {
            ImageList_Draw(state.images, item.image, dc, content.right - imageWidth, y, ILD_TRANSPARENT);
            content.right -= imageWidth + kMargin;
        } else {
            ImageList_Draw(state.images, item.image, dc, content.left, y, ILD_TRANSPARENT);
            content.left += imageWidth + kMargin;
        }
    }
    // A narrow column may have no room left once the image has taken its width and margin; the
    // text is then left out.
    if (!(item.format & HDF_STRING) || item.text.empty() || content.right <= content.left)
        return;
    // HDF_LEFT is 0 and cannot be tested as a bit, so the masked value is compared and left is the
    // fallback.
    const int align = item.format & HDF_JUSTIFYMASK;
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS |
                        (align == HDF_RIGHT    ? DT_RIGHT
                         : align == HDF_CENTER ? DT_CENTER
                                               : DT_LEFT);
    // Keeps the text from painting its own background box over the face already filled.
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &content, format);
}

// One item, between its custom-draw stages; the parent's colours set into the DC are used.
void paintItem(HWND header, HDC dc, const HeaderState& state, int index, LRESULT paintAnswer)
{
    const HeaderItem& item = state.items[static_cast<size_t>(index)];
    NMCUSTOMDRAW draw {};
    draw.hdc = dc;
    draw.rc = itemRect(header, state, index);
    draw.dwItemSpec = static_cast<DWORD_PTR>(index);
    // Pressed but dragged off counts as not selected, so the item looks released until the pointer
    // returns.
    draw.uItemState = index == state.pressed && state.pressedIn ? CDIS_SELECTED : 0;
    draw.lItemlParam = item.param;
    // Set anew for each item and before the prepaint stage: the parent can then override the
    // colours, and its choice for one item does not carry over to the next.
    SetTextColor(dc, GetSysColor(IsWindowEnabled(header) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // Item stages are sent only if the parent asked for them in its answer to the stage for the
    // whole header.
    const LRESULT answer = (paintAnswer & CDRF_NOTIFYITEMDRAW) ? customDrawStage(header, draw, CDDS_ITEMPREPAINT) : 0;
    if (!(answer & CDRF_SKIPDEFAULT)) {
        RECT r = draw.rc;
        // The brush is built from the DC's background colour after the parent had its turn, which
        // is how a colour set there reaches the face.
        HBRUSH face = CreateSolidBrush(GetBkColor(dc));
        FillRect(dc, &r, face);
        DeleteObject(face);
        DrawEdge(dc, &r, (draw.uItemState & CDIS_SELECTED) ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
        // The horizontal margin keeps the content off the edges, and the one pixel above and below
        // keeps it off the border.
        InflateRect(&r, -kMargin, -1);
        drawItemContent(dc, state, item, r);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT)
        customDrawStage(header, draw, CDDS_ITEMPOSTPAINT);
}

void paintHeader(HWND header, HDC dc)
{
    auto state = extensionOf<HeaderState>(header);
    if (!state)
        return;
    // The DC keeps this font for all items; the old one is selected back at the end, on the
    // skipped path as well.
    HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(header, WM_GETFONT, 0, 0)));
    NMCUSTOMDRAW draw {};
    draw.hdc = dc;
    GetClientRect(header, &draw.rc);
    const LRESULT answer = customDrawStage(header, draw, CDDS_PREPAINT);
    if (!(answer & CDRF_SKIPDEFAULT)) {
        // Covers the full client area, including the part right of the last item, because
        // WM_ERASEBKGND erases nothing.
        FillRect(dc, &draw.rc, GetSysColorBrush(COLOR_BTNFACE));
        for (int i = 0; i < static_cast<int>(state->items.size()); ++i)
            paintItem(header, dc, *state, i, answer);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT)
        customDrawStage(header, draw, CDDS_POSTPAINT);
    SelectObject(dc, oldFont);
}

// Starts a drag or a button press. Without HDS_BUTTONS a press on an item leaves the state alone,
// so no HDN_ITEMCLICKW follows on release.
LRESULT pointerDown(HWND header, HeaderState& state, POINT point)
{
    const HDHITTESTINFO hit = hitTest(header, state, point);
    if (hit.flags == HHT_ONDIVIDER) {
        HDITEMW fields {};
        fields.mask = HDI_WIDTH;
        fields.cxy = state.items[static_cast<size_t>(hit.iItem)].width;
        if (notifyHeader(header, HDN_BEGINTRACKW, hit.iItem, &fields))
            return 0;
        state.tracking = hit.iItem;
        state.trackWidth = fields.cxy;
        // With the divider at 100 and the press at 102, grab is 2. Taking it off later pointer
        // positions keeps the divider from jumping by those two pixels on the first move.
        state.grab = point.x - itemRect(header, state, hit.iItem).right;
        // Capture brings the moves and the release here even when the pointer is outside the
        // header.
        SetCapture(header);
    } else if (hit.flags == HHT_ONHEADER && (headerStyle(header) & HDS_BUTTONS)) {
        state.pressed = hit.iItem;
        state.pressedIn = true;
        SetCapture(header);
        InvalidateRect(header, nullptr, FALSE);
    }
    return 0;
}

// One step of a divider drag; `done` marks the release. Needs a valid `tracking` index.
void track(HWND header, HeaderState& state, POINT point, bool done)
{
    const int index = state.tracking;
    HDITEMW fields {};
    fields.mask = HDI_WIDTH;
    // The left edge depends only on the items before this one, so it stays put while the width
    // changes. Pointer at 130, grab 2 and left edge 0 give a width of 128; left of the edge the
    // width stops at 0.
    fields.cxy = std::max(0, point.x - state.grab - itemRect(header, state, index).left);
    state.trackWidth = fields.cxy;
    if (done) {
        // Cleared before the capture is released, so that a WM_CAPTURECHANGED caused by the
        // release finds nothing held.
        state.tracking = -1;
        ReleaseCapture();
        notifyHeader(header, HDN_ENDTRACKW, index, &fields);
        // Without HDS_FULLDRAG this is the only point where a drag alters the item; the parent may
        // still refuse it in changeItem.
        changeItem(header, state, index, fields);
        return;
    }
    if (notifyHeader(header, HDN_TRACKW, index, &fields)) {
        state.tracking = -1;
        ReleaseCapture();
        return;
    }
    if (headerStyle(header) & HDS_FULLDRAG)
        changeItem(header, state, index, fields);
}

LRESULT pointerInput(HWND header, HeaderState& state, UINT message, LPARAM lParam)
{
    // The macros keep the sign, which matters under capture, when the pointer can be left of or
    // above the header.
    const POINT point {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN:
        return pointerDown(header, state, point);
    // This message takes the place of the second button-down, so a double-click starts no new drag
    // or press.
    case WM_LBUTTONDBLCLK: {
        const HDHITTESTINFO hit = hitTest(header, state, point);
        if (hit.iItem >= 0)
            notifyHeader(header, hit.flags == HHT_ONDIVIDER ? HDN_DIVIDERDBLCLICKW : HDN_ITEMDBLCLICKW, hit.iItem,
                         nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (state.tracking >= 0) {
            track(header, state, point, false);
        } else if (state.pressed >= 0) {
            // Only the item index is compared, so the grip of the pressed item's own divider
            // counts as being on the item.
            const bool in = hitTest(header, state, point).iItem == state.pressed;
            // Repaints only when the pointer crosses the item's border, not on each move.
            if (in != state.pressedIn) {
                state.pressedIn = in;
                InvalidateRect(header, nullptr, FALSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (state.tracking >= 0) {
            track(header, state, point, true);
        } else if (state.pressed >= 0) {
            const int item = state.pressed;
            const bool in = hitTest(header, state, point).iItem == item;
            // The index was saved above because the state is cleared before the capture goes; the
            // parent hears of the click last, when no press is held any more.
            state.pressed = -1;
            ReleaseCapture();
            InvalidateRect(header, nullptr, FALSE);
            if (in)
                notifyHeader(header, HDN_ITEMCLICKW, item, nullptr);
        }
        return 0;
    default:  // WM_CAPTURECHANGED: whatever was held is let go
        if (state.tracking >= 0 || state.pressed >= 0) {
            state.tracking = -1;
            state.pressed = -1;
            InvalidateRect(header, nullptr, FALSE);
        }
        return 0;
    }
}

// Computes a place but does not move the window; the caller applies `pwpos`. With a text height of
// 16 the header takes 22 pixels, and the area's top moves from 0 to 22.
LRESULT layout(HWND header, HDLAYOUT* place)
{
    if (!place || !place->prc || !place->pwpos)
        return FALSE;
    const TEXTMETRICW metrics = controlFontMetrics(header);
    const int height = (headerStyle(header) & HDS_HIDDEN) ? 0 : metrics.tmHeight + 6;
    RECT& area = *place->prc;
    *place->pwpos = WINDOWPOS {header, nullptr, area.left, area.top, area.right - area.left, height, 0};
    area.top += height;
    return TRUE;
}

LRESULT headerItemMessage(HWND header, HeaderState& state, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case HDM_INSERTITEMW: {
        const auto* fields = reinterpret_cast<const HDITEMW*>(lParam);
        if (!fields)
            return -1;
        // With three items, wParam 10 gives position 3, which appends. The answer is the position
        // really used.
        const size_t at = std::min(static_cast<size_t>(wParam), state.items.size());
        HeaderItem item;
        HDITEMW all = *fields;
        item.width = (all.mask & HDI_WIDTH) ? std::max(0, all.cxy) : 0;
        item.text = (all.mask & HDI_TEXT) && all.pszText ? std::u16string(all.pszText) : std::u16string();
        item.format = (all.mask & HDI_FORMAT) ? all.fmt : HDF_LEFT | HDF_STRING;
        item.param = (all.mask & HDI_LPARAM) ? all.lParam : 0;
        item.image = (all.mask & HDI_IMAGE) ? all.iImage : -1;
        state.items.insert(state.items.begin() + static_cast<std::ptrdiff_t>(at), item);
        InvalidateRect(header, nullptr, TRUE);
        return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
        if (!state.valid(wParam))
            return FALSE;
        state.items.erase(state.items.begin() + static_cast<std::ptrdiff_t>(wParam));
        InvalidateRect(header, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMW:
        if (!state.valid(wParam) || !lParam)
            return FALSE;
        readItem(state.items[wParam], *reinterpret_cast<HDITEMW*>(lParam));
        return TRUE;
    case HDM_SETITEMW:
        if (!state.valid(wParam) || !lParam)
            return FALSE;
        // Answers FALSE also when the parent refused the change.
        return changeItem(header, state, static_cast<int>(wParam), *reinterpret_cast<const HDITEMW*>(lParam));
    default:
        return DefWindowProcW(header, message, wParam, lParam);
    }
}

}  // namespace

LRESULT headerProc(HWND header, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A window without its state attached gets default handling, so the cases below can rely on
    // the state.
    auto state = extensionOf<HeaderState>(header);
    if (!state)
        return DefWindowProcW(header, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        paintControl(header, paintHeader);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erase as done, since paintHeader fills the background itself.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        return pointerInput(header, *state, message, lParam);
    case HDM_GETITEMCOUNT:
        return static_cast<LRESULT>(state->items.size());
    case HDM_LAYOUT:
        return layout(header, reinterpret_cast<HDLAYOUT*>(lParam));
    case HDM_HITTEST: {
        auto* hit = reinterpret_cast<HDHITTESTINFO*>(lParam);
        if (!hit)
            return -1;
        *hit = hitTest(header, *state, hit->pt);
        return hit->iItem;
    }
    case HDM_GETITEMRECT:
        if (!state->valid(wParam) || !lParam)
            return FALSE;
        *reinterpret_cast<RECT*>(lParam) = itemRect(header, *state, static_cast<int>(wParam));
        return TRUE;
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = std::exchange(state->images, reinterpret_cast<HIMAGELIST>(lParam));
        InvalidateRect(header, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(state->images);
    default:
        // Item messages are handled there, and whatever it does not know goes on to
        // DefWindowProcW.
        return headerItemMessage(header, *state, message, wParam, lParam);
    }
}

}  // namespace platform::ui
