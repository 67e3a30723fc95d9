/*
 * Turns a standard check box or radio button into an owner-drawn one that paints its own mark and
 * caption and keeps its own check. Subclassing records the original type and check, sets the
 * owner-draw style and loads the marks; later code relies on those saved values. A press passes
 * the hit test left by the last draw, its click changes the check, and a checked automatic radio
 * button then sends BM_SETCHECK to its neighbours. New text or a new font is first stored by the
 * default handler, then measured to resize the button and inform its buddy window.
 */
#include "source_vk/vkUiUtils/controls/CZelCheckRadioButton.h"

#include <algorithm>

#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/controls/ParentBrush.h"
#include "source_vk/vkUiUtils/Sounds.h"
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"
#include "source_vk/vkUiUtils/WindowThreads.h"
#include "zellibs/zelutils/log/Log.h"

// The runtime class made here is what isToolkitAutoRadio tests with IsKindOf.
IMPLEMENT_DYNAMIC(CZelCheckRadioButton, CButton)

BEGIN_MESSAGE_MAP(CZelCheckRadioButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClicked)
    ON_WM_LBUTTONDOWN()
    ON_WM_ERASEBKGND()
    ON_WM_ENABLE()
    ON_WM_KILLFOCUS()
    ON_WM_GETDLGCODE()
    ON_MESSAGE(BM_GETCHECK, OnGetCheck)
    ON_MESSAGE(BM_SETCHECK, OnSetCheck)
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_MESSAGE(WM_SETFONT, OnSetFont)
    ON_MESSAGE(kSetCheckBuddyMessage, OnSetBuddy)
END_MESSAGE_MAP()

