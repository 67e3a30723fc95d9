/*
 * Keeps a list of pictures with optional links and paints the current one into a child window.
 * Banners are added first; startBanners then shows one at once and sets a timer, whose ticks reach
 * showNextBanner through OnTimer. That step moves current_, loads the picture and invalidates the
 * window, so that OnPaint draws it. Painting and taps work from the state the last step left:
 * picture_ for the drawing, current_ for the link.
 */
#include "source/kx/installer/CBannerWindow.h"

#include <algorithm>

#include "platform/os/process/ShellApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "zellibs/zelutils/log/Log.h"

IMPLEMENT_DYNAMIC(CBannerWindow, CWnd)

BEGIN_MESSAGE_MAP(CBannerWindow, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

namespace {

constexpr WCHAR kBannerClass[] = u"KxBannerWindow";

// How far a JPEG banner is decoded beyond the window's edges.
constexpr int kDecodeMargin = 5;

}  // namespace

CBannerWindow::CBannerWindow() = default;

CBannerWindow::~CBannerWindow()
{
    // The window goes while the pictures it paints are still there.
    if (m_hWnd)
        DestroyWindow();
}

bool CBannerWindow::create(CWnd* parent, const RECT& rect, UINT id)
{
    // No background brush: the window's paint covers it.
    WNDCLASSW existing {};
    if (!GetClassInfoW(nullptr, kBannerClass, &existing)) {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = kBannerClass;
        // Registration that loses to an earlier one of the same name still leaves a usable class,
        // so that error is passed over.
        if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            LogPrintf(u"Banner window class cannot be registered (error %u)", GetLastError());
            return false;
        }
    }
    return CreateEx(0, kBannerClass, u"", WS_CHILD | WS_VISIBLE, rect, parent, id) != FALSE;
}

HBITMAP CBannerWindow::getImage() const
{
    return picture_.get();
}

void CBannerWindow::addBanner(const CString& imagePath, const CString& link)
{
    banners_.push_back({imagePath, link});
    // One past the last index makes the next step wrap to 0: with three banners current_ is 3, the
    // step raises it to 4, and 4 >= 3 gives 0.
    current_ = banners_.size();
}

void CBannerWindow::startBanners(UINT intervalMs)
{
    if (banners_.empty())
        return;
    SetTimer(kBannerTimerId, intervalMs);
    stopped_ = false;
    showNextBanner();
}

void CBannerWindow::stopBanners()
{
    // The timer keeps ticking, but OnTimer ignores it while this is set. The picture on screen
    // stays until the next step.
    stopped_ = true;
    banners_.clear();
}

void CBannerWindow::pauseBanners()
{
    stopped_ = true;
}

void CBannerWindow::showNextBanner()
{
    // Done before the list is looked at, so a step with an empty list leaves no old picture
    // behind.
    picture_.release();
    // The index may lie past the end when the list was emptied or shortened meanwhile.
    ++current_;
    if (current_ >= banners_.size())
        current_ = 0;
    if (!banners_.empty()) {
        const CString& path = banners_[current_].imagePath;
        RECT area {};
        GetClientRect(&area);
        InflateRect(&area, kDecodeMargin, kDecodeMargin);
        if (picture_.load(path, area))
            LogPrintf(u"File %s loaded", path.GetString());
        else
            LogPrintf(u"File %s not found!", path.GetString());
    }
    Invalidate(TRUE);
    if (CWnd* parent = GetParent())
        parent->Invalidate(TRUE);
}

void CBannerWindow::OnTimer(UINT_PTR id)
{
    // A single banner already loaded is not read again at each tick; one that failed to load is
    // retried.
    if (id == kBannerTimerId && !stopped_ && (!picture_.get() || banners_.size() >= 2))
        showNextBanner();
    Default();
}

BOOL CBannerWindow::OnEraseBkgnd(CDC*)
{
    // The paint covers the window.
    return TRUE;
}

void CBannerWindow::OnPaint()
{
    // Built before the early returns: it validates the update region, without which WM_PAINT would
    // keep coming.
    CPaintDC dc(this);
    HBITMAP image = picture_.get();
    if (!image)
        return;
    BITMAP size {};
    if (!GetObjectW(image, sizeof size, &size))
        return;
    RECT client {};
    GetClientRect(&client);
    const int clientWidth = client.right - client.left;
    const int clientHeight = client.bottom - client.top;
    // A smaller picture is centred; a larger one is cut at the right and bottom.
    const int left = size.bmWidth < clientWidth ? client.left + clientWidth / 2 - size.bmWidth / 2 : client.left;
    // A height of 51 in a client area of 100 gives 50 - 25 = 25.
    const int top = size.bmHeight < clientHeight ? client.top + clientHeight / 2 - size.bmHeight / 2 : client.top;
    CDC memory;
    if (!memory.CreateCompatibleDC(&dc))
        return;
    HGDIOBJ previous = memory.SelectObject(image);
    dc.BitBlt(left, top, std::min<int>(size.bmWidth, clientWidth), std::min<int>(size.bmHeight, clientHeight),
              &memory, 0, 0, SRCCOPY);
    // A bitmap still selected into a device context cannot be deleted, and picture_ deletes or
    // replaces it later.
    memory.SelectObject(previous);
}

void CBannerWindow::OnLButtonDown(UINT, CPoint)
{
    // The index equals the count before the first step and lies outside the list after
    // stopBanners, so a tap then opens nothing.
    if (current_ < banners_.size() && !banners_[current_].link.IsEmpty()) {
        const CString& link = banners_[current_].link;
        HWND owner = ::GetWindow(m_hWnd, GW_OWNER);
        SHELLEXECUTEINFOW request {};
        request.cbSize = sizeof request;
        request.hwnd = owner ? owner : ::GetParent(m_hWnd);
        request.lpVerb = u"Open";
        request.lpFile = link;
        request.nShow = SW_SHOW;
        if (!ShellExecuteExW(&request))
            LogPrintf(u"Banner link %s cannot be opened (error %u)", link.GetString(), GetLastError());
    }
    Default();
}
