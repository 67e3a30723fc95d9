// CJpegInterface against djpeg: the same rows byte for byte at every scale, crops cut from the
// same output, and the pictures and files it must refuse without keeping anything.
#include <jpeglib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jpeglib/JpegScans.h"
#include "jpeglib/JpegTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

struct PictureCase {
    const char* name;
    int width;
    int height;
    std::vector<std::string> options;
};

const std::vector<PictureCase> kPictures = {
        {"baseline", 61, 47, {"-quality", "85"}},
        {"progressive", 61, 47, {"-progressive"}},
        {"s444", 40, 33, {"-sample", "1x1"}},
        {"s422", 40, 33, {"-sample", "2x1"}},
        {"s420", 40, 33, {"-sample", "2x2"}},
        {"restarts", 64, 40, {"-restart", "1B"}},
        {"one", 1, 1, {}},
        {"three", 3, 5, {}},
        {"odd", 17, 9, {"-progressive", "-sample", "2x2"}},
};

TEST(JpegInterface, DecodesEveryScaleLikeDjpeg)
{
    JpegDevice device;
    for (const PictureCase& picture : kPictures) {
        const std::u16string path = device.make(picture.name, picture.width, picture.height, picture.options);
        for (int scale = 1; scale <= 8; ++scale) {
            SCOPED_TRACE(std::string(picture.name) + " at 1/" + std::to_string(scale));
            const RowPicture expected = device.reference(picture.name, scale);
            CJpegInterface jpeg;
            ASSERT_TRUE(jpeg.open(path.c_str()));
            EXPECT_EQ(jpeg.getImageWidth(), picture.width);
            EXPECT_EQ(jpeg.getImageHeight(), picture.height);
            ASSERT_TRUE(jpeg.loadImage(scale, nullptr));
            EXPECT_EQ(jpeg.getScale(), scale);
            EXPECT_TRUE(samePixels(loaded(jpeg), expected));
        }
    }
}

// Crops are cut from djpeg's output of the same scale; an edge at 0, at the edge or beyond it
// stands for the picture's own edge.
TEST(JpegInterface, CropsAreCutFromTheScaledPicture)
{
    JpegDevice device;
    const std::u16string path = device.make("odd", 17, 9, {"-sample", "2x1"});
    struct CropCase {
        int scale;
        RECT crop;
        RECT expected;  // in the scaled picture
    } cases[] = {
            {1, {0, 0, 0, 0}, {0, 0, 17, 9}},
            {1, {0, 0, 17, 9}, {0, 0, 17, 9}},      // right = W, bottom = H: the full picture
            {1, {3, 2, 40, -1}, {3, 2, 17, 9}},     // edges beyond the picture
            {1, {-5, -5, 16, 8}, {0, 0, 16, 8}},    // edges before it
            {1, {16, 8, 0, 0}, {16, 8, 17, 9}},     // the last pixel
            {1, {5, 3, 6, 4}, {5, 3, 6, 4}},        // one pixel inside
            {2, {1, 1, 8, 4}, {1, 1, 8, 4}},        // 9 x 5 at half size
            {3, {2, 0, 5, 0}, {2, 0, 5, 4}},     // 3/8 of 9 rows, rounded up
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE("crop " + std::to_string(c.crop.left) + "," + std::to_string(c.crop.top) + "," +
                     std::to_string(c.crop.right) + "," + std::to_string(c.crop.bottom) + " at 1/" +
                     std::to_string(c.scale));
        const RowPicture whole = device.reference("odd", c.scale);
        CJpegInterface jpeg;
        ASSERT_TRUE(jpeg.open(path.c_str()));
        ASSERT_TRUE(jpeg.loadImage(c.scale, &c.crop));
        EXPECT_TRUE(samePixels(loaded(jpeg), whole.cut(c.expected.left, c.expected.top, c.expected.right, c.expected.bottom)));
    }
}

