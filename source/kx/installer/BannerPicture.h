// The picture of one banner, read from a device file: a bitmap file when its extension is ".bmp"
// (any case), else a JPEG file decoded for the banner's area. Banner files are outside input:
// damaged, cut short, empty or oversized pictures are refused with the reason logged.
#pragma once

#include <memory>
#include <type_traits>

#include "platform/base/CString.h"
#include "platform/ui/UiTypes.h"

class CJpegInterface;

// The largest banner picture taken, in pixels (a few times a device screen).
constexpr long long kMaxBannerPixels = 1LL << 22;
// The largest banner file read, a bitmap or a JPEG: its size is looked at before it is read.
constexpr DWORD kMaxBannerFileBytes = 20u << 20;

class BannerPicture {
public:
    BannerPicture();
    ~BannerPicture();
    BannerPicture(const BannerPicture&) = delete;
    BannerPicture& operator=(const BannerPicture&) = delete;

    // Releases the picture held, then loads the file; a JPEG is decoded only as far as `area`
    // reaches. False with the reason logged when the file gives no picture.
    bool load(const CString& path, const RECT& area);
    // The same for a bitmap file's bytes.
    bool loadBitmapBytes(const BYTE* data, size_t size);
    // Releases the picture: a bitmap file's bitmap is deleted, a JPEG's decoder closed.
    void release();

    // The picture, or null.
    HBITMAP get() const;

private:
    struct BitmapDeleter {
        void operator()(HBITMAP bitmap) const;
    };
    using Bitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, BitmapDeleter>;

    bool loadBitmapFile(const CString& path);
    bool loadJpegFile(const CString& path, const RECT& area);

    Bitmap bitmap_;                        // from a bitmap file
    std::unique_ptr<CJpegInterface> jpeg_;  // a JPEG's bitmap belongs to its decoder
};

// The extension of the path is ".bmp" in any mix of capitals.
bool isBitmapFilePath(const CString& path);
