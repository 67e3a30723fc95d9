/*
 * Draws push buttons in the theme's colours, with an optional bitmap, caption, arrow, check mark
 * or split menu part, and keeps a latch for the kinds that stay down. PreSubclassWindow makes the
 * window owner-drawn; from then on DrawItem runs the drawing steps in a fixed order, each leaving
 * positions for the next in DrawState and bitmapRect_. A mouse release changes the latch before
 * the parent hears of the click. subclassChildButtons themes a parent's push buttons and keeps
 * their objects listed until flushDeferredButtons deletes those whose windows are gone.
 */
#include "source_vk/vkUiUtils/controls/CZelButton.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "platform/ui/resources/ResourceApi.h"
#include "platform/ui/window/WindowStyles.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "source_vk/vkUiUtils/WindowKind.h"
#include "source_vk/vkUiUtils/controls/SolidFill.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Edge flags: 1 raised outer ring, 4 raised inner ring (2 and 8, their sunken partners, are the
// absence of those bits).
constexpr UINT kButtonEdgeRaised = 5;
// 4 + 2: a sunken outer ring around a raised inner one.
constexpr UINT kButtonEdgeDisabled = 6;
constexpr UINT kButtonEdgeSunken = 10;
// Without bit 4 the inner ring is drawn sunken as well, so here 2 gives the same edge as 10.
constexpr UINT kButtonEdgeDivider = 2;