// A crop with nothing left once its edges are placed, or a denominator below 1, is no picture of
// another size: the first fails and leaves nothing, the second decodes at full size.
TEST(JpegInterface, EmptyCropsFailAndSmallDenominatorsMeanFullSize)
{
    JpegDevice device;
    const std::u16string path = device.make("odd", 17, 9, {});
    const RECT emptyCrops[] = {{5, 0, 3, 0}, {0, 6, 0, 2}, {7, 0, 7, 0}, {0, 4, 0, 4}, {16, 0, 10, 9}};
    for (const RECT& crop : emptyCrops) {
        SCOPED_TRACE(std::to_string(crop.left) + "," + std::to_string(crop.top) + "," + std::to_string(crop.right) +
                     "," + std::to_string(crop.bottom));
        CJpegInterface jpeg;
        ASSERT_TRUE(jpeg.open(path.c_str()));
        EXPECT_FALSE(jpeg.loadImage(1, &crop));
        EXPECT_EQ(jpeg.getBitmap(), nullptr);
        EXPECT_EQ(jpeg.getPixels(), nullptr);
    }
    const RowPicture full = device.reference("odd", 1);
    for (int scale : {0, -1, -1000}) {
        SCOPED_TRACE("1/" + std::to_string(scale));
        CJpegInterface jpeg;
        ASSERT_TRUE(jpeg.open(path.c_str()));
        ASSERT_TRUE(jpeg.loadImage(scale, nullptr));
        EXPECT_EQ(jpeg.getScale(), 1);
        EXPECT_TRUE(samePixels(loaded(jpeg), full));
    }
}