namespace {

// These kinds are combined with the state bits below to select a picture: a checked radio mark is
// 4 | 0x400 = 0x404.
constexpr int kMarkCheckBox = 0;
constexpr int kMarkRadio = 4;
// The marks' state bits, as the toolkit's mark pictures are drawn.
constexpr UINT kMarkCheckedBit = 0x400;
constexpr UINT kMarkInactiveBit = 0x100;
constexpr UINT kMarkPushedBit = 0x200;  // shown while the button has the focus
constexpr int kCaptionGap = 4;          // between the mark and the caption

// Button types are consecutive numbers, not flags, so they are compared whole; a bit test would
// confuse types that share bits.
bool isCheckBoxType(DWORD type)
{
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool isRadioType(DWORD type)
{
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

// The caption's one-line extent in the window's font, two pixels added on each side.
SIZE captionExtent(HWND window, HDC dc, const CString& caption)
{
    HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SIZE size = measureText(dc, caption.GetString(), caption.GetLength());
    SelectObject(dc, previous);
    size.cx += 4;
    return size;
}

// The caption's extent wrapped into lines of at most `width` pixels: `width` wide, as high as its lines.
SIZE wrappedCaptionExtent(HWND window, HDC dc, const CString& caption, int width)
{
    // A narrow button can leave zero or negative room beside its mark, so wrapping is measured
    // with at least one pixel.
    const int room = std::max(width, 1);
    return SIZE {room, windowTextExtent(window, dc, caption.GetString(), caption.GetLength(), DT_WORDBREAK, room).cy};
}

// Places the caption rectangle of `extent` inside `area` by the button's alignment styles; answers
// the matching text format.
UINT alignCaption(RECT& area, SIZE extent, DWORD style, bool rightAligned)
{
    UINT format = DT_SINGLELINE;
    const int width = extent.cx;
    // Only the height is limited to the area. A caption wider than the area keeps its full width
    // and extends past it.
    const int height = std::min<int>(extent.cy, area.bottom - area.top);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so it must be tested with the whole mask and
    // before BS_RIGHT. An area from 20 to 120 with a 40 pixel caption gives 20 + (100 - 40) / 2 =
    // 50, so 50 to 90.
    if ((style & BS_CENTER) == BS_CENTER) {
        area.left += (area.right - area.left - width) / 2;
        area.right = area.left + width;
        format |= DT_CENTER;
    } else if ((style & BS_CENTER) == BS_RIGHT || rightAligned) {
        area.left = area.right - width;
        format |= DT_RIGHT;
    } else {
        area.right = area.left + width;
        format |= DT_LEFT;
    }
    // BS_VCENTER is likewise BS_TOP and BS_BOTTOM together. With both bits or neither, the last
    // branch centres the caption.
    const DWORD vertical = style & BS_VCENTER;
    if (vertical == BS_TOP) {
        area.bottom = area.top + height;
        format |= DT_TOP;
    } else if (vertical == BS_BOTTOM) {
        area.top = area.bottom - height;
        format |= DT_BOTTOM;
    } else {
        area.top += (area.bottom - area.top - height) / 2;
        area.bottom = area.top + height;
        format |= DT_VCENTER;
    }
    return format;
}

void drawCaption(HDC dc, const CString& caption, RECT rect, UINT format, int dx, int dy)
{
    // The rectangle is a copy, so the offset does not carry over to the caller's next call.
    OffsetRect(&rect, dx, dy);
    DrawTextW(dc, caption.GetString(), caption.GetLength(), &rect, format);
}

}  // namespace

void CZelCheckRadioButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    const DWORD style = GetStyle();
    // Type and check must be read before the type bits are replaced below: an owner-drawn button
    // no longer reveals its former type and has no check state to report. An indeterminate check
    // is taken as unchecked.
    buttonType_ = style & BS_TYPEMASK;
    checked_ = ::SendMessageW(m_hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
    if (isCheckBoxType(buttonType_))
        markKind_ = kMarkCheckBox;
    else if (isRadioType(buttonType_))
        markKind_ = kMarkRadio;
    else
        DBGCHK("");
    // The type bits are cleared before BS_OWNERDRAW is set because they hold one number. The
    // former type stays readable in the window's user data as well as in buttonType_.
    if (buttonType_ != BS_OWNERDRAW) {
        ::SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | BS_OWNERDRAW));
        ::SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, static_cast<LONG_PTR>(buttonType_));
    }
    loadMarks();

    RECT window {};
    GetWindowRect(&window);
    const int height = window.bottom - window.top;
    if (height < markHeight_) {
        if (HWND parent = ::GetParent(m_hWnd))
            ::ScreenToClient(parent, reinterpret_cast<POINT*>(&window));
        // Growing to the mark's height keeps the vertical centre: height 10 and a 13 pixel mark
        // give top + 5 - 6, one pixel higher.
        const int top = window.top + height / 2 - markHeight_ / 2;
        SetWindowPos(nullptr, window.left, top, window.right - window.left, markHeight_,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
}

void CZelCheckRadioButton::loadMarks()
{
    // Loading needs a known mark kind and happens once; a second call leaves the existing pictures
    // alone.
    if ((markKind_ != kMarkCheckBox && markKind_ != kMarkRadio) || marks_[kUnchecked].GetSafeHandle()) {
        DBGCHK("");
        return;
    }
    // The order must match the Mark enumeration, with each unchecked picture directly before its
    // checked one, because DrawItem computes the index.
    const UINT bits[6] = {0,
                          kMarkCheckedBit,
                          kMarkInactiveBit,
                          kMarkInactiveBit | kMarkCheckedBit,
                          kMarkPushedBit,
                          kMarkPushedBit | kMarkCheckedBit};
    for (int i = 0; i < 6; ++i)
        loadCheckMarkBitmap(marks_[i], static_cast<UINT>(markKind_) | bits[i]);
    BITMAP info {};
    // The unchecked mark supplies the size used for all layout. If it did not load, width and
    // height stay 0.
    if (marks_[kUnchecked].GetSafeHandle() && marks_[kUnchecked].GetBitmap(&info)) {
        markWidth_ = info.bmWidth;
        markHeight_ = info.bmHeight;
    }
}

// With a 100 by 20 box and a 13 by 13 mark, the mark takes 0 to 13 across and 3 to 16 down, and
// the caption gets 19 to 98. With the mark on the right these become 87 to 100 and 2 to 81.
RECT CZelCheckRadioButton::placeMarkAndCaption(const RECT& box, RECT& mark) const
{
    const bool markRight = (GetStyle() & BS_LEFTTEXT) || (GetExStyle() & WS_EX_RIGHT);
    const int markTop = box.top + (box.bottom - box.top - markHeight_) / 2;
    mark = RECT {box.left, markTop, box.left + markWidth_, markTop + markHeight_};
    RECT caption = box;
    if (markRight) {
        mark.left = box.right - markWidth_;
        mark.right = box.right;
        caption.right = mark.left - kCaptionGap;
    } else {
        caption.left = mark.right + kCaptionGap;
    }
    caption.left += 2;
    caption.right -= 2;
    return caption;
}

RECT CZelCheckRadioButton::getCaptionRoom() const
{
    RECT client {};
    if (m_hWnd)
        ::GetClientRect(m_hWnd, &client);
    RECT mark {};
    return placeMarkAndCaption(client, mark);
}

void CZelCheckRadioButton::DrawItem(LPDRAWITEMSTRUCT item)
{
    if (!item || item->CtlType != ODT_BUTTON) {
        DBGCHK("");
        return;
    }
    HDC dc = item->hDC;
    const RECT& box = item->rcItem;
    const DWORD style = GetStyle();
    const bool rightAligned = (GetExStyle() & WS_EX_RIGHT) != 0;
    RECT mark {};
    RECT caption = placeMarkAndCaption(box, mark);

    CString text;
    GetWindowText(text);
    UINT format = DT_SINGLELINE | DT_LEFT | DT_VCENTER;
    if (!text.IsEmpty()) {
        SIZE extent = captionExtent(m_hWnd, dc, text);
        // A multi-line button wraps a caption wider than its room rather than cut it.
        const bool wraps = (style & BS_MULTILINE) && extent.cx > caption.right - caption.left;
        if (wraps)
            extent = wrappedCaptionExtent(m_hWnd, dc, text, caption.right - caption.left);
        format = alignCaption(caption, extent, style, rightAligned);
        // DT_VCENTER and DT_BOTTOM work only with DT_SINGLELINE, so they go together; alignCaption
        // has already placed the rectangle vertically.
        if (wraps)
            format = (format & ~(DT_SINGLELINE | DT_VCENTER | DT_BOTTOM)) | DT_WORDBREAK;
    }
    // Refreshed on every draw request, before the action is examined, so OnLButtonDown tests the
    // current layout. Without a caption, the whole room beside the mark still counts.
    UnionRect(&hitRect_, &caption, &mark);

    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    const bool focused = (item->itemState & ODS_FOCUS) != 0;
    // DrawFocusRect inverts pixels, so the same call shows the rectangle and, repeated on the same
    // place, removes it. Nothing else may be painted for this action.
    if (item->itemAction == ODA_FOCUS) {
        DrawFocusRect(dc, &caption);
        return;
    }
    if (item->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
        // Disabled takes precedence over focused. A disabled, checked button gives 2 + 1 = 3,
        // kDisabledChecked.
        const int first = disabled ? kDisabledUnchecked : focused ? kFocusedUnchecked : kUnchecked;
        drawBitmap(dc, mark.left, mark.top, -1, -1, marks_[first + (checked_ ? 1 : 0)],
                   disabled && getColorScheme() == 0);
    }
    if (!(item->itemAction & ODA_DRAWENTIRE) || text.IsEmpty())
        return;
    HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(GetFont()));
    const int previousMode = SetBkMode(dc, TRANSPARENT);
    // The disabled caption looks engraved: the highlight goes down first, one pixel right and
    // below, so the darker text drawn afterwards covers it where they overlap.
    if (disabled) {
        const COLORREF previousColor = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        drawCaption(dc, text, caption, format, 1, 1);
        SetTextColor(dc, getColorScheme() == 0 ? RGB(0x50, 0x50, 0x50) : GetSysColor(COLOR_BTNSHADOW));
        drawCaption(dc, text, caption, format, 0, 0);
        drawCaption(dc, text, caption, format, -1, -1);
        SetTextColor(dc, previousColor);
    } else {
        drawCaption(dc, text, caption, format, 0, 0);
    }
    if (focused)
        DrawFocusRect(dc, &caption);
    SetBkMode(dc, previousMode);
    SelectObject(dc, previousFont);
}