bool isButtonKindIn(int kind, std::initializer_list<int> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A one-pixel ring: top and left in one colour, bottom and right in the other.
void drawButtonRing(HDC dc, const RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    // The top and left strips stop one pixel short, which leaves the top right and bottom left
    // corners to the second colour.
    fillSolidRect(dc, RECT {r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    fillSolidRect(dc, RECT {r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    fillSolidRect(dc, RECT {r.right - 1, r.top, r.right, r.bottom}, bottomRight);
    fillSolidRect(dc, RECT {r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
}

// The themed 3D edge; with the highlight, three rings of the focus colour instead.
void drawButtonEdge(HDC dc, RECT r, UINT flags, bool highlight)
{
    const COLORREF focus = getThemeColor(23);
    if (highlight)
        drawButtonRing(dc, r, focus, focus);
    else if (flags & 1)
        drawButtonRing(dc, r, getThemeColor(26), getThemeColor(28));
    else
        drawButtonRing(dc, r, getThemeColor(29), getThemeColor(27));
    InflateRect(&r, -1, -1);
    if (highlight)
        drawButtonRing(dc, r, focus, focus);
    else if (flags & 4)
        drawButtonRing(dc, r, getThemeColor(27), getThemeColor(29));
    else
        drawButtonRing(dc, r, getThemeColor(28), getThemeColor(26));
    if (highlight) {
        InflateRect(&r, -1, -1);
        drawButtonRing(dc, r, focus, focus);
    }
}

// The mean of two colours, channel by channel.
COLORREF bandMeanColor(COLORREF a, COLORREF b)
{
    // Averaging the packed values whole would let the odd bit of one channel spill into its
    // neighbour. Halves round down: 16 and 33 give 24.
    return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2,
               (GetBValue(a) + GetBValue(b)) / 2);
}

// Disabled goes before pressed, and either gives one flat colour. Otherwise the face is two bands,
// each in the mean of two theme colours; with an odd height the lower band takes the extra row, so
// 21 rows split into 10 and 11.
void drawButtonBands(HDC dc, const RECT& r, bool pressed, bool disabled)
{
    if (disabled) {
        fillSolidRect(dc, r, getThemeColor(31));
        return;
    }
    if (pressed) {
        fillSolidRect(dc, r, getThemeColor(23));
        return;
    }
    const int middle = r.top + (r.bottom - r.top) / 2;
    fillSolidRect(dc, RECT {r.left, r.top, r.right, middle}, bandMeanColor(getThemeColor(15), getThemeColor(16)));
    fillSolidRect(dc, RECT {r.left, middle, r.right, r.bottom}, bandMeanColor(getThemeColor(17), getThemeColor(18)));
}

void drawButtonLine(HDC dc, std::initializer_list<POINT> points, COLORREF color)
{
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points.begin(), static_cast<int>(points.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
}

void frameButton(HDC dc, const RECT& r, COLORREF color)
{
    drawButtonRing(dc, r, color, color);
}

// The buttons subclassChildButtons made, while their windows live, and those whose windows are gone.
struct AutoButtons {
    std::vector<std::unique_ptr<CZelButton>> alive;
    // These objects have no window any more and only wait for flushDeferredButtons.
    std::vector<std::unique_ptr<CZelButton>> deferred;
    // Detach takes the handle out of the object, so that the CWnd destructor finds no window to
    // destroy.
    ~AutoButtons()
    {
        // At the end of the process the windows may outlive their objects: they are let go, not
        // destroyed.
        for (auto& button : alive)
            button->Detach();
    }
};

AutoButtons& autoButtons()
{
    static AutoButtons buttons;
    return buttons;
}

// The themed button that goes onto the deferred-deletion list once its window is destroyed.
class CZelAutoDeleteButton : public CZelButton {
protected:
    // Moves the object to the other list instead of deleting it, because its own code may still be
    // on the stack: when a click's handler destroys the dialog, OnLButtonUp goes on to write
    // members after Default returns.
    void PostNcDestroy() override
    {
        auto& buttons = autoButtons();
        auto it = std::find_if(buttons.alive.begin(), buttons.alive.end(),
                               [this](const auto& button) { return button.get() == this; });
        // A button not listed yet still belongs to the unique_ptr in subclassChildButtons.
        if (it == buttons.alive.end())
            return;
        buttons.deferred.push_back(std::move(*it));
        // The moved-from pointer is null by now, so erasing the entry deletes nothing.
        buttons.alive.erase(it);
    }
};

}  // namespace

// Where DrawItem has got to: what each part leaves for the next.
struct CZelButton::DrawState {
    HDC dc = nullptr;
    RECT item {};
    RECT client {};
    bool pressed = false;  // the item state's
    bool disabled = false;
    bool grayed = false;
    bool focus = false;
    // Also set by the latch (kind 12 aside), and not set by pressing a split button.
    bool pressedLook = false;
    bool shifted = false;  // bitmap and caption move one pixel right and down
    int captionLeft = 0;   // right edge of the bitmap or mark, 0 without
    int captionRight = 0;  // right edge of the caption's rectangle
    bool captionShown = false;
};

BEGIN_MESSAGE_MAP(CZelButton, CButton)
    ON_WM_ERASEBKGND()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_SIZE()
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
END_MESSAGE_MAP()

CZelButton::CZelButton() : textColor_(getThemeColor(24))
{
    // The arrow sizes feed the hit test in menuPartRect as well as the drawing, so both shrink
    // together on the small screen.
    if (getScreenType() == SCREEN_QVGA) {
        arrowWidth_ = 9;
        arrowHeight_ = 5;
        arrowArea_ = 15;
    }
}

CZelButton::~CZelButton() = default;

// The window test lets the setters be called before the object has a window; they then only store
// their values.
void CZelButton::repaint()
{
    if (m_hWnd)
        Invalidate(FALSE);
}

// Turns the kind number into the flags that drawing and mouse handling test. Kind 7, for instance,
// sets split_ and flat_, kind 9 sets flat_ and latched_. The kind_ comparisons elsewhere must be
// kept in step with these lists.
void CZelButton::setKind(int kind)
{
    arrow_ = split_ = noFace_ = flat_ = false;
    if (kind < 0 || kind > 13) {
        DBGCHK("");
        return;
    }
    kind_ = kind;
    noFace_ = kind == 0;
    arrow_ = isButtonKindIn(kind, {3, 4, 5});
    split_ = isButtonKindIn(kind, {6, 7});
    flat_ = isButtonKindIn(kind, {2, 5, 7, 9, 12});
    // Kinds 8, 9 and 13 start latched. The member is set directly, since setLatched would post a
    // notice to the parent.
    latched_ = isButtonKindIn(kind, {8, 9, 13});
    repaint();
}

void CZelButton::setFrameKind(int frameKind)
{
    hasText_ = multiLine_ = false;
    if (frameKind < 0 || frameKind > 4) {
        DBGCHK("");
        return;
    }
    // 0 shows no caption, 1 and 2 show it on a single line, 3 and 4 wrap it.
    hasText_ = frameKind >= 1;
    multiLine_ = frameKind >= 3;
    frameKind_ = frameKind;
    repaint();
}

void CZelButton::setFocusStyle(int style)
{
    focusStyle_ = style;
    repaint();
}

void CZelButton::loadBitmap(int bitmapId, HINSTANCE module)
{
    // The same id is not loaded again, whichever module is named. After a failed load no handle is
    // held, so the next call tries anew.
    if (bitmapId == bitmapId_ && bitmap_.GetSafeHandle())
        return;
    bitmap_.DeleteObject();
    bitmapId_ = bitmapId;
    if (bitmapId >= 1) {
        HINSTANCE application = AfxGetResourceHandle();
        HINSTANCE from = module ? module : application;
        HBITMAP loaded = LoadBitmapW(from, MAKEINTRESOURCE(bitmapId));
        // A module that lacks the bitmap falls back on the application's own resources.
        if (!loaded && from != application)
            loaded = LoadBitmapW(application, MAKEINTRESOURCE(bitmapId));
        if (loaded)
            bitmap_.Attach(loaded);
        else
            LogPrintfA("CZelButton failed to load bitmap %d", bitmapId);
        // A bitmap id switches the caption off, even if the load failed. To show both,
        // setFrameKind has to be called after this method.
        setFrameKind(0);
    } else {
        setFrameKind(2);
    }
    repaint();
}

// The answer covers only the subclassing; a bitmap that cannot be loaded is logged and still gives
// true.
bool CZelButton::subclassAndLoadBitmap(UINT controlId, CWnd* parent, int bitmapId, HINSTANCE module)
{
    if (!SubclassDlgItem(controlId, parent))
        return false;
    loadBitmap(bitmapId, module);
    return true;
}

void CZelButton::setSolidFill(COLORREF color)
{
    solidFill_ = true;
    solidColor_ = color;
}

void CZelButton::setLatched(bool latched)
{
    // Only kinds 8 to 13 can change their latch here, and setting the state it already has posts
    // nothing.
    if (latched == latched_ || kind_ < 8 || kind_ > 13)
        return;
    // Stored before the window test, so a latch set ahead of the window's creation is kept,
    // without a notice.
    latched_ = latched;
    if (!m_hWnd)
        return;
    // Posted and not sent, so the parent handles it after the current message is done. It carries
    // the control's id and the new state; kinds 11 and 12 post nothing.
    if (isButtonKindIn(kind_, {8, 9, 10, 13})) {
        ::PostMessageW(::GetParent(m_hWnd), kButtonLatchMessage, static_cast<WPARAM>(GetDlgCtrlID()),
                       latched ? 1 : 0);
    }
    repaint();
}

void CZelButton::releaseMenuPart()
{
    menuPartPressed_ = false;
}

void CZelButton::PreSubclassWindow()
{
    const DWORD style = GetStyle();
    const DWORD type = style & BS_TYPEMASK;
    // BS_PUSHBUTTON is 0, so each other type, BS_DEFPUSHBUTTON among them, counts here.
    // drawDefaultFrame depends on it.
    if (type != 0)
        wasDefault_ = true;
    // The former type goes into the user data, where getWindowKind looks once the style says only
    // owner-drawn. A button that is owner-drawn already is left alone, so subclassing it again
    // does not overwrite the kept type.
    if (type != BS_OWNERDRAW) {
        ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | BS_OWNERDRAW));
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        ::SetWindowLongW(m_hWnd, GWL_USERDATA, static_cast<LONG>(type));
    }
}

// Claims the erasing as done, so no background flashes up before DrawItem paints.
BOOL CZelButton::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CZelButton::OnSetFocus(CWnd*)
{
    // Focus changes the edge rings as well as the dotted rectangle, so the whole button is painted
    // again.
    repaint();
    Default();
}

void CZelButton::OnKillFocus(CWnd*)
{
    repaint();
    Default();
}

RECT CZelButton::menuPartRect(const RECT& client) const
{
    // Starts just right of the two-pixel divider that drawArrow draws. With a client width of 100,
    // arrowWidth_ 9 and arrowArea_ 15 the divider is at 100 + 9 - 30 = 79 and this part begins at
    // 81.
    return RECT {client.right + arrowWidth_ - 2 * arrowArea_ + 2, client.top, client.right, client.bottom};
}

void CZelButton::OnLButtonDown(UINT, CPoint point)
{
    if (split_) {
        RECT client {};
        GetClientRect(&client);
        const RECT part = menuPartRect(client);
        // Must be known before Default, which begins the press and the repainting that reads it.
        menuPartPressed_ = PtInRect(&part, point) != FALSE;
    }
    Default();
}

void CZelButton::OnLButtonUp(UINT, CPoint point)
{
    RECT client {};
    GetClientRect(&client);
    // A release outside the button changes no latch and makes no sound. Inside, the latch changes
    // before Default passes the click on, so the parent's handler already reads the new state.
    if (PtInRect(&client, point)) {
        if (isButtonKindIn(kind_, {8, 9, 10, 13}))
            setLatched(!latched_);
        else if (kind_ == 11 || kind_ == 12)
            setLatched(true);
        playClickSound();
    }
    // The click goes to the parent first: whoever handles it may still ask where the press landed.
    Default();
    menuPartPressed_ = false;
    repaint();
}

void CZelButton::OnSize(UINT, int, int)
{
    Default();
    // The caption may fit differently at the new size; drawCaption uses the flag for one further
    // repaint.
    textDirty_ = true;
}

LRESULT CZelButton::OnGetCheck(WPARAM, LPARAM)
{
    return latched_ ? 1 : 0;
}

LRESULT CZelButton::OnSetCheck(WPARAM wParam, LPARAM)
{
    // Goes through setLatched, so a check set by message notifies the parent just as a click does.
    setLatched(wParam != 0);
    return 0;
}

bool CZelButton::looksPressed(UINT itemState) const
{
    // A split button does not sink while it is held down, and the latch of kind 12 does not show
    // as a sunken face.
    return ((itemState & ODS_SELECTED) && !split_) || (latched_ && kind_ != 12);
}

bool CZelButton::hasVisibleCaption() const
{
    if (!hasText_ || !m_hWnd)
        return false;
    CString text;
    GetWindowText(text);
    const int length = text.GetLength();
    if (length == 0)
        return false;
    // Captions that start or end with '$' are kept from view: "$ok" and "ok$" are hidden, "a$b" is
    // shown. A single character is shown whatever it is.
    return length == 1 || (text[0] != u'$' && text[length - 1] != u'$');
}

void CZelButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item || !item->hDC) {
        DBGCHK("");
        return;
    }
    DrawState state;
    state.dc = item->hDC;
    state.item = item->rcItem;
    GetClientRect(&state.client);
    state.pressed = (item->itemState & ODS_SELECTED) != 0;
    state.disabled = (item->itemState & ODS_DISABLED) != 0;
    state.grayed = (item->itemState & ODS_GRAYED) != 0;
    state.focus = (item->itemState & ODS_FOCUS) != 0;
    state.pressedLook = looksPressed(item->itemState);
    // Kinds 0, 10 and 11 have no face that sinks, so their content stays put, as it does while the
    // menu part of a split button is held.
    state.shifted = (state.pressed || (latched_ && kind_ != 12)) && !isButtonKindIn(kind_, {0, 10, 11}) && !menuPartPressed_;
    state.captionShown = hasVisibleCaption();
    // The steps change the font, text colour and background mode; RestoreDC at the end hands the
    // context back as it came.
    const int savedDc = SaveDC(state.dc);
    if (kind_ != 10 && kind_ != 11)
        drawFace(state);
    // The order matters: the bitmap sets bitmapRect_, which the mark, arrow and focus read, the
    // bitmap and mark set where the caption starts, and the caption sets the right edge the focus
    // ring needs.
    drawBitmapPart(state);
    if (kind_ == 10 || kind_ == 11)
        drawMark(state);
    if (arrow_ || split_)
        drawArrow(state);
    drawCaption(state);
    drawFocus(state);
    drawDefaultFrame(state);
    RestoreDC(state.dc, savedDc);
}

void CZelButton::drawFace(DrawState& state)
{
    // Without a solid fill nothing is painted here, and what was in the context stays visible.
    if (noFace_) {
        if (solidFill_)
            fillSolidRect(state.dc, state.item, solidColor_);
        return;
    }
    const UINT flags = state.disabled ? kButtonEdgeDisabled : state.pressedLook ? kButtonEdgeSunken : kButtonEdgeRaised;
    // The focus highlight gives way to the sunken edge while the button looks pressed.
    drawButtonEdge(state.dc, state.item, flags, state.focus && !state.pressedLook);
    RECT inner = state.item;
    // The fill starts inside the two edge rings.
    InflateRect(&inner, -2, -2);
    if (solidFill_)
        fillSolidRect(state.dc, inner, solidColor_);
    else
        drawButtonBands(state.dc, inner, state.pressedLook, state.disabled);
    if (split_ && menuPartPressed_) {
        RECT part {state.item.right + arrowWidth_ - 2 * arrowArea_ + 1, state.item.top, state.item.right,
                   state.item.bottom - 1};
        DrawFrameControl(state.dc, &part, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_CHECKED);
    }
}

void CZelButton::drawBitmapPart(DrawState& state)
{
    // Cleared at each paint because later steps read it with no bitmap as well; its right edge
    // then counts as 0.
    bitmapRect_ = RECT {};
    BITMAP info {};
    if (!bitmap_.GetSafeHandle() || !bitmap_.GetObject(sizeof(info), &info))
        return;
    const RECT& c = state.client;
    // With a caption or a mark the bitmap keeps to the left, 5 pixels in. Alone it is centred: 16
    // pixels in a client 60 wide start at 22.
    int x = hasText_ || kind_ == 10 || kind_ == 11 ? c.left + 5 : c.left + (c.right - c.left - info.bmWidth) / 2;
    int y = c.top + (c.bottom - c.top - info.bmHeight) / 2;
    if (state.shifted) {
        ++x;
        ++y;
    }
    bitmapRect_ = RECT {x, y, x + info.bmWidth, y + info.bmHeight};
    const auto bitmap = static_cast<HBITMAP>(bitmap_.GetSafeHandle());
    if (glyph_)
        drawGlyphBitmap(state.dc, x, y, bitmap, getThemeColor(state.pressed ? 25 : 24), state.disabled);
    else
        drawBitmap(state.dc, x, y, info.bmWidth, info.bmHeight, bitmap, state.disabled);
    state.captionLeft = bitmapRect_.right;
}

void CZelButton::drawMark(DrawState& state)
{
    // The mark's size follows the system's scroll bar width: 13 gives a square of 10, which in a
    // client 20 high starts at row 5.
    const int side = GetSystemMetrics(SM_CXHSCROLL) - 3;
    const int left = bitmap_.GetSafeHandle() ? bitmapRect_.right + 5 : 0;
    const int top = state.client.top + (state.client.bottom - state.client.top - side) / 2;
    RECT mark {left, top, left + side, top + side};
    UINT look = kind_ == 10 ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO;
    if (state.disabled)
        look |= DFCS_INACTIVE;
    if (state.pressed)
        look |= DFCS_PUSHED;
    if (latched_)
        look |= DFCS_CHECKED;
    DrawFrameControl(state.dc, &mark, DFC_BUTTON, look);
    state.captionLeft = mark.right;
}

namespace {

// The arrow's rows: each line one pixel shorter at both ends than the one before, downward, or
// upward from the mirrored top row.
void drawButtonArrow(HDC dc, RECT box, bool upward, int clientHeight, COLORREF color)
{
    const int w = box.right - box.left;
    const int h = box.bottom - box.top;
    // A box taller than the arrow centres it: 10 wide and 9 high needs about 5 rows, so it starts
    // (9 - 5) / 2 = 2 rows down.
    const int top = w / 2 < h ? box.top + (h - w / 2) / 2 : box.top;
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    // LineTo leaves out its end point, so row i has w - 2 * i pixels: a 9 x 5 box gives rows of 9,
    // 7, 5, 3 and 1. A negative width draws nothing.
    for (int i = 0; i < h && w - 2 * i >= 0; ++i) {
        const int row = upward ? clientHeight - top - i : top + i;
        MoveToEx(dc, box.left + i, row, nullptr);
        LineTo(dc, box.left + i + (w - 2 * i), row);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

}  // namespace

void CZelButton::drawArrow(DrawState& state)
{
    const RECT& c = state.client;
    const int clientHeight = c.bottom - c.top;
    COLORREF color = state.pressed ? getThemeColor(25) : getThemeColor(24);
    if (state.disabled || (!state.captionShown && state.grayed))
        color = getThemeColor(30);
    RECT box {};
    // Beside a caption the arrow has a fixed size in the strip at the right; without one it is
    // scaled to the button's height.
    if (state.captionShown) {
        const int down = state.pressed || menuPartPressed_ ? 1 : 0;
        box.left = c.right - arrowArea_ + down;
        box.top = clientHeight / 2 + down;
        int width = arrowWidth_;
        int height = arrowHeight_;
        // A bitmap reaching into the strip pushes the arrow right and narrows it, to keep 2 pixels
        // from the button's edge.
        if (bitmap_.GetSafeHandle() && box.left < bitmapRect_.right) {
            box.left = bitmapRect_.right;
            width = std::min(width, c.right - 2 - box.left);
        }
        if (bitmap_.GetSafeHandle() && box.top < bitmapRect_.bottom) {
            box.top = bitmapRect_.bottom;
            height = std::min(height, c.bottom - 2 - box.top);
        }
        box.right = box.left + width;
        box.bottom = box.top + height;
    } else {
        const int h = clientHeight;
        // The margin is a quarter of the height, or a third when the button is more than twice as
        // wide as high. At 60 x 24 it is 8, and the box is 8 x 8 from (44, 8).
        const int q = 2 * h < c.right - c.left ? h / 3 : h / 4;
        box.top = c.top + q;
        box.bottom = c.bottom - q;
        box.right = c.right - q;
        box.left = std::max(c.right - q - (h - 2 * q), q);
        BITMAP info {};
        // The arrow is left out when bitmap, arrow and margins do not fit side by side; in the 60
        // x 24 case that means a bitmap wider than 40.
        if (bitmap_.GetSafeHandle() && bitmap_.GetObject(sizeof(info), &info) &&
            c.right - c.left < (info.bmWidth + 4) - box.left + box.right + q)
            return;
        if (state.pressed)
            OffsetRect(&box, 1, 1);
    }
    drawButtonArrow(state.dc, box, kind_ == 4, clientHeight, color);
    // While the menu part is held, drawFace has drawn it as a pushed frame, and no divider is laid
    // over that.
    if (split_ && state.captionShown && !menuPartPressed_) {
        const int x = c.right + arrowWidth_ - 2 * arrowArea_;
        drawButtonEdge(state.dc, RECT {x, c.top + 3, x + 2, c.bottom - 3}, kButtonEdgeDivider, false);
    }
}

void CZelButton::drawCaption(DrawState& state)
{
    const RECT& c = state.client;
    RECT text {c.left + 4, c.top + 2, c.right - 4, c.bottom - 2};
    text.left += state.captionLeft;
    if (arrow_)
        text.right -= arrowArea_;
    if (split_)
        text.right -= 12;
    if (kind_ == 12)
        text.right -= 5;
    // Set before the early return, as drawFocus needs it for buttons without a caption too.
    state.captionRight = text.right;
    if (!state.captionShown || text.right - text.left <= 0)
        return;
    CString caption;
    GetWindowText(caption);
    HDC dc = state.dc;
    HFONT font = GetFont();
    if (font)
        SelectObject(dc, font);
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    CFont small;
    if (multiLine_) {
        // DT_VCENTER works for single lines only, so wrapped text is measured first and its
        // rectangle centred by hand: 26 high in a space of 40 moves down by 7.
        format = DT_WORDBREAK | DT_CENTER | DT_WORD_ELLIPSIS;
        RECT measured {0, 0, text.right - text.left, 0};
        DrawTextW(dc, caption, caption.GetLength(), &measured, format | DT_CALCRECT);
        const int height = measured.bottom - measured.top;
        const int width = measured.right - measured.left;
        text.top = text.top + (text.bottom - text.top - height) / 2;
        text.bottom = text.top + height;
        if (width <= text.right - text.left) {
            const int spare = (text.right - text.left - width) / 2;
            text.left += spare;
            text.right = text.left + width;
        }
    } else if (arrow_) {
        SIZE whole {};
        SIZE first {};
        GetTextExtentPoint32W(dc, caption, caption.GetLength(), &whole);
        GetTextExtentPoint32W(dc, caption, 1, &first);
        const int width = text.right - text.left;
        const int height = text.bottom - text.top;
        // Only when not even the first character fits is the caption cut to that character in a
        // smaller font. If just the whole text is too long, DT_END_ELLIPSIS shortens it instead.
        if ((whole.cx > width || whole.cy > height) && (first.cx > width || first.cy > height)) {
            LOGFONTW look {};
            GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(look), &look);
            // Works for either sign of the height: -16 becomes -12.
            look.lfHeight = look.lfHeight * 3 / 4;
            look.lfWeight = 400;
            small.CreateFontIndirect(&look);
            SelectObject(dc, small);
            caption = caption.Left(1);
            text.left = c.left + 4 + 2;
            text.right = c.right - 4 - arrowWidth_ - 4;
            // Asks for one more paint after a resize. The flag is cleared below, so that paint
            // does not ask again and the button does not repaint endlessly.
            if (textDirty_)
                repaint();
        }
    }
    textDirty_ = false;
    textFits_ = true;
    if (state.shifted)
        OffsetRect(&text, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    if (state.disabled) {
        // The white copy, one pixel right and down, must come first: the grey text over it then
        // looks engraved.
        RECT embossed = text;
        OffsetRect(&embossed, 1, 1);
        SetTextColor(dc, RGB(255, 255, 255));
        DrawTextW(dc, caption, caption.GetLength(), &embossed, format);
        SetTextColor(dc, getThemeColor(30));
    } else {
        SetTextColor(dc, state.pressed ? getThemeColor(25) : textColor_);
    }
    DrawTextW(dc, caption, caption.GetLength(), &text, format);
}

void CZelButton::drawFocus(DrawState& state) const
{
    if (kind_ == 0 || flat_ || focusStyle_ == 0 || !state.focus)
        return;
    // Starts 4 pixels right of the bitmap, or at 4 when there is none. On a narrow button the
    // rectangle can turn out empty and is then not drawn.
    const RECT ring {bitmapRect_.right + 4, state.client.top + 4, state.captionRight - 4, state.client.bottom - 4};
    if (ring.right > ring.left && ring.bottom > ring.top)
        DrawFocusRect(state.dc, &ring);
}

void CZelButton::drawDefaultFrame(DrawState& state) const
{
    // Shown only with focus style 2, which subclassChildButtons sets, and only on a button that
    // was not of plain push type when it was subclassed.
    if (!isButtonKindIn(kind_, {1, 3, 4, 6}) || focusStyle_ != 2 || !state.focus || !wasDefault_)
        return;
    const COLORREF dark = GetSysColor(COLOR_3DDKSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const RECT& r = state.item;
    if (state.pressedLook) {
        // Moved up and left by one, the ring adds a second dark line inside the right and bottom
        // edges; its own top and left fall outside the button.
        RECT moved = r;
        OffsetRect(&moved, -1, -1);
        frameButton(state.dc, moved, dark);
    } else {
        drawButtonLine(state.dc, {{r.right - 2, r.top + 1}, {r.right - 2, r.bottom - 2}, {r.left, r.bottom - 2}}, dark);
        drawButtonLine(state.dc, {{r.right - 3, r.top + 1}, {r.left + 1, r.top + 1}, {r.left + 1, r.bottom - 2}}, light);
        drawButtonLine(state.dc, {{r.right - 3, r.top + 2}, {r.right - 3, r.bottom - 3}, {r.left + 1, r.bottom - 3}},
                     shadow);
    }
    frameButton(state.dc, r, dark);
}

void subclassChildButtons(HWND parent)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // A child with a C++ object already has an owner and must not be subclassed again. This
        // also lets the function run repeatedly on one parent, taking up only new buttons.
        if (CWnd::FromHandlePermanent(child) || getWindowKind(child) != WK_PUSH_BUTTON)
            continue;
        auto button = std::make_unique<CZelAutoDeleteButton>();
        button->setFocusStyle(2);
        // On failure the unique_ptr deletes the object at the end of this round.
        if (!button->SubclassWindow(child))
            continue;
        // Listed as soon as it is attached, because PostNcDestroy looks for the object in this
        // list when the window goes.
        autoButtons().alive.push_back(std::move(button));
        ::InvalidateRect(child, nullptr, FALSE);
    }
}

// Must not be called from within a button's own handling, such as the handler of its click, since
// the object may still be in use further up the stack.
void flushDeferredButtons()
{
    // Deleting a button runs no window code, so the list cannot grow meanwhile.
    autoButtons().deferred.clear();
}