TEST(JpegInterface, BitmapRowsArePaddedToFourBytes)
{
    JpegDevice device;
    const std::u16string path = device.make("three", 3, 5, {});
    CJpegInterface jpeg;
    ASSERT_TRUE(jpeg.open(path.c_str()));
    ASSERT_TRUE(jpeg.loadImage(1, nullptr));
    BITMAP bm {};
    ASSERT_EQ(GetObjectW(jpeg.getBitmap(), sizeof bm, &bm), static_cast<int>(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 5);
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(bm.bmWidthBytes, 12);  // 9 bytes of pixels
}

// One open serves one load; a new open or close drops the bitmap of the load before.
TEST(JpegInterface, OneOpenServesOneLoad)
{
    JpegDevice device;
    const std::u16string path = device.make("three", 3, 5, {});
    CJpegInterface jpeg;
    EXPECT_FALSE(jpeg.loadImage(1, nullptr));  // nothing open
    ASSERT_TRUE(jpeg.open(path.c_str()));
    ASSERT_TRUE(jpeg.loadImage(1, nullptr));
    const size_t descriptors = openFileDescriptors();
    EXPECT_FALSE(jpeg.loadImage(1, nullptr));
    EXPECT_EQ(openFileDescriptors(), descriptors);
    ASSERT_TRUE(jpeg.open(path.c_str()));
    EXPECT_EQ(jpeg.getBitmap(), nullptr);
    EXPECT_EQ(jpeg.getImageWidth(), 3);
    ASSERT_TRUE(jpeg.loadImage(2, nullptr));
    EXPECT_EQ(jpeg.getLoadedWidth(), 2);
    jpeg.close();
    EXPECT_EQ(jpeg.getBitmap(), nullptr);
    EXPECT_EQ(jpeg.getScale(), 1);
    EXPECT_EQ(jpeg.getLoadedWidth(), 0);
}

// A truncated file decodes as djpeg decodes it: what is there, the rest filled by the decoder.
TEST(JpegInterface, TruncatedFilesDecodeAsDjpegDoes)
{
    JpegDevice device;
    for (const char* name : {"baseline", "progressive"}) {
        device.make(name, 61, 47, {std::string("-") + name});
        const std::string whole = device.read(std::string("pics/") + name + ".jpg");
        for (size_t keep : {whole.size() / 3, whole.size() * 2 / 3, whole.size() - 2}) {
            SCOPED_TRACE(std::string(name) + " cut to " + std::to_string(keep));
            const std::string cutName = std::string(name) + "-cut";
            device.write("pics/" + cutName + ".jpg", whole.substr(0, keep));
            const RowPicture expected = device.reference(cutName, 1);
            CJpegInterface jpeg;
            const bool loads = jpeg.open(JpegDevice::devicePath(cutName).c_str()) && jpeg.loadImage(1, nullptr);
            ASSERT_EQ(loads, expected.width > 0);
            EXPECT_TRUE(samePixels(loaded(jpeg), expected));
        }
    }
}

// A JPEG file compressed by libjpeg from `samples` (rows top-down, `components` bytes a pixel),
// its settings changed by `settings` after the defaults.
std::string compressed(int width, int height, int components, J_COLOR_SPACE space, const std::string& samples,
                       const std::function<void(jpeg_compress_struct&)>& settings)
{
    jpeg_compress_struct info {};
    jpeg_error_mgr errors {};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    settings(info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto row = reinterpret_cast<JSAMPROW>(const_cast<char*>(samples.data())) +
                   static_cast<size_t>(info.next_scanline) * width * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::string bytes(reinterpret_cast<const char*>(out), size);
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

// A picture with one or four colour components: the decoder delivers no DIB rows for it.
std::string cmykJpeg()
{
    return compressed(8, 8, 4, JCS_CMYK, std::string(8 * 8 * 4, '\x40'), [](jpeg_compress_struct&) {});
}

// JpegDevice's picture of gradients and grain, progressive: libjpeg's own progression of ten
// scans when `script` is empty, else the scans it names.
std::string progressiveJpeg(int width, int height, const std::vector<jpeg_scan_info>& script)
{
    const std::string ppm = JpegDevice::ppm(width, height);
    const std::string samples = ppm.substr(ppm.size() - static_cast<size_t>(width) * height * 3);
    return compressed(width, height, 3, JCS_RGB, samples, [&script](jpeg_compress_struct& info) {
        jpeg_simple_progression(&info);
        if (!script.empty()) {
            info.scan_info = script.data();
            info.num_scans = static_cast<int>(script.size());
        }
    });
}

// A valid progression that sends each coefficient of the brightness in a scan of its own: 66
// scans, far more than encoders write, fewer than the decoder takes.
std::vector<jpeg_scan_info> scanPerCoefficient()
{
    std::vector<jpeg_scan_info> script {{3, {0, 1, 2}, 0, 0, 0, 0}};
    for (int k = 1; k < 64; ++k)
        script.push_back({1, {0}, k, k, 0, 0});
    script.push_back({1, {1}, 1, 63, 0, 0});
    script.push_back({1, {2}, 1, 63, 0, 0});
    return script;
}

// Where the frame header (SOF0 or SOF2) of a JPEG file starts.
size_t frameHeader(const std::string& jpeg)
{
    for (size_t at = 2; at + 4 <= jpeg.size();) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        if (marker == 0xC0 || marker == 0xC2)
            return at;
        at += 2 + (static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]));
    }
    ADD_FAILURE() << "no frame header";
    return 0;
}

std::string withBytes(std::string jpeg, size_t at, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        jpeg[at++] = static_cast<char>(b);
    return jpeg;
}