void CZelCheckRadioButton::setCheck(int value, int)
{
    // This runs for clicks and for BM_SETCHECK alike. Unchecking never walks the group, so the
    // messages uncheckGroup sends to other buttons do not start further walks.
    checked_ = value == BST_CHECKED;
    if (m_hWnd)
        Invalidate(FALSE);
    if (checked_ && buttonType_ == BS_AUTORADIOBUTTON)
        uncheckGroup();
}

// The dialog's group items around the button: forward until the next item with the group style,
// backward until the group's own first item. Both walks stop where they began, as the group order
// wraps inside a group and a dialog without group styles is one group.
void CZelCheckRadioButton::uncheckGroup()
{
    HWND dialog = ::GetParent(m_hWnd);
    if (!dialog)
        return;
    auto isRadio = [](HWND item) { return (::SendMessageW(item, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) != 0; };
    auto uncheck = [this](HWND item) {
        // Radio buttons that are not toolkit objects of the automatic type are passed over and
        // keep their check, but the walk continues beyond them.
        if (item != m_hWnd && isToolkitAutoRadio(CWnd::FromHandlePermanent(item)))
            ::SendMessageW(item, BM_SETCHECK, BST_UNCHECKED, 0);
    };
    // Take radio buttons A, B and C, where A has WS_GROUP, and B is checked. Forward, C is
    // unchecked and the wrap to A ends the walk; backward, A is unchecked and ends it.
    for (HWND item = ::GetNextDlgGroupItem(dialog, m_hWnd, FALSE); item && item != m_hWnd && isRadio(item);
         item = ::GetNextDlgGroupItem(dialog, item, FALSE)) {
        // A group's first item ends this walk before being unchecked, as it may open the next
        // group. The backward walk tests after unchecking, because there it is this group's own
        // first item.
        if (::GetWindowLongW(item, GWL_STYLE) & WS_GROUP)
            break;
        uncheck(item);
    }
    for (HWND item = ::GetNextDlgGroupItem(dialog, m_hWnd, TRUE); item && item != m_hWnd && isRadio(item);
         item = ::GetNextDlgGroupItem(dialog, item, TRUE)) {
        uncheck(item);
        if (::GetWindowLongW(item, GWL_STYLE) & WS_GROUP)
            break;
    }
}

SIZE CZelCheckRadioButton::fitCaptionWithin(int width, int minimumHeight)
{
    RECT window {};
    GetWindowRect(&window);
    SIZE size {window.right - window.left, std::max<int>(minimumHeight, window.bottom - window.top)};
    CString text;
    GetWindowText(text);
    // Without a caption the window is not resized; the answer is its present size, raised to the
    // minimum height.
    if (text.IsEmpty() || !m_hWnd)
        return size;
    // The caption's room in a button `width` wide, as DrawItem places it.
    const int indent = markWidth_ + kCaptionGap;
    HDC dc = ::GetDC(m_hWnd);
    const SIZE line = captionExtent(m_hWnd, dc, text);
    DWORD add = 0;
    // A 60 pixel text measures 64, so with a 13 pixel mark the one-line width is 64 + 17 = 81.
    size = SIZE {line.cx + indent, minimumHeight};
    if (size.cx > width) {
        add = BS_MULTILINE;
        // The 4 is what placeMarkAndCaption trims from the caption's sides, so lines break here as
        // they do in DrawItem: width 100 and a 13 pixel mark leave 79.
        const SIZE lines = wrappedCaptionExtent(m_hWnd, dc, text, width - indent - 4);
        size = SIZE {width, std::max<int>(minimumHeight, lines.cy + 2)};
    }
    ::ReleaseDC(m_hWnd, dc);
    // Clears the wrapping style when one line fits again. DrawItem wraps only with this style, and
    // fitToCaption leaves the size alone while it is set.
    ModifyStyle(BS_MULTILINE, add);
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate();
    return size;
}

void CZelCheckRadioButton::fitToCaption(bool notifyBuddy)
{
    // A button that wraps its caption keeps the size its parent gave it (fitCaptionWithin).
    if (GetStyle() & BS_MULTILINE)
        return;
    RECT window {};
    GetWindowRect(&window);
    int width = window.right - window.left;
    const int height = window.bottom - window.top;
    bool changed = false;
    CString text;
    GetWindowText(text);
    if (!text.IsEmpty()) {
        HDC dc = ::GetDC(m_hWnd);
        const SIZE extent = captionExtent(m_hWnd, dc, text);
        ::ReleaseDC(m_hWnd, dc);
        // Only the width follows the caption; the height is kept.
        const int wanted = extent.cx + markWidth_ + kCaptionGap;
        if (wanted != width) {
            width = wanted;
            changed = true;
            SetWindowPos(nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            Invalidate();
        }
    }
    // The buddy receives the size packed in wParam, width in the low word and height in the high
    // word, with no text pointer. Text and font changes report only a changed width; a newly set
    // buddy is told regardless.
    if (buddy_ && (notifyBuddy || changed))
        ::SendMessageW(buddy_, WM_SETTEXT, MAKEWPARAM(width, height), 0);
}

BOOL CZelCheckRadioButton::OnClicked()
{
    playClickSound();
    // An owner-drawn button does not change its check itself, so it happens here, before the
    // parent gets the click and may ask for the state. Clicking a checked radio button leaves it
    // checked.
    setCheck(markKind_ == kMarkRadio ? BST_CHECKED : (checked_ ? BST_UNCHECKED : BST_CHECKED), 0);
    return FALSE;  // the parent hears the click too
}

void CZelCheckRadioButton::OnLButtonDown(UINT, CPoint point)
{
    // Without Default the press never reaches the button's standard handling, so it causes no
    // click.
    if (PtInRect(&hitRect_, point))
        Default();
}

BOOL CZelCheckRadioButton::OnEraseBkgnd(CDC* dc)
{
    // DrawItem writes the caption transparently and does not clear behind it, so the background
    // has to be filled here.
    fillWithParentBrush(m_hWnd, dc->GetSafeHdc(), WM_CTLCOLORBTN);
    return TRUE;
}

void CZelCheckRadioButton::OnEnable(BOOL)
{
    Default();
    Invalidate();
}

void CZelCheckRadioButton::OnKillFocus(CWnd*)
{
    // The focused mark differs from the plain one and a focus-only draw does not repaint it, hence
    // the full repaint after the default handling.
    Default();
    Invalidate();
}

UINT CZelCheckRadioButton::OnGetDlgCode()
{
    if (markKind_ == -1)
        DBGCHK("");
    // uncheckGroup recognises radio buttons by DLGC_RADIOBUTTON in this answer; without it, its
    // walks would stop at the first neighbour.
    return static_cast<UINT>(markKind_ == kMarkRadio ? DLGC_BUTTON | DLGC_RADIOBUTTON
                                                     : DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON);
}

LRESULT CZelCheckRadioButton::OnGetCheck(WPARAM, LPARAM)
{
    return checked_ ? BST_CHECKED : BST_UNCHECKED;
}

LRESULT CZelCheckRadioButton::OnSetCheck(WPARAM value, LPARAM unused)
{
    setCheck(static_cast<int>(value), static_cast<int>(unused));
    return 0;
}

LRESULT CZelCheckRadioButton::OnSetText(WPARAM, LPARAM)
{
    // Default must run first, since fitToCaption reads the text back from the window.
    const LRESULT done = Default();
    fitToCaption(false);
    return done;
}

LRESULT CZelCheckRadioButton::OnSetFont(WPARAM, LPARAM)
{
    // The font has to be stored first, because captionExtent asks the window for it with
    // WM_GETFONT.
    const LRESULT done = Default();
    fitToCaption(false);
    return done;
}

LRESULT CZelCheckRadioButton::OnSetBuddy(WPARAM, LPARAM buddy)
{
    // A null handle ends the link; the button is still fitted to its caption.
    buddy_ = reinterpret_cast<HWND>(buddy);
    fitToCaption(true);
    return 0;
}

bool isToolkitAutoRadio(const CWnd* window)
{
    // A null window answers false, which covers handles without a permanent object in
    // uncheckGroup. The saved type is compared because the window's own style now says
    // owner-drawn.
    return window && window->IsKindOf(RUNTIME_CLASS(CZelCheckRadioButton)) &&
           static_cast<const CZelCheckRadioButton*>(window)->getButtonType() == BS_AUTORADIOBUTTON;
}
