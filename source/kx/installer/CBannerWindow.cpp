#include "source/kx/installer/CBannerWindow.h"

IMPLEMENT_DYNAMIC(CBannerWindow, CWnd)

BEGIN_MESSAGE_MAP(CBannerWindow, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CBannerWindow::CBannerWindow() = default;
CBannerWindow::~CBannerWindow() = default;

void CBannerWindow::addBanner(const CString& imagePath, const CString& link)
{
    banners_.push_back({imagePath, link});
    current_ = banners_.size();
}

void CBannerWindow::startBanners(UINT) { }
void CBannerWindow::stopBanners() { stopped_ = true; banners_.clear(); }
void CBannerWindow::pauseBanners() { stopped_ = true; }
void CBannerWindow::showNextBanner() { }
HBITMAP CBannerWindow::getImage() const { return nullptr; }
void CBannerWindow::OnPaint() { Default(); }
void CBannerWindow::OnTimer(UINT_PTR) { Default(); }
BOOL CBannerWindow::OnEraseBkgnd(CDC*) { return TRUE; }
void CBannerWindow::OnLButtonDown(UINT, CPoint) { Default(); }