const char kPngStart[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x02\0\0\0";

// Files that are no picture we can show: open or load fails, and the object keeps no file, no
// bitmap and no decoder state (a sanitizer build also sees no leak).
TEST(JpegInterface, RefusesWhatItCannotShowAndKeepsNothing)
{
    JpegDevice device;
    device.make("grey", 16, 16, {"-grayscale"});
    const std::string baseline = [&] {
        device.make("base", 16, 16, {});
        return device.read("pics/base.jpg");
    }();
    const std::string progressive = [&] {
        device.make("prog", 16, 16, {"-progressive"});
        return device.read("pics/prog.jpg");
    }();
    const size_t sof = frameHeader(baseline);
    const size_t progressiveSof = frameHeader(progressive);
    struct BadCase {
        const char* name;
        std::string bytes;
        bool opens;  // the header reads; the load fails
    } cases[] = {
            {"grey", device.read("pics/grey.jpg"), true},
            {"cmyk", cmykJpeg(), true},
            {"empty", "", false},
            {"png", std::string(kPngStart, sizeof kPngStart - 1), false},
            {"no width", withBytes(baseline, sof + 7, {0, 0}), false},
            {"12-bit samples", withBytes(baseline, sof + 4, {12}), false},
            {"no components", withBytes(baseline, sof + 9, {0}), false},
            {"frame header cut", baseline.substr(0, sof + 6), false},
            {"65500 x 65500", withBytes(baseline, sof + 5, {0xFF, 0xDC, 0xFF, 0xDC}), true},
            {"65500 x 65500 progressive", withBytes(progressive, progressiveSof + 5, {0xFF, 0xDC, 0xFF, 0xDC}), true},
    };
    LogPrintfA("bad pictures follow");  // the log's own file is open before descriptors are counted
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        device.write("pics/bad.jpg", c.bytes);
        const size_t descriptors = openFileDescriptors();
        CJpegInterface jpeg;
        EXPECT_EQ(jpeg.open(u"\\pics\\bad.jpg"), c.opens);
        if (c.opens) {
            EXPECT_FALSE(jpeg.loadImage(1, nullptr));
        }
        EXPECT_EQ(openFileDescriptors(), descriptors);
        EXPECT_EQ(jpeg.getBitmap(), nullptr);
        EXPECT_EQ(jpeg.getPixels(), nullptr);
        EXPECT_FALSE(jpeg.loadImage(1, nullptr));
    }
    CJpegInterface jpeg;
    EXPECT_FALSE(jpeg.open(u"\\pics\\missing.jpg"));
    EXPECT_FALSE(jpeg.open(u"\\pics"));
}

// The memory checks take the whole need: a need above 32 bits asks for all of them.
TEST(JpegInterface, MemoryCheckGetsTheWholeNeed)
{
    JpegDevice device;
    device.make("base", 16, 16, {});
    const std::string baseline = device.read("pics/base.jpg");
    device.write("pics/huge.jpg", withBytes(baseline, frameHeader(baseline) + 5, {0xFF, 0xDC, 0xFF, 0xDC}));
    CJpegInterface jpeg;
    ASSERT_TRUE(jpeg.open(u"\\pics\\huge.jpg"));
    EXPECT_FALSE(jpeg.loadImage(1, nullptr));
    const std::string log = device.logText();
    EXPECT_NE(log.find("needed: 4294967295"), std::string::npos) << log;
    EXPECT_NE(log.find("CJpegInterface::loadImage pre CreateDIBSection failed"), std::string::npos);
    EXPECT_NE(log.find("CreateDIBSection failed to create bitmap 65500 x 65500"), std::string::npos);
}

