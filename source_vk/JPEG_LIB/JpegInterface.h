// Loads a JPEG file of the device into a 24-bit DIB section, optionally scaled down by the
// decoder and cropped to a rectangle of the scaled picture.
//
// open() reads the picture's header; loadImage() then decodes it once and closes the file. Any
// failure leaves the object closed: no file, no decoder state, no bitmap. The decoder's messages
// go to the log, its memory is bounded by the device's available memory and its work by the
// number of scans a picture may have.
#pragma once

#include <climits>
#include <cstdio>
#include <memory>
#include <type_traits>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

struct jpeg_error_mgr;
struct jpeg_decompress_struct;
struct jpeg_common_struct;
struct jpeg_progress_mgr;

// The most scans a picture may have. A progressive picture has about ten; each scan makes the
// decoder go over the whole picture again, so thousands of them keep it busy for minutes.
constexpr int kMaxJpegScans = 100;

class CJpegInterface {
public:
    CJpegInterface();
    ~CJpegInterface();
    CJpegInterface(const CJpegInterface&) = delete;
    CJpegInterface& operator=(const CJpegInterface&) = delete;

    // Closes what was open, then opens the device file and reads its header. A file of more than
    // maxFileBytes is refused before anything of it is read. On success the image width and
    // height hold the picture's size.
    bool open(LPCWSTR path, long long maxFileBytes = LLONG_MAX);
    // Decodes the opened picture at 1 / scaleDenominator (below 1 counts as 1) and keeps the part
    // `crop` names (null: all of it). An edge outside the scaled picture, or at 0, stands for the
    // picture's own edge; a crop left with no width or height fails. One open serves one load.
    bool loadImage(int scaleDenominator, const RECT* crop);
    // Ends decoding, closes the file and deletes the bitmap.
    void close();

    // The bitmap of the last successful load (owned by this object), or null.
    HBITMAP getBitmap() const { return bitmap_.get(); }
    // The bitmap's pixel rows: bottom row first, blue, green, red, rows padded to 4 bytes.
    const BYTE* getPixels() const { return pixels_; }
    int getImageWidth() const { return imageWidth_; }
    int getImageHeight() const { return imageHeight_; }
    int getLoadedWidth() const { return loadedWidth_; }
    int getLoadedHeight() const { return loadedHeight_; }
    int getScale() const { return scale_; }
    // The decoder's warnings since the last open (a picture cut short or with damaged data still
    // decodes, its missing part filled in, with a warning).
    int getWarningCount() const;

private:
    struct FileCloser {
        void operator()(FILE* file) const;
    };
    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const;
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

    static void failDecoding(jpeg_common_struct* decoder);
    [[noreturn]] static void abandonDecoding(jpeg_common_struct* decoder);
    static void checkScanCount(jpeg_common_struct* decoder);
    static void logDecoderMessage(jpeg_common_struct* decoder);
    void startDecoder();
    void destroyDecompression();
    bool decode(int scaleDenominator, const RECT* crop);

    std::unique_ptr<jpeg_error_mgr> errors_;
    std::unique_ptr<jpeg_decompress_struct> decompressor_;
    std::unique_ptr<jpeg_progress_mgr> progress_;
    Bitmap bitmap_;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    int loadedWidth_ = 0;
    int loadedHeight_ = 0;
    int scale_ = 1;
    std::unique_ptr<FILE, FileCloser> file_;
    BYTE* pixels_ = nullptr;  // inside bitmap_
    bool decompressionCreated_ = false;
};
