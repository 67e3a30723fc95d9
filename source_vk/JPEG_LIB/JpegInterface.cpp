// CJpegInterface: the decoder's set-up, the crop and the copy into the DIB section.
#include "source_vk/JPEG_LIB/JpegInterface.h"

// jpeglib.h needs size_t and FILE declared before it.
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/system/SystemApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "source_vk/JPEG_LIB/RuntimeException.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The picture's part to keep, in output pixels.
struct Crop {
    long long left;
    long long top;
    long long right;
    long long bottom;
};

// An edge strictly inside the picture is kept; any other stands for the picture's own edge.
Crop clampCrop(const RECT* crop, long long width, long long height)
{
    Crop c {0, 0, width, height};
    if (!crop)
        return c;
    const auto inside = [](long long edge, long long size) { return edge > 0 && edge < size; };
    if (inside(crop->left, width))
        c.left = crop->left;
    if (inside(crop->right, width))
        c.right = crop->right;
    if (inside(crop->top, height))
        c.top = crop->top;
    if (inside(crop->bottom, height))
        c.bottom = crop->bottom;
    return c;
}

// Bytes of a 24-bit row, padded to 4.
long long rowBytes(long long width)
{
    return (24 * width + 31) / 8 / 4 * 4;
}

// The memory check takes 32 bits: a larger need asks for all of them, never for a cut value.
DWORD memoryNeed(long long bytes)
{
    return static_cast<DWORD>(std::min<long long>(bytes, 0xFFFFFFFFLL));
}

// The size of an open file, or -1 when the stream cannot tell it; the stream is left at its start.
long long openedFileSize(FILE* file)
{
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size < 0 ? -1 : static_cast<long long>(size);
}

MEMORYSTATUS memoryStatus()
{
    MEMORYSTATUS status {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status;
}

}  // namespace

void CJpegInterface::FileCloser::operator()(FILE* file) const
{
    std::fclose(file);
}

void CJpegInterface::BitmapDeleter::operator()(HBITMAP bitmap) const
{
    DeleteObject(bitmap);
}

CJpegInterface::CJpegInterface()
    : errors_(std::make_unique<jpeg_error_mgr>()),
      decompressor_(std::make_unique<jpeg_decompress_struct>()),
      progress_(std::make_unique<jpeg_progress_mgr>())
{
    progress_->progress_monitor = checkScanCount;
}

CJpegInterface::~CJpegInterface()
{
    close();
}

// The decoder's fatal errors: its message goes to the log, then the decoding is abandoned.
void CJpegInterface::failDecoding(j_common_ptr decoder)
{
    (*decoder->err->output_message)(decoder);
    abandonDecoding(decoder);
}

// The decompression is destroyed and the failure leaves the decoder as an exception, caught by
// open() and loadImage().
void CJpegInterface::abandonDecoding(j_common_ptr decoder)
{
    static_cast<CJpegInterface*>(decoder->client_data)->destroyDecompression();
    throw zel_core::runtime_exception("jpeg load failure");
}

// The decoder's progress, reported as it reads the picture and before the data of each scan:
// a picture with more scans than it may have is abandoned at the first scan too many.
void CJpegInterface::checkScanCount(j_common_ptr decoder)
{
    if (reinterpret_cast<j_decompress_ptr>(decoder)->input_scan_number <= kMaxJpegScans)
        return;
    LogPrintfA("CJpegInterface::loadImage - the picture has more than %d scans", kMaxJpegScans);
    abandonDecoding(decoder);
}

void CJpegInterface::logDecoderMessage(j_common_ptr decoder)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*decoder->err->format_message)(decoder, text);
    LogPrintfA("CJpegInterface: %s", text);
}

int CJpegInterface::getWarningCount() const
{
    return static_cast<int>(errors_->num_warnings);
}

void CJpegInterface::destroyDecompression()
{
    if (decompressionCreated_) {
        decompressionCreated_ = false;
        jpeg_destroy_decompress(decompressor_.get());
    }
}

void CJpegInterface::close()
{
    destroyDecompression();
    file_.reset();
    bitmap_.reset();
    pixels_ = nullptr;
    scale_ = 1;
    imageWidth_ = imageHeight_ = 0;
    loadedWidth_ = loadedHeight_ = 0;
}

// Creates the decompression on the open file, its memory bounded by the device's available
// memory: a header that claims a huge picture fails instead of taking the host's memory. The
// progress monitor bounds the scans the decoder goes through.
void CJpegInterface::startDecoder()
{
    jpeg_decompress_struct* info = decompressor_.get();
    info->err = jpeg_std_error(errors_.get());
    errors_->error_exit = failDecoding;
    errors_->output_message = logDecoderMessage;
    info->client_data = this;
    decompressionCreated_ = true;
    jpeg_create_decompress(info);
    info->progress = progress_.get();
    info->mem->max_memory_to_use = static_cast<long>(memoryStatus().dwAvailPhys);
    jpeg_stdio_src(info, file_.get());
    jpeg_read_header(info, TRUE);
}

