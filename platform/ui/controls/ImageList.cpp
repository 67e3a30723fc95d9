// Image lists. Each image is kept as premultiplied 32-bit pixels (alpha 0 or 255) of the list's
// image size, and drawn through Cairo over what lies beneath.
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/internal/Canvas.h"

namespace {

using namespace platform::ui;
using Pixels = std::vector<uint32_t>;

// Keeps image lists behind opaque handles and turns bitmaps and icons into pixels that can be
// drawn directly. The entry points look a handle up through listOf or listWithImage, and the
// shared pointer they get keeps the list alive for the rest of the call, even if its handle is
// destroyed meanwhile. Adding and replacing first cut the source into local pixels under the GDI
// lock and change the list only after that succeeded. Drawing works on a styled copy. The table's
// mutex covers the handle map, not the contents of a list.
struct ImageListData {
    int width = 0;
    int height = 0;
    UINT flags = 0;
    COLORREF background = CLR_NONE;
    std::vector<Pixels> images;
};

// Maps handles to lists; `mutex` guards both the map and the counter.
struct ImageListTable {
    std::mutex mutex;
    std::map<HIMAGELIST, std::shared_ptr<ImageListData>> lists;
    // Handles are counted up, not addresses, so the handle of a destroyed list is not given to a
    // new one.
    UINT_PTR next = 0x1000;
};

ImageListTable& table()
{
    // Built on the first call, which C++ makes safe between threads.
    static ImageListTable t;
    return t;
}

// Sets ERROR_INVALID_HANDLE on failure, so callers can just return their own failure value.
std::shared_ptr<ImageListData> listOf(HIMAGELIST list)
{
    std::lock_guard lock(table().mutex);
    auto found = table().lists.find(list);
    if (found == table().lists.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return found->second;
}

// The list when it holds image `index`; else null (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER).
std::shared_ptr<ImageListData> listWithImage(HIMAGELIST list, int index)
{
    auto data = listOf(list);
    // When the lookup itself failed, `data` is null and the error it set stays in place.
    if (data && (index < 0 || index >= static_cast<int>(data->images.size()))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return data;
}

// Expects coordinates inside a flushed surface with 32-bit pixels, and the GDI lock held by the
// caller.
uint32_t pixelAt(cairo_surface_t* surface, int x, int y)
{
    // The stride counts bytes, so the row offset is added to the byte pointer before the cast.
    const auto* row = reinterpret_cast<const uint32_t*>(
            cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * cairo_image_surface_get_stride(surface));
    return row[x];
}

// Call with the GDI lock held, and keep it while reading pixels.
std::shared_ptr<BitmapObject> readableBitmap(HBITMAP bitmap)
{
    auto object = gdiObjectAs<BitmapObject>(bitmap, GdiObject::Kind::Bitmap);
    if (!object || !object->surface)
        return nullptr;
    object->syncFromDib();
    // Cairo requires a flush before its pixel memory is read directly.
    cairo_surface_flush(object->surface);
    return object;
}

// The images cut from a bitmap, each pixel transparent where `transparent` says so.
template <class Transparent>
bool cutImages(const ImageListData& list, HBITMAP bitmap, Transparent transparent, std::vector<Pixels>* out)
{
    std::lock_guard lock(gdi().mutex);
    auto source = readableBitmap(bitmap);
    if (!source) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    // Whole images only: a bitmap 50 wide cut for a list 16 wide gives 3 images, and the last 2
    // columns are ignored.
    const int count = source->width / list.width;
    if (count < 1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const bool masked = list.flags & ILC_MASK;
    for (int i = 0; i < count; ++i) {
        // Starts fully transparent, so masked pixels, and rows that a lower bitmap does not have,
        // need no further step.
        Pixels image(static_cast<size_t>(list.width) * list.height, 0);
        for (int y = 0; y < std::min(list.height, source->height); ++y) {
            for (int x = 0; x < list.width; ++x) {
                // Coordinates are those of the whole bitmap, so a mask is read as a strip laid out
                // like the image.
                const int sx = i * list.width + x;
                const uint32_t color = pixelAt(source->surface, sx, y) & 0x00FFFFFFu;
                // A list without ILC_MASK does not consult the mask or key colour. The bitmap's
                // own alpha byte was dropped above and becomes 255 here.
                if (!masked || !transparent(sx, y, color))
                    image[static_cast<size_t>(y) * list.width + x] = color | 0xFF000000u;
            }
        }
        out->push_back(std::move(image));
    }
    return true;
}

// COLORREF has red in the low byte, while the pixels have it above green and blue: 0x000000FF
// becomes 0xFFFF0000.
uint32_t toPixel(COLORREF color)
{
    return 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

bool cutWithMaskColour(const ImageListData& list, HBITMAP image, COLORREF mask, std::vector<Pixels>* out)
{
    // The alpha byte is removed because cutImages passes colours without it; otherwise nothing
    // would match.
    const uint32_t key = toPixel(mask) & 0x00FFFFFFu;
    return cutImages(
            list, image, [key](int, int, uint32_t color) { return color == key; }, out);
}

bool cutWithMask(const ImageListData& list, HBITMAP image, HBITMAP mask, std::vector<Pixels>* out)
{
    std::shared_ptr<BitmapObject> maskBitmap;
    // A null mask is allowed and leaves each pixel opaque, while a handle that is no readable
    // bitmap fails.
    if (mask) {
        // This lock ends with the block, before cutImages takes the same mutex for the pixels of
        // both bitmaps.
        std::lock_guard lock(gdi().mutex);
        maskBitmap = readableBitmap(mask);
        if (!maskBitmap) {
            SetLastError(ERROR_INVALID_HANDLE);
            return false;
        }
    }
    return cutImages(
            list, image,
            [&](int x, int y, uint32_t) {
                // Pixels beyond a mask smaller than the image count as opaque, which also keeps
                // the read inside the mask's surface.
                return maskBitmap && x < maskBitmap->width && y < maskBitmap->height &&
                       (pixelAt(maskBitmap->surface, x, y) & 0x00FFFFFFu) != 0;
            },
            out);
}

// Replaces image `index` by the first image `cut` gives.
template <class Cut> BOOL replaceImage(HIMAGELIST list, int index, Cut cut)
{
    auto data = listWithImage(list, index);
    if (!data)
        return FALSE;
    std::vector<Pixels> images;
    if (!cut(*data, &images))
        return FALSE;
    // A successful cut holds at least one image, so front() is valid. Further images in the bitmap
    // are dropped.
    data->images[static_cast<size_t>(index)] = std::move(images.front());
    return TRUE;
}

// Mixes `percent` of `over` into an opaque pixel.
uint32_t blend(uint32_t pixel, uint32_t over, int percent)
{
    uint32_t result = 0xFF000000u;
    // Handles blue, green and red in turn; alpha stays at 255. At 25 percent, a channel of 200
    // mixed with 100 gives (200 * 75 + 100 * 25) / 100 = 175.
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t a = (pixel >> shift) & 0xFF;
        const uint32_t b = (over >> shift) & 0xFF;
        result |= ((a * (100 - percent) + b * percent) / 100) << shift;
    }
    return result;
}

// The pixels to draw for one image and style.
Pixels styledImage(const ImageListData& list, const Pixels& image, UINT style)
{
    Pixels out = image;
    // If both blend bits are set, 50 percent wins.
    const int percent = (style & ILD_BLEND50) ? 50 : (style & ILD_BLEND25) ? 25 : 0;
    const uint32_t highlight = toPixel(GetSysColor(COLOR_HIGHLIGHT));
    // ILD_TRANSPARENT takes precedence over the list's background colour.
    const bool fill = !(style & ILD_TRANSPARENT) && list.background != CLR_NONE;
    for (uint32_t& p : out) {
        const bool shows = (p >> 24) != 0;
        // The mask style comes first and ignores blending and background. Otherwise hidden pixels
        // take the background or 0, and only shown pixels are blended with the highlight.
        if (style & ILD_MASK)
            p = shows ? 0xFF000000u : 0xFFFFFFFFu;
        else if (!shows)
            p = fill ? toPixel(list.background) : 0;
        else if (percent)
            p = blend(p, highlight, percent);
    }
    return out;
}

}  // namespace

// The last two parameters are not used, because the image vector grows as images are added.
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int, int)
{
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto data = std::make_shared<ImageListData>();
    data->width = width;
    data->height = height;
    data->flags = flags;
    std::lock_guard lock(table().mutex);
    // Number and map entry are made under one lock, so two threads cannot get the same handle.
    auto handle = reinterpret_cast<HIMAGELIST>(table().next++);
    table().lists[handle] = data;
    return handle;
}

// Removes the handle at once; the pixels go when the last call still using the list lets go of it.
BOOL ImageList_Destroy(HIMAGELIST list)
{
    std::lock_guard lock(table().mutex);
    if (!table().lists.erase(list)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    auto data = listOf(list);
    return data ? static_cast<int>(data->images.size()) : 0;
}

// On failure neither output is written, and the error tells an unknown list from a null pointer.
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height)
{
    auto data = listOf(list);
    if (!data || !width || !height) {
        if (data)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *width = data->width;
    *height = data->height;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    auto data = listOf(list);
    std::vector<Pixels> images;
    if (!data || !cutWithMask(*data, image, mask, &images))
        return -1;
    // The count before the insert is the index of the first new image: three images added to a
    // list of two answer 2.
    const int first = static_cast<int>(data->images.size());
    data->images.insert(data->images.end(), images.begin(), images.end());
    return first;
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask)
{
    auto data = listOf(list);
    std::vector<Pixels> images;
    if (!data || !cutWithMaskColour(*data, image, mask, &images))
        return -1;
    const int first = static_cast<int>(data->images.size());
    data->images.insert(data->images.end(), images.begin(), images.end());
    return first;
}

BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask)
{
    return replaceImage(list, index, [&](const ImageListData& data, std::vector<Pixels>* out) {
        return cutWithMask(data, image, mask, out);
    });
}

BOOL platform::ui::replaceImageMasked(HIMAGELIST list, int index, HBITMAP image, COLORREF mask)
{
    return replaceImage(list, index, [&](const ImageListData& data, std::vector<Pixels>* out) {
        return cutWithMaskColour(data, image, mask, out);
    });
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    auto data = listOf(list);
    if (!data)
        return -1;
    // -1 is let through, as it asks for an append.
    if (index < -1 || index >= static_cast<int>(data->images.size())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    Pixels image(static_cast<size_t>(data->width) * data->height, 0);
    {
        std::lock_guard lock(gdi().mutex);
        // Icons are looked up as bitmap objects that carry icon data, so the handle of a plain
        // bitmap is rejected here.
        auto source = gdiObjectAs<BitmapObject>(reinterpret_cast<HGDIOBJ>(icon), GdiObject::Kind::Bitmap);
        if (!source || !source->icon || !source->surface) {
            SetLastError(ERROR_INVALID_HANDLE);
            return -1;
        }
        cairo_surface_flush(source->surface);
        // Nearest pixel; partly covered pixels count as shown when at least half covered.
        for (int y = 0; y < data->height; ++y) {
            for (int x = 0; x < data->width; ++x) {
                const uint32_t p =
                        pixelAt(source->surface, x * source->width / data->width, y * source->height / data->height);
                // Without ILC_MASK each pixel is shown, whatever its alpha.
                const bool opaque = !(data->flags & ILC_MASK) || (p >> 24) >= 0x80;
                if (opaque)
                    image[static_cast<size_t>(y) * data->width + x] = p | 0xFF000000u;
            }
        }
    }
    // The list is touched only now, with the image complete, so a bad icon leaves it unchanged.
    if (index == -1) {
        data->images.push_back(std::move(image));
        return static_cast<int>(data->images.size()) - 1;
    }
    data->images[static_cast<size_t>(index)] = std::move(image);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    // Handled before the range check in listWithImage, which would refuse -1.
    if (index == -1) {
        auto data = listOf(list);
        if (data)
            data->images.clear();
        return data != nullptr;
    }
    auto data = listWithImage(list, index);
    if (!data)
        return FALSE;
    // Later images move down by one, so indexes that callers hold beyond this one now name the
    // next image.
    data->images.erase(data->images.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    auto data = listOf(list);
    if (!data)
        return CLR_NONE;
    // The colour is applied when drawing, so changing it needs no work on the stored pixels.
    return std::exchange(data->background, color);
}

COLORREF ImageList_GetBkColor(HIMAGELIST list)
{
    auto data = listOf(list);
    return data ? data->background : CLR_NONE;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    auto data = listWithImage(list, index);
    if (!data)
        return FALSE;
    // Style effects go into this copy; the stored image stays as it was for the next draw.
    Pixels pixels = styledImage(*data, data->images[static_cast<size_t>(index)], style);
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    // Cairo uses the memory of `pixels` without copying it, so the vector must outlive the
    // surface.
    cairo_surface_t* image =
            cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_ARGB32,
                                                data->width, data->height, data->width * 4);
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_set_source_surface(cr, image, x, y);
    // Pixels with alpha 0 leave the destination as it is, which is what makes the transparent
    // parts work.
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, x, y, data->width, data->height);
    cairo_fill(cr);
    // Also drops the source set above, and with it that hold on the image, before the surface is
    // destroyed and `pixels` goes away.
    cairo_restore(cr);
    cairo_surface_destroy(image);
    return TRUE;
}
