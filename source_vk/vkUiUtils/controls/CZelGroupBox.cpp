/*
 * Paints a group box whose top line leaves a gap for the caption, or for a control of a size the
 * sender gives. The window text is copied into the caption when the control is subclassed, when
 * its text is set and when it is resized. A caption width of 0 is the sign to measure: the next
 * paint then measures the text, shortens it if needed and keeps the result until one of those
 * events clears it. The copy may therefore be shorter than the window text, which stays the full
 * source.
 */
#include "source_vk/vkUiUtils/controls/CZelGroupBox.h"

#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/WindowThreads.h"

BEGIN_MESSAGE_MAP(CZelGroupBox, CButton)
    ON_WM_PAINT()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

constexpr WCHAR kEllipsis = 0x2026;
constexpr int kCaptionRoom = 25;  // the frame and margins beside a caption
constexpr int kCaptionLeft = 12;  // where the caption starts
constexpr int kLineBeforeCaption = 8;
// The text starts at 12, so 4 pixels stay free behind it: a caption 50 wide covers 12 to 62 and
// the line resumes at 66.
constexpr int kGapAfterCaption = 16;  // from the left edge, added to the caption width

}  // namespace

void CZelGroupBox::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    readCaption();
}

void CZelGroupBox::readCaption()
{
    GetWindowText(caption_);
}

LRESULT CZelGroupBox::OnSetText(WPARAM size, LPARAM)
{
    // Redraw is off while the button stores the text, so that its standard drawing does not show
    // up before the repaint asked for below.
    SendMessage(WM_SETREDRAW, FALSE);
    Default();
    SendMessage(WM_SETREDRAW, TRUE);
    readCaption();
    // A sender that shows no text of its own (a check box set into the top line) passes its size.
    captionWidth_ = size > 1 ? LOWORD(size) : 0;
    // A wParam of 0x0014005A gives width 90 and height 20. With 0 or 1 both become 0 and a text is
    // measured at the next paint.
    captionHeight_ = size > 1 ? HIWORD(size) : 0;
    Invalidate();
    return 0;
}

void CZelGroupBox::OnSize(UINT, int, int)
{
    Default();
    // Reads the full text again, because a wider box may have room for what was cut off. With no
    // text, a size given by the sender is kept.
    readCaption();
    if (!caption_.IsEmpty()) {
        captionWidth_ = 0;
        captionHeight_ = 0;
    }
}

BOOL CZelGroupBox::OnEraseBkgnd(CDC* dc)
{
    HWND parent = ::GetParent(m_hWnd);
    // The parent chooses the background brush and keeps owning it, so it is not deleted here.
    const auto brush = reinterpret_cast<HBRUSH>(
            parent ? ::SendMessageW(parent, WM_CTLCOLORBTN, reinterpret_cast<WPARAM>(dc->GetSafeHdc()),
                                    reinterpret_cast<LPARAM>(m_hWnd))
                   : 0);
    if (brush) {
        RECT client {};
        GetClientRect(&client);
        FillRect(dc->GetSafeHdc(), &client, brush);
    }
    return TRUE;
}

void CZelGroupBox::OnLButtonDown(UINT, CPoint)
{
    Default();
}

// Shortens the caption until it fits beside the frame, two characters at a time into one ellipsis.
void CZelGroupBox::measureCaption(HDC dc, int clientWidth)
{
    SIZE size = measureText(dc, caption_.GetString(), caption_.GetLength());
    // The first pass turns "Settings" into "Settin…", the next into "Setti…", because the old
    // ellipsis is one of the two characters dropped. It stops at two characters even if these are
    // still too wide.
    while (size.cx > clientWidth - kCaptionRoom && caption_.GetLength() > 2) {
        caption_ = caption_.Left(caption_.GetLength() - 2);
        caption_ += kEllipsis;
        size = measureText(dc, caption_.GetString(), caption_.GetLength());
    }
    captionWidth_ = size.cx;
    captionHeight_ = size.cy;
}

void CZelGroupBox::OnPaint()
{
    PAINTSTRUCT paint {};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client {};
    GetClientRect(&client);
    const int clientWidth = client.right - client.left;
    client.right -= 1;
    client.bottom -= 1;

    const COLORREF color = getThemeColor(3);
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ previousPen = SelectObject(dc, pen);
    // Must be selected before measuring, since the text sizes below depend on the font in the
    // device context.
    HGDIOBJ previousFont = SelectObject(dc, reinterpret_cast<HGDIOBJ>(GetFont()));
    const COLORREF previousColor = SetTextColor(dc, color);
    const int previousMode = SetBkMode(dc, TRANSPARENT);

    if (caption_.IsEmpty() && captionWidth_ == 0 && captionHeight_ == 0) {
        TEXTMETRICW metrics {};
        GetTextMetricsW(dc, &metrics);
        // The hollow brush keeps Rectangle from filling the inside.
        HGDIOBJ previousBrush = SelectObject(dc, GetStockObject(HOLLOW_BRUSH));
        Rectangle(dc, client.left, client.top + metrics.tmHeight / 2 + 2, client.right, client.bottom);
        SelectObject(dc, previousBrush);
    } else {
        if (!caption_.IsEmpty() && captionWidth_ == 0)
            measureCaption(dc, clientWidth);
        // The line runs near the middle of the caption: a height of 16 puts it at 10.
        const int y = client.top + captionHeight_ / 2 + 2;
        int gapEnd = client.left + captionWidth_ + kGapAfterCaption;
        // Keeps a short piece of line at the right corner when the caption takes nearly the whole
        // width.
        if (gapEnd >= client.right)
            gapEnd = client.right - 4;
        // Runs from the top left down, across, up and back left to the end of the gap. The short
        // stroke drawn afterwards closes the part before the caption.
        const POINT frame[] = {{client.left, y},
                               {client.left, client.bottom},
                               {client.right, client.bottom},
                               {client.right, y},
                               {gapEnd, y}};
        MoveToEx(dc, frame[0].x, frame[0].y, nullptr);
        for (size_t i = 1; i < std::size(frame); ++i)
            LineTo(dc, frame[i].x, frame[i].y);
        MoveToEx(dc, client.left, y, nullptr);
        LineTo(dc, client.left + kLineBeforeCaption, y);
        if (!caption_.IsEmpty()) {
            RECT text {client.left + kCaptionLeft, client.top, client.left + kCaptionLeft + captionWidth_,
                       client.top + captionHeight_};
            DrawTextW(dc, caption_.GetString(), caption_.GetLength(), &text, DT_SINGLELINE | DT_LEFT);
        }
    }

    SetBkMode(dc, previousMode);
    SetTextColor(dc, previousColor);
    SelectObject(dc, previousFont);
    // The pen has to leave the device context before it can be deleted.
    SelectObject(dc, previousPen);
    DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
}