bool CJpegInterface::open(LPCWSTR path, long long maxFileBytes)
{
    close();
    file_.reset(_wfopen(path, u"rb"));
    if (!file_) {
        LogPrintfA("CJpegInterface::open cannot open the file (error %u)", GetLastError());
        return false;
    }
    // The size of the file opened, not of whatever bears its name by now.
    const long long size = openedFileSize(file_.get());
    if (size < 0 || size > maxFileBytes) {
        LogPrintfA("CJpegInterface::open - the file has %lld bytes, more than the %lld a picture may have", size,
                   maxFileBytes);
        close();
        return false;
    }
    try {
        startDecoder();
    } catch (const zel_core::runtime_exception&) {
        close();
        return false;
    }
    imageWidth_ = static_cast<int>(decompressor_->image_width);
    imageHeight_ = static_cast<int>(decompressor_->image_height);
    return true;
}

bool CJpegInterface::loadImage(int scaleDenominator, const RECT* crop)
{
    if (!file_)
        return false;
    bool loaded = false;
    try {
        loaded = decode(scaleDenominator, crop);
    } catch (const zel_core::runtime_exception&) {
        loaded = false;
    }
    if (!loaded)
        close();
    return loaded;
}

bool CJpegInterface::decode(int scaleDenominator, const RECT* crop)
{
    jpeg_decompress_struct* info = decompressor_.get();
    const int scale = std::max(scaleDenominator, 1);
    info->scale_num = 1;
    info->scale_denom = static_cast<unsigned int>(scale);
    info->dct_method = JDCT_IFAST;
    // Colour pictures come out in the order of a DIB row; others keep their components and fail below.
    if (info->out_color_space == JCS_RGB)
        info->out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(info);
    if (info->output_components != 3) {
        LogPrintfA("CJpegInterface::loadImage - %d colour components, 3 needed", info->output_components);
        return false;
    }
    const long long outputWidth = info->output_width;
    const Crop c = clampCrop(crop, outputWidth, info->output_height);
    if (c.left >= c.right || c.top >= c.bottom) {
        LogPrintfA("CJpegInterface::loadImage - empty crop %lld,%lld to %lld,%lld", c.left, c.top, c.right, c.bottom);
        return false;
    }
    const long long width = c.right - c.left;
    const long long height = c.bottom - c.top;
    const long long stride = rowBytes(width);

    BITMAPINFO bitmapInfo {};
    bitmapInfo.bmiHeader = BITMAPINFOHEADER {sizeof(BITMAPINFOHEADER), static_cast<LONG>(width), static_cast<LONG>(height),
                                             1, 24, BI_RGB, memoryNeed(stride * height), 0, 0, 0, 0};
    if (!checkFreeMemory(memoryNeed(width * height * 4))) {
        LogPrintfA("CJpegInterface::loadImage pre CreateDIBSection failed");
        DBGCHK("CJpegInterface::loadImage pre CreateDIBSection failed");
    }
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    Bitmap bitmap(CreateDIBSection(screen, &bitmapInfo, DIB_RGB_COLORS, &bits, nullptr, 0));
    ReleaseDC(nullptr, screen);
    if (!bitmap || !bits) {
        LogPrintfA("CJpegInterface::loadImage - CreateDIBSection failed to create bitmap %d x %d", static_cast<int>(width),
                   static_cast<int>(height));
        return false;
    }

    const long long lineBytes = rowBytes(outputWidth);
    if (!checkFreeMemory(memoryNeed(lineBytes))) {
        LogPrintfA("CJpegInterface::loadImage pre zel_malloc");
        DBGCHK("CJpegInterface::loadImage pre zel_malloc");
    }
    std::vector<JSAMPLE> line;
    try {
        line.resize(static_cast<size_t>(lineBytes));
    } catch (const std::bad_alloc&) {
        LogPrintfA("CJpegInterface::loadImage: zel_malloc failed to alloc %d", static_cast<int>(lineBytes));
        const MEMORYSTATUS memory = memoryStatus();
        LogPrintf(u"dwAvailPhys=%u KB, dwAvailVirtual=%u KB\n", memory.dwAvailPhys / 1024, memory.dwAvailVirtual / 1024);
        return false;
    }

    // The picture's rows from the top; the bitmap's rows run from the bottom up. A line kept
    // whole is decoded straight into its bitmap row, any other into the line buffer.
    auto* rows = static_cast<BYTE*>(bits);
    const bool wholeLines = c.left == 0 && c.right == outputWidth;
    while (info->output_scanline < info->output_height) {
        const long long n = static_cast<long long>(info->output_scanline) + 1;
        const bool kept = n > c.top && n <= c.bottom;
        JSAMPROW target = kept && wholeLines ? rows + (c.bottom - n) * stride : line.data();
        if (jpeg_read_scanlines(info, &target, 1) != 1) {
            LogPrintfA("CJpegInterface::loadImage - the decoder gave no line");
            return false;
        }
        if (kept && !wholeLines)
            std::memcpy(rows + (c.bottom - n) * stride, line.data() + 3 * c.left, static_cast<size_t>(3 * width));
    }
    jpeg_finish_decompress(info);

    bitmap_ = std::move(bitmap);
    pixels_ = rows;
    loadedWidth_ = static_cast<int>(width);
    loadedHeight_ = static_cast<int>(height);
    scale_ = scale;
    destroyDecompression();
    file_.reset();
    return true;
}
