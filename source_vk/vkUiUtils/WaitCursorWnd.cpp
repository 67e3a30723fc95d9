// The wait cursor's window: the animation frame centred on the screen, and the caption under it
// drawn over a saved copy of the screen, so that a later caption (or none) can put the screen back.
#include <algorithm>

#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CWinApp.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/WaitCursor.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr WCHAR kWaitCursorClass[] = u"ZelWaitCursor";
constexpr UINT_PTR kAnimationTimer = 10;
// Eight frames at this period make one turn of the animation last about 800 ms.
constexpr UINT kAnimationPeriodMs = 100;
constexpr int kCaptionGap = 10;     // between the frame and the caption
constexpr int kCaptionMargin = 2;   // around the saved caption area, and the least left edge
constexpr COLORREF kCaptionColor = RGB(0, 0, 0);
constexpr COLORREF kCaptionOutline = RGB(255, 255, 255);

}  // namespace

BEGIN_MESSAGE_MAP(CWaitCursorWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CWaitCursorWnd::CWaitCursorWnd(CWaitCursorThread& owner) : owner_(owner)
{
    // The first frame's size serves for all eight; when that frame did not load, the size stays 0
    // by 0.
    BITMAP info {};
    if (HBITMAP first = owner_.frame(0); first && GetObjectW(first, sizeof(info), &info))
        frameSize_ = SIZE {info.bmWidth, info.bmHeight};
}

CWaitCursorWnd::~CWaitCursorWnd() = default;

bool CWaitCursorWnd::registerClass()
{
    WNDCLASSW existing {};
    if (GetClassInfoW(AfxGetInstanceHandle(), kWaitCursorClass, &existing))
        return true;
    // No cursor, no background brush: nothing erases what lies below the window.
    WNDCLASSW wc {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = AfxGetInstanceHandle();
    wc.lpszClassName = kWaitCursorClass;
    // A class that was registered between the query above and this call counts as success too.
    return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const WCHAR* CWaitCursorWnd::className()
{
    return kWaitCursorClass;
}

bool CWaitCursorWnd::create()
{
    const SIZE screen = getScreenSize();
    if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kWaitCursorClass, u"", WS_POPUP | WS_VISIBLE,
                  RECT {0, 0, screen.cx, screen.cy}, nullptr, 0))
        return false;
    // Set only after success, so that a window destroyed during a failed creation does not delete
    // the object in PostNcDestroy while the caller still owns it.
    created_ = true;
    SetCursor(nullptr);
    SetTimer(kAnimationTimer, kAnimationPeriodMs);
    return true;
}

void CWaitCursorWnd::setText(const CString& text)
{
    // The thread's showWindow and hideWindow call this with the lock already held, which works
    // because the mutex is recursive. The user-interface thread comes here through
    // setTextToWindow; it only marks the window for repainting.
    std::lock_guard guard(owner_.lock);
    text_ = text;
    textChanged_ = true;
    if (m_hWnd)
        Invalidate(FALSE);
}

bool CWaitCursorWnd::hasSavedBackground() const
{
    // hideWindow asks this to decide whether a last paint must put the screen back before the
    // window is destroyed.
    std::lock_guard guard(owner_.lock);
    return savedBackground_.GetSafeHandle() != nullptr;
}

void CWaitCursorWnd::PostNcDestroy()
{
    // A window that never came to be stays its creator's to delete.
    if (created_)
        delete this;
}

void CWaitCursorWnd::OnTimer(UINT_PTR id)
{
    if (id != kAnimationTimer) {
        Default();
        return;
    }
    frame_ = (frame_ + 1) % 8;
    {
        std::lock_guard guard(owner_.lock);
        // Marks the coming paint as a mere animation step, which leaves an unchanged caption
        // alone.
        tick_ = true;
    }
    Invalidate(FALSE);
    UpdateWindow();
}

void CWaitCursorWnd::OnPaint()
{
    PAINTSTRUCT ps {};
    HDC dc = BeginPaint(m_hWnd, &ps);
    HBITMAP bitmap = owner_.frame(frame_);
    // A frame that did not load skips the caption as well; textChanged_ stays set, so the next
    // frame that did load draws the new text.
    if (!bitmap) {
        EndPaint(m_hWnd, &ps);
        return;
    }
    RECT client {};
    GetClientRect(&client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Only the corner is worked out here: a 100 by 100 frame in a 1920 by 1080 client area starts
    // at 910, 490.
    const RECT frame {(width - frameSize_.cx) / 2, (height - frameSize_.cy) / 2, 0, 0};
    drawBitmapTransparent(dc, frame.left, frame.top, frameSize_.cx, frameSize_.cy, bitmap, 100);

    // Held to the end of the paint, because the caption is passed on by reference and the
    // user-interface thread may replace it.
    std::lock_guard guard(owner_.lock);
    // The caption is drawn when its text changed or when the paint did not come from the timer,
    // such as after the window was uncovered.
    if (!tick_ || textChanged_)
        paintCaption(dc, client, RECT {frame.left, frame.top, frame.left + frameSize_.cx, frame.top + frameSize_.cy},
                     text_, textChanged_);
    tick_ = false;
    textChanged_ = false;
    EndPaint(m_hWnd, &ps);
}

void CWaitCursorWnd::paintCaption(HDC dc, const RECT& client, const RECT& frame, const CString& text,
                                  bool textChanged)
{
    // With no text left, the saved screen goes back once; later calls find no copy and do nothing.
    if (text.IsEmpty()) {
        restoreBackground(dc);
        return;
    }
    HGDIOBJ oldFont = SelectObject(dc, getBoldDialogFont());
    // Measured with the bold font already selected; repaints of the same text reuse the stored
    // extent.
    if (textChanged) {
        SIZE extent {};
        GetTextExtentPoint32W(dc, text, text.GetLength(), &extent);
        textExtent_ = extent;
    }
    const int clientWidth = client.right - client.left;
    // In a client area 1920 wide, a text of 300 starts at 810; one of 2000 would start at -40 and
    // is moved to 2.
    const int left = std::max(kCaptionMargin, (clientWidth - textExtent_.cx - client.left) / 2);
    const int top = frame.bottom + kCaptionGap;
    if (textChanged) {
        // The order matters: the old caption is wiped first, while textRect_ still says where it
        // was. Saved before that, the new copy could contain the old caption and bring it back
        // later.
        restoreBackground(dc);
        textRect_ = RECT {left - kCaptionMargin, top - kCaptionMargin, left + textExtent_.cx + kCaptionMargin,
                          top + textExtent_.cy + kCaptionMargin};
        saveBackground(dc);
    }
    drawOutlinedText(dc, left, top, text, text.GetLength(), nullptr, kCaptionColor, kCaptionOutline, false, 0);
    SelectObject(dc, oldFont);
}

// Uses up the copy: whether or not it could be drawn, the bitmap is deleted and the rectangle
// cleared, so a second call does nothing.
void CWaitCursorWnd::restoreBackground(HDC dc)
{
    if (!savedBackground_.GetSafeHandle())
        return;
    const int width = textRect_.right - textRect_.left;
    const int height = textRect_.bottom - textRect_.top;
    if (width <= 0 || height <= 0) {
        DBGCHK("wait cursor: restoring an empty caption area");
    } else if (HDC memory = CreateCompatibleDC(dc)) {
        HGDIOBJ old = SelectObject(memory, savedBackground_.GetSafeHandle());
        BitBlt(dc, textRect_.left, textRect_.top, width, height, memory, 0, 0, SRCCOPY);
        // The bitmap must leave the memory context before it is deleted below, as GDI does not
        // delete a bitmap that is still selected.
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    savedBackground_.DeleteObject();
    textRect_ = RECT {};
}

// Must run before the new caption is drawn, since it copies what the window's device context shows
// at that place.
void CWaitCursorWnd::saveBackground(HDC dc)
{
    const int width = textRect_.right - textRect_.left;
    const int height = textRect_.bottom - textRect_.top;
    if (width <= 0 || height <= 0)
        return;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP copy = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
    if (copy) {
        HGDIOBJ old = SelectObject(memory, copy);
        BitBlt(memory, 0, 0, width, height, dc, textRect_.left, textRect_.top, SRCCOPY);
        SelectObject(memory, old);
        // From here savedBackground_ owns the bitmap. It is empty at this point, because
        // paintCaption calls restoreBackground first.
        savedBackground_.Attach(copy);
    } else {
        // The caption is still drawn in this case, but there is no copy with which to take it away
        // again.
        DBGCHK("wait cursor: no bitmap for the screen under the caption");
    }
    if (memory)
        DeleteDC(memory);
}