// The decoder's own buffers count against the device's memory: a progressive picture needs its
// whole coefficients at once, and a device without room for them refuses it even for a
// one-pixel crop.
TEST(JpegInterface, DecoderMemoryIsTheDevicesMemory)
{
    JpegDevice device;
    const std::u16string path = device.make("large", 1200, 1200, {"-progressive", "-sample", "1x1"});
    const RECT onePixel {600, 600, 601, 601};
    for (const auto& [memory, loads] : {std::pair {"4194304", false}, std::pair {"67108864", true}}) {
        SCOPED_TRACE(memory);
        device.profile(std::string("[Memory]\nAvailPhys=") + memory + "\n");
        CJpegInterface jpeg;
        ASSERT_TRUE(jpeg.open(path.c_str()));
        EXPECT_EQ(jpeg.loadImage(1, &onePixel), loads);
    }
    EXPECT_NE(device.logText().find("CJpegInterface: "), std::string::npos);  // the decoder's reason
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every scan is one more pass over the picture: a progressive picture of up to the scans a real
// one could have decodes as djpeg decodes it, one with more is refused at the first scan too many,
// within a second however many it names (unbounded, 100,000 scans of this picture take seconds).
TEST(JpegInterface, PicturesOfTooManyScansAreRefusedInTime)
{
    JpegDevice device;
    device.profile("[Memory]\nAvailPhys=67108864\n");
    const std::string simple = progressiveJpeg(512, 512, {});
    ASSERT_EQ(jpegScanHeaders(simple).size(), 10u);
    const size_t bound = kMaxJpegScans;
    struct ScanCase {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
            {"libjpeg's progression", simple, true},
            {"a scan per coefficient", progressiveJpeg(512, 512, scanPerCoefficient()), true},
            {"repeated up to the bound", jpegWithScans(simple, bound), true},
            {"one scan past the bound", jpegWithScans(simple, bound + 1), false},
            {"100,000 scans", jpegWithScans(simple, 100000), false},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        device.write("pics/scans.jpg", c.bytes);
        LogPrintfA("scans follow");  // the log's own file is open before descriptors are counted
        const size_t descriptors = openFileDescriptors();
        const std::string logBefore = device.logText();
        const auto start = std::chrono::steady_clock::now();
        CJpegInterface jpeg;
        ASSERT_TRUE(jpeg.open(u"\\pics\\scans.jpg"));
        EXPECT_EQ(jpeg.loadImage(1, nullptr), c.loads);
        EXPECT_LT(secondsSince(start), 1.0);
        EXPECT_EQ(openFileDescriptors(), descriptors);
        const std::string log = device.logText().substr(logBefore.size());
        const std::string reason = "the picture has more than " + std::to_string(kMaxJpegScans) + " scans";
        EXPECT_EQ(log.find(reason) != std::string::npos, !c.loads) << log;
        if (c.loads)
            EXPECT_TRUE(samePixels(loaded(jpeg), device.reference("scans", 1)));
        else
            EXPECT_EQ(jpeg.getBitmap(), nullptr);
    }
}

// The caller's bound on the file's size holds before anything of the file is read: a picture
// whose data runs on through a sparse gigabyte is refused at once, and one of exactly the size
// allowed loads.
TEST(JpegInterface, FilesLargerThanAllowedAreRefusedUnread)
{
    JpegDevice device;
    const std::u16string path = device.make("base", 16, 16, {});
    const std::string whole = device.read("pics/base.jpg");
    const auto size = static_cast<long long>(whole.size());
    device.write("pics/endless.jpg", whole.substr(0, whole.size() - 2));  // no end marker
    std::filesystem::resize_file(device.host("pics/endless.jpg"), 1LL << 30);
    struct SizeCase {
        const char* name;
        std::u16string path;
        long long allowed;
        bool opens;
    } cases[] = {
            {"one byte over", path, size - 1, false},
            {"exactly the size", path, size, true},
            {"a sparse gigabyte", u"\\pics\\endless.jpg", 20LL << 20, false},
    };
    LogPrintfA("sizes follow");
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t descriptors = openFileDescriptors();
        const auto start = std::chrono::steady_clock::now();
        CJpegInterface jpeg;
        EXPECT_EQ(jpeg.open(c.path.c_str(), c.allowed) && jpeg.loadImage(1, nullptr), c.opens);
        EXPECT_LT(secondsSince(start), 1.0);
        EXPECT_EQ(openFileDescriptors(), descriptors);
    }
    EXPECT_NE(device.logText().find("the file has 1073741824 bytes, more than the 20971520 a picture may have"),
              std::string::npos);
}

}  // namespace
