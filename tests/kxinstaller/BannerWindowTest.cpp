// The welcome banners on the virtual screen: the order they are shown in on the virtual clock,
// where a picture lands in the window, what a tap opens, that every picture is released, and
// banner files a damaged or hostile project could bring.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jpeglib/JpegScans.h"
#include "kxinstaller/BannerTestSupport.h"
#include "kxinstlogic/LogCapture.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/system/VirtualClock.h"
#include "platform/ui/screen/ScreenCapture.h"
#include "platform/ui/window/InputApi.h"
#include "source/kx/installer/BannerPicture.h"
#include "source/kx/installer/CBannerWindow.h"

namespace bannertest {

constexpr UINT kInterval = 3000;
// The banner window's place on the screen (its parent fills the screen).
constexpr RECT kBannerRect {40, 60, 240, 160};
const POINT kCentre {140, 110};

COLORREF pixelAt(int x, int y)
{
    return platform::ui::screenPixel(kBannerRect.left + x, kBannerRect.top + y);
}

// Writes a file of the current device, creating its folder.
void putFile(const char16_t* devicePath, const std::string& bytes)
{
    std::filesystem::path host;
    ASSERT_TRUE(platform::mapDevicePath(devicePath, host));
    std::filesystem::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

// A screen with a host window and a banner window on it, on the virtual clock.
class BannerScreen {
public:
    BannerScreen() : host_(makeBannerHost())
    {
        platform::VirtualClock::enable(1000);
        banner = std::make_unique<CBannerWindow>();
        EXPECT_TRUE(banner->create(CWnd::FromHandle(host_), kBannerRect, 1200));
        uitest::pump();
    }
    ~BannerScreen()
    {
        banner.reset();
        DestroyWindow(host_);
        uitest::pump();
        platform::VirtualClock::disable();
    }
    BannerScreen(const BannerScreen&) = delete;
    BannerScreen& operator=(const BannerScreen&) = delete;

    // Adds the banners without links and starts them.
    void start(const std::vector<const char16_t*>& paths)
    {
        for (const char16_t* path : paths)
            banner->addBanner(path, u"");
        banner->startBanners(kInterval);
        uitest::pump();
    }

    // Lets the virtual clock run for `ms` and delivers what came due, paint included.
    static void wait(UINT ms)
    {
        platform::VirtualClock::advance(ms);
        uitest::pump();
    }

    std::unique_ptr<CBannerWindow> banner;

private:
    uitest::UiDevice device_;
    HWND host_;
};

std::string colourName(COLORREF c)
{
    struct Named {
        COLORREF colour;
        const char* name;
    } names[] = {{RGB(255, 0, 0), "red"},     {RGB(0, 0, 255), "blue"},   {RGB(0, 255, 0), "green"},
                 {RGB(255, 255, 0), "yellow"}, {kHostBackground, "none"}};
    for (const Named& n : names) {
        if (near(c, n.colour))
            return n.name;
    }
    return "other";
}

size_t linesWith(const LogCapture& log, const std::string& piece)
{
    size_t count = 0;
    for (const std::string& line : log.lines())
        count += line.find(piece) != std::string::npos;
    return count;
}

// The banners in turn: the first at the start, the next each interval, a missing or unreadable
// file an empty window for its interval; a single banner is loaded once and stays.
TEST(BannerWindow, ShowsItsBannersInTurnOnTheTimer)
{
    struct Case {
        const char* name;
        std::vector<const char16_t*> files;
        std::vector<std::string> shown;  // at the start, then after each interval
        size_t loads;                    // "loaded" lines
    } cases[] = {
            {"none", {}, {"none", "none", "none"}, 0},
            {"one bitmap, capital extension", {u"\\b\\red.BMP"}, {"red", "red", "red"}, 1},
            {"bitmap and JPEG", {u"\\b\\red.bmp", u"\\b\\blue.jpg"}, {"red", "blue", "red", "blue"}, 4},
            {"a missing file between",
             {u"\\b\\red.bmp", u"\\b\\gone.jpg", u"\\b\\green.Bmp"},
             {"red", "none", "green", "red"},
             3},
            {"a JPEG named .bmp is no bitmap", {u"\\b\\jpeg.bmp", u"\\b\\blue.jpeg"}, {"none", "blue", "none"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerScreen screen;
        putFile(u"\\b\\red.BMP", bmpFile(200, 100, solid(RGB(255, 0, 0))));
        putFile(u"\\b\\red.bmp", bmpFile(200, 100, solid(RGB(255, 0, 0))));
        putFile(u"\\b\\green.Bmp", bmpFile(200, 100, solid(RGB(0, 255, 0))));
        putFile(u"\\b\\blue.jpg", jpegFile(200, 100, solid(RGB(0, 0, 255))));
        putFile(u"\\b\\blue.jpeg", jpegFile(200, 100, solid(RGB(0, 0, 255))));
        putFile(u"\\b\\jpeg.bmp", jpegFile(200, 100, solid(RGB(255, 0, 0))));
        LogCapture log;
        screen.start(c.files);
        std::vector<std::string> shown {colourName(platform::ui::screenPixel(kCentre.x, kCentre.y))};
        for (size_t step = 1; step < c.shown.size(); ++step) {
            BannerScreen::wait(kInterval);
            shown.push_back(colourName(platform::ui::screenPixel(kCentre.x, kCentre.y)));
        }
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(linesWith(log, " loaded"), c.loads);
        EXPECT_EQ(screen.banner->isStopped(), c.files.empty());
    }
}

// A pause keeps the banner shown and the list; a stop empties the list; neither steps again.
TEST(BannerWindow, PauseAndStopEndTheSteps)
{
    BannerScreen screen;
    putFile(u"\\red.bmp", bmpFile(20, 20, solid(RGB(255, 0, 0))));
    putFile(u"\\blue.bmp", bmpFile(20, 20, solid(RGB(0, 0, 255))));
    screen.start({u"\\red.bmp", u"\\blue.bmp"});
    screen.banner->pauseBanners();
    BannerScreen::wait(2 * kInterval);
    EXPECT_EQ(colourName(platform::ui::screenPixel(kCentre.x, kCentre.y)), "red");
    EXPECT_EQ(screen.banner->getBannerCount(), 2u);

    screen.banner->startBanners(kInterval);
    uitest::pump();
    EXPECT_EQ(colourName(platform::ui::screenPixel(kCentre.x, kCentre.y)), "blue");
    screen.banner->stopBanners();
    BannerScreen::wait(2 * kInterval);
    EXPECT_EQ(screen.banner->getBannerCount(), 0u);
    EXPECT_EQ(colourName(platform::ui::screenPixel(kCentre.x, kCentre.y)), "blue");
    // Started again without banners: nothing happens.
    screen.banner->startBanners(kInterval);
    EXPECT_TRUE(screen.banner->isStopped());
}

// A picture smaller than the window is centred; a larger one is cut at the right and bottom, never
// scaled: the window shows the picture's top-left part pixel for pixel.
TEST(BannerWindow, CentresSmallPicturesAndCutsLargeOnes)
{
    struct Sample {
        int x;
        int y;
        const char* colour;
    };
    struct Case {
        const char* name;
        std::string bytes;
        const char16_t* path;
        std::vector<Sample> samples;  // in the window's client coordinates
    } cases[] = {
            {"small bitmap",
             bmpFile(100, 50, solid(RGB(255, 0, 0))),
             u"\\pic.bmp",
             {{45, 20, "none"}, {51, 26, "red"}, {148, 73, "red"}, {151, 76, "none"}, {5, 95, "none"}}},
            // Scaled to the window the picture's blue block would start at x 100, the green one at y 50.
            {"large bitmap",
             bmpFile(300, 150, quarters(150, 75)),
             u"\\pic.bmp",
             {{0, 0, "red"}, {149, 74, "red"}, {150, 10, "blue"}, {199, 0, "blue"}, {10, 75, "green"},
              {199, 99, "yellow"}, {160, 80, "yellow"}}},
            {"large JPEG",
             jpegFile(304, 160, quarters(152, 80)),
             u"\\pic.jpg",
             {{4, 4, "red"}, {140, 70, "red"}, {165, 10, "blue"}, {195, 4, "blue"}, {10, 92, "green"},
              {195, 95, "yellow"}, {165, 90, "yellow"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerScreen screen;
        putFile(c.path, c.bytes);
        screen.start({c.path});
        for (const Sample& s : c.samples)
            EXPECT_EQ(colourName(pixelAt(s.x, s.y)), s.colour) << s.x << "," << s.y;
    }
}

// A tap opens the link of the banner shown, through the shell; a banner without link, or a tap
// while no banner is shown (before the first step, after a stop), opens nothing.
TEST(BannerWindow, ATapOpensTheShownBannersLink)
{
    BannerScreen screen;
    putFile(u"\\a.bmp", bmpFile(20, 20, solid(RGB(255, 0, 0))));
    putFile(u"\\b.bmp", bmpFile(20, 20, solid(RGB(0, 0, 255))));
    putFile(u"\\guide.pdf", "guide");
    std::filesystem::path root;
    ASSERT_TRUE(platform::mapDevicePath(u"\\", root));
    const std::filesystem::path shellLog = root / ".device" / "shell.log";
    const auto opened = [&] { return TempDeviceRoot::readHost(shellLog); };
    const auto tap = [] {
        platform::ui::tap(kCentre);
        uitest::pump();
    };

    screen.banner->addBanner(u"\\a.bmp", u"\\guide.pdf");
    screen.banner->addBanner(u"\\b.bmp", u"");
    tap();
    EXPECT_EQ(opened(), "") << "before the first banner is shown";

    screen.banner->startBanners(kInterval);
    uitest::pump();
    tap();
    EXPECT_EQ(opened(), "Open\t\\guide.pdf\t\t\t5\n");

    BannerScreen::wait(kInterval);
    tap();
    EXPECT_EQ(opened(), "Open\t\\guide.pdf\t\t\t5\n") << "the second banner has no link";

    BannerScreen::wait(kInterval);
    screen.banner->stopBanners();
    tap();
    EXPECT_EQ(opened(), "Open\t\\guide.pdf\t\t\t5\n") << "after a stop";
}

// Each step releases the picture before; the window's end releases the last one. A JPEG's bitmap
// is its decoder's, a bitmap file's the window's.
TEST(BannerWindow, ReleasesEveryPicture)
{
    BannerScreen screen;
    putFile(u"\\a.bmp", bmpFile(20, 20, solid(RGB(255, 0, 0))));
    putFile(u"\\b.jpg", jpegFile(20, 20, solid(RGB(0, 0, 255))));
    screen.start({u"\\a.bmp", u"\\b.jpg"});
    std::vector<HBITMAP> shown {screen.banner->getImage()};
    for (int step = 0; step < 3; ++step) {
        BannerScreen::wait(kInterval);
        shown.push_back(screen.banner->getImage());
    }
    BITMAP info {};
    for (size_t i = 0; i + 1 < shown.size(); ++i) {
        ASSERT_NE(shown[i], nullptr);
        EXPECT_EQ(GetObjectW(shown[i], sizeof info, &info), 0) << "picture " << i << " stays";
    }
    ASSERT_NE(GetObjectW(shown.back(), sizeof info, &info), 0);
    screen.banner.reset();
    EXPECT_EQ(GetObjectW(shown.back(), sizeof info, &info), 0);
}

}  // namespace bannertest

namespace bannertest {

// Where the frame header (SOF0) of a baseline JPEG file starts.
size_t frameHeader(const std::string& jpeg)
{
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        if (static_cast<unsigned char>(jpeg[at + 1]) == 0xC0)
            return at;
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return 0;
}

// The JPEG with the height and width its frame header claims.
std::string jpegClaiming(std::string jpeg, int width, int height)
{
    const size_t at = frameHeader(jpeg) + 5;
    jpeg[at] = static_cast<char>(height >> 8);
    jpeg[at + 1] = static_cast<char>(height & 0xFF);
    jpeg[at + 2] = static_cast<char>(width >> 8);
    jpeg[at + 3] = static_cast<char>(width & 0xFF);
    return jpeg;
}

std::string bmpClaiming(std::string bmp, std::uint32_t width, std::uint32_t height)
{
    putLe(bmp, 18, width, 4);
    putLe(bmp, 22, height, 4);
    return bmp;
}

// Banner files a damaged or hostile project could bring: each is refused with its reason in the
// log, within a second a load, the window stays empty and its paint and later steps go on
// without harm.
TEST(BannerWindow, RefusesDamagedCutEmptyAndHugePictures)
{
    const PixelColor grain = [](int x, int y) { return RGB(x * 4, y * 4, (x * y * 7) & 0xFF); };
    const std::string bmp = bmpFile(40, 30, solid(RGB(255, 0, 0)));
    const std::string jpeg = jpegFile(64, 64, grain);
    std::string damagedJpeg = jpeg;
    for (size_t at = frameHeader(jpeg) + 200; at < damagedJpeg.size() - 40; at += 7)
        damagedJpeg[at] = static_cast<char>(damagedJpeg[at] ^ 0x5A);
    std::string oversizedFile = bmp;
    oversizedFile.resize(kMaxBannerFileBytes + 1, '\0');
    std::string oversizedJpeg = jpegFile(64, 64, solid(RGB(255, 0, 0)));
    oversizedJpeg.resize(kMaxBannerFileBytes + 1, '\0');  // after its end marker
    // 100,000 scans: each makes the decoder go over the picture again, for seconds in all.
    const std::string endlessScans = jpegWithScans(jpegFile(640, 480, grain, true), 100000);
    struct Case {
        const char* name;
        const char16_t* path;
        std::string bytes;
        const char* reason;  // null: the picture is shown
    } cases[] = {
            {"a sound bitmap", u"\\pic.bmp", bmp, nullptr},
            {"a sound JPEG", u"\\pic.jpg", jpegFile(64, 64, solid(RGB(255, 0, 0))), nullptr},
            {"an empty bitmap file", u"\\pic.bmp", "", "ends inside its headers"},
            {"a bitmap cut inside its headers", u"\\pic.bmp", bmp.substr(0, 40), "ends inside its headers"},
            {"no bitmap signature", u"\\pic.bmp", "XM" + bmp.substr(2), "is no bitmap"},
            {"a 0x0 bitmap", u"\\pic.bmp", bmpClaiming(bmp, 0, 0), "has no pixels"},
            {"a bitmap 0 pixels high", u"\\pic.bmp", bmpClaiming(bmp, 40, 0), "has no pixels"},
            {"a bitmap of negative width", u"\\pic.bmp", bmpClaiming(bmp, 0xFFFFFFD8u, 30), "has no pixels"},
            {"a bitmap claiming a huge size", u"\\pic.bmp", bmpClaiming(bmp, 100000, 100000), "more pixels"},
            {"a whole bitmap larger than a banner", u"\\pic.bmp", bmpFile(2100, 2000, solid(RGB(1, 2, 3))),
             "more pixels"},
            {"bitmap pixels cut short", u"\\pic.bmp", bmp.substr(0, bmp.size() / 2), "damaged or cut short"},
            {"a file larger than a banner file", u"\\pic.bmp", oversizedFile, "larger than a banner file"},
            {"an empty JPEG file", u"\\pic.jpg", "", "no readable JPEG"},
            {"no JPEG at all", u"\\pic.jpg", "<html>banner</html>", "no readable JPEG"},
            {"a JPEG cut short", u"\\pic.jpg", jpeg.substr(0, jpeg.size() / 2), "damaged or cut short"},
            {"a JPEG with damaged data", u"\\pic.jpg", damagedJpeg, "refused"},
            {"a 0x0 JPEG", u"\\pic.jpg", jpegClaiming(jpeg, 0, 0), "no readable JPEG"},
            {"a JPEG claiming a huge size", u"\\pic.jpg", jpegClaiming(jpeg, 30000, 30000), "more pixels"},
            {"a JPEG file larger than a banner file", u"\\pic.jpg", oversizedJpeg, "a picture may have"},
            {"a progressive JPEG of endless scans", u"\\pic.jpg", endlessScans, "more than 100 scans"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BannerScreen screen;
        putFile(c.path, c.bytes);
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        screen.start({c.path, c.path});
        BannerScreen::wait(kInterval);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0);
        if (!c.reason) {
            EXPECT_NE(screen.banner->getImage(), nullptr);
            EXPECT_EQ(colourName(pixelAt(100, 50)), "red");
            continue;
        }
        EXPECT_EQ(screen.banner->getImage(), nullptr);
        EXPECT_EQ(colourName(pixelAt(100, 50)), "none");
        EXPECT_EQ(linesWith(log, "refused"), 2u);
        EXPECT_EQ(linesWith(log, c.reason), 2u);
        EXPECT_EQ(linesWith(log, "not found!"), 2u);
    }
}

}  // namespace bannertest
