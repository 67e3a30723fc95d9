/*
 * Loads a banner from a bitmap file, bitmap bytes or a JPEG file, and logs the reason when it
 * refuses one. The file extension picks the path: bitmaps end up in `bitmap_`, JPEG pictures stay
 * inside `jpeg_`. Both are released before a new load, so `get` can simply prefer `bitmap_` and
 * otherwise ask `jpeg_`. Size limits are checked on the headers before pixels are decoded.
 */
#include "source/kx/installer/BannerPicture.h"

#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/JPEG_LIB/JpegInterface.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr size_t kBitmapHeadersSize = 54;

// Reads a signed value but returns it wider, so the caller can negate even -2147483648 without
// overflow. Four bytes must be readable at `data`.
long long readLe32(const BYTE* data)
{
    const DWORD value = DWORD(data[0]) | DWORD(data[1]) << 8 | DWORD(data[2]) << 16 | DWORD(data[3]) << 24;
    return static_cast<LONG>(value);
}

// Null when a picture of that size may be shown, else the reason it may not.
const char* checkPictureSize(long long width, long long height)
{
    if (width <= 0 || height <= 0)
        return "the picture has no pixels";
    // The product of two 32-bit sides fits into 64 bits, so this comparison cannot be fooled by
    // overflow.
    if (width * height > kMaxBannerPixels)
        return "the picture has more pixels than a banner may have";
    return nullptr;
}

const char* checkBitmapHeaders(const BYTE* data, size_t size)
{
    if (size < kBitmapHeadersSize)
        return "the file ends inside its headers";
    if (data[0] != 'B' || data[1] != 'M')
        return "the file is no bitmap";
    // A bitmap stored from the top row down has a negative height, so -600 is checked as 600.
    const long long height = readLe32(data + 22);
    return checkPictureSize(readLe32(data + 18), height < 0 ? -height : height);
}

void refuse(const CString& path, const char* reason)
{
    LogPrintf(u"Banner %s refused: %hs", path.GetString(), reason);
}

// The whole file, when it can be read and is no larger than a banner file may be.
bool readBannerFile(const CString& path, std::vector<BYTE>& bytes)
{
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogPrintf(u"Banner %s cannot be opened (error %u)", path.GetString(), GetLastError());
        return false;
    }
    const DWORD size = GetFileSize(file, nullptr);
    bool read = false;
    // Checked before the buffer is resized, so the limit also bounds the memory taken.
    if (size == INVALID_FILE_SIZE || size > kMaxBannerFileBytes) {
        refuse(path, "the file is larger than a banner file may be");
    } else {
        bytes.resize(size);
        DWORD got = 0;
        read = ReadFile(file, bytes.data(), size, &got, nullptr) && got == size;
        if (!read)
            refuse(path, "the file cannot be read");
    }
    CloseHandle(file);
    return read;
}

}  // namespace

// Case does not matter, so "A.BMP" counts; `load` treats any other ending as JPEG.
bool isBitmapFilePath(const CString& path)
{
    return path.GetLength() >= 4 && path.Right(4).CompareNoCase(u".bmp") == 0;
}

void BannerPicture::BitmapDeleter::operator()(HBITMAP bitmap) const
{
    DeleteObject(bitmap);
}

BannerPicture::BannerPicture() : jpeg_(std::make_unique<CJpegInterface>()) { }

BannerPicture::~BannerPicture() = default;

// A handle from `bitmap_` is deleted by the next load or release, so callers must not keep it
// beyond that.
HBITMAP BannerPicture::get() const
{
    return bitmap_ ? bitmap_.get() : jpeg_->getBitmap();
}

void BannerPicture::release()
{
    bitmap_.reset();
    jpeg_->close();
}

bool BannerPicture::load(const CString& path, const RECT& area)
{
    release();
    return isBitmapFilePath(path) ? loadBitmapFile(path) : loadJpegFile(path, area);
}

bool BannerPicture::loadBitmapBytes(const BYTE* data, size_t size)
{
    release();
    if (const char* reason = checkBitmapHeaders(data, size)) {
        LogPrintf(u"Banner bitmap refused: %hs", reason);
        return false;
    }
    bitmap_.reset(platform::ui::loadBitmapBytes(data, size));
    if (!bitmap_) {
        LogPrintf(u"Banner bitmap refused: its pixels are damaged or cut short");
        return false;
    }
    return true;
}

bool BannerPicture::loadBitmapFile(const CString& path)
{
    std::vector<BYTE> bytes;
    if (!readBannerFile(path, bytes))
        return false;
    // An empty file arrives with size 0 and is refused by the header check before a byte is read.
    // The reason logged there lacks the path, which the line below adds.
    if (!loadBitmapBytes(bytes.data(), bytes.size())) {
        LogPrintf(u"Banner %s is no usable bitmap", path.GetString());
        return false;
    }
    return true;
}

bool BannerPicture::loadJpegFile(const CString& path, const RECT& area)
{
    if (!jpeg_->open(path, kMaxBannerFileBytes)) {
        refuse(path, "no readable JPEG picture");
        return false;
    }
    // Checked between opening and decoding, when the dimensions are known but the pixels are not
    // yet loaded.
    if (const char* reason = checkPictureSize(jpeg_->getImageWidth(), jpeg_->getImageHeight())) {
        jpeg_->close();
        refuse(path, reason);
        return false;
    }
    if (!jpeg_->loadImage(1, &area)) {
        refuse(path, "the picture cannot be decoded");
        return false;
    }
    // Decoding can succeed and still leave warnings; the picture is closed then, so that `get`
    // does not hand out a damaged one.
    if (jpeg_->getWarningCount() > 0) {
        jpeg_->close();
        refuse(path, "the picture is damaged or cut short");
        return false;
    }
    return true;
}
