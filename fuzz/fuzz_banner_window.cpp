// Feeds arbitrary bytes to the banner window as its banner file: the first byte picks a bitmap
// file or a JPEG file, the rest is the file. The window steps to the banner and paints it; a
// picture it keeps must be a bitmap that fits the limits, and a step away must release it.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "fuzz/FuzzDeviceRoot.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/window/MessageApi.h"
#include "platform/ui/window/WindowApi.h"
#include "source/kx/installer/BannerPicture.h"
#include "source/kx/installer/CBannerWindow.h"

namespace {

const std::filesystem::path& deviceRoot()
{
    static const std::filesystem::path root = makeFuzzDeviceRootWithLog("kx-fuzz-banner");
    return root;
}

// A top-level window with the banner window on it, made once.
CBannerWindow& bannerWindow()
{
    static CWnd host;
    static std::unique_ptr<CBannerWindow> banner = [] {
        WNDCLASSW wc {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"KxFuzzBannerHost";
        RegisterClassW(&wc);
        if (!host.CreateEx(0, u"KxFuzzBannerHost", u"Host", WS_POPUP | WS_VISIBLE, RECT {0, 0, 320, 240}, nullptr, 0))
            std::abort();
        auto made = std::make_unique<CBannerWindow>();
        if (!made->create(&host, RECT {10, 10, 210, 110}, 1))
            std::abort();
        return made;
    }();
    return *banner;
}

void pump()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool bitmap = (data[0] & 1) != 0;
    const char* name = bitmap ? "banner.bmp" : "banner.jpg";
    std::ofstream(deviceRoot() / name, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));

    CBannerWindow& banner = bannerWindow();
    banner.stopBanners();
    banner.addBanner(bitmap ? u"\\banner.bmp" : u"\\banner.jpg", u"");
    banner.startBanners(1000);
    pump();
    banner.UpdateWindow();
    HBITMAP image = banner.getImage();
    if (image) {
        BITMAP bm {};
        if (GetObjectW(image, sizeof bm, &bm) != static_cast<int>(sizeof bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0 ||
            static_cast<long long>(bm.bmWidth) * bm.bmHeight > kMaxBannerPixels)
            std::abort();
    }
    // The next step, with the list emptied, shows nothing and releases the picture.
    banner.stopBanners();
    banner.showNextBanner();
    pump();
    BITMAP gone {};
    if (banner.getImage() || (image && GetObjectW(image, sizeof gone, &gone) != 0))
        std::abort();
    return 0;
}
