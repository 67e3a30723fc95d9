// The welcome banners: a child window that shows one picture (a bitmap or JPEG file of the
// device) at a time and steps to the next one every interval; a tap on a banner with a link opens
// the link through the shell. User-interface thread only.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/mfc/MessageMap.h"
#include "source/kx/installer/BannerPicture.h"

// The slide show's timer.
constexpr UINT_PTR kBannerTimerId = 800;

class CBannerWindow : public CWnd {
    DECLARE_DYNAMIC(CBannerWindow)
public:
    CBannerWindow();
    ~CBannerWindow() override;

    // Makes the window: a visible child of `parent` over `rect` (the parent's client coordinates).
    bool create(CWnd* parent, const RECT& rect, UINT id);

    // Appends a banner; the next step shows the first banner.
    void addBanner(const CString& imagePath, const CString& link);
    // Starts the timer with the interval and shows the next banner at once; nothing without
    // banners.
    void startBanners(UINT intervalMs);
    // Stops stepping and forgets every banner.
    void stopBanners();
    // Stops stepping; the banners stay.
    void pauseBanners();
    // Loads the next banner's picture (none when it cannot be read) and repaints.
    void showNextBanner();

    size_t getBannerCount() const { return banners_.size(); }
    // The index of the banner shown; the number of banners before the first step.
    size_t getCurrent() const { return current_; }
    // The banner of that index.
    const CString& getImagePath(size_t index) const { return banners_.at(index).imagePath; }
    bool isStopped() const { return stopped_; }
    // The picture shown, or null.
    HBITMAP getImage() const;

protected:
    void OnPaint();
    void OnTimer(UINT_PTR id);
    BOOL OnEraseBkgnd(CDC* dc);
    void OnLButtonDown(UINT flags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    struct Banner {
        CString imagePath;
        CString link;
    };

    BannerPicture picture_;
    std::vector<Banner> banners_;
    size_t current_ = 0;
    bool stopped_ = true;
};
