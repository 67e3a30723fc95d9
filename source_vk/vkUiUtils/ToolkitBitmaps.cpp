/*
 * Loads pictures and check marks from the resources and builds image-list entries from bitmaps of
 * any size. Check marks go through a table from state bits to resource ids, then the screen type
 * picks the id. For an image list, the bitmap is drawn on a filled cell-sized image, and that
 * image is added or put in place of another. The list keeps its own copy, so temporary bitmaps are
 * deleted here.
 */
#include "source_vk/vkUiUtils/ToolkitBitmaps.h"

#include "platform/ui/controls/ImageListApi.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CGdiObject.h"
#include "platform/ui/mfc/CImageList.h"
#include "platform/ui/resources/ResourceApi.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// One picture state: the bits it requires and the ids for each screen type, separately for check
// boxes and radio buttons.
struct CheckMarkRow {
    UINT bits;
    ScreenIdTriple checkBox;
    ScreenIdTriple radio;
};

// The combinations come before the single bits: a state is the first row all of whose bits it has.
constexpr CheckMarkRow kCheckMarks[] = {
        {kCheckMarkInactive | kCheckMarkChecked, {15700, 15701, 15724}, {15712, 15713, 15730}},
        {kCheckMarkPushed | kCheckMarkChecked, {15702, 15703, 15725}, {15714, 15715, 15731}},
        {kCheckMarkChecked, {15704, 15705, 15726}, {15716, 15717, 15732}},
        {kCheckMarkInactive, {15706, 15707, 15727}, {15718, 15719, 15733}},
        {kCheckMarkPushed, {15708, 15709, 15728}, {15720, 15721, 15734}},
        {0, {15710, 15711, 15729}, {15722, 15723, 15735}},
};

// The bitmap scaled down to fit the cell, keeping its aspect, and centred.
RECT fitIntoCell(const BITMAP& bitmap, SIZE cell)
{
    long long width = bitmap.bmWidth;
    long long height = bitmap.bmHeight;
    // A bitmap of 64 by 32 in a cell of 16 by 16 becomes 16 by 8, placed at 0, 4. Smaller bitmaps
    // are not enlarged. The 64-bit type keeps the products from overflowing.
    if (width > cell.cx) {
        height = height * cell.cx / width;
        width = cell.cx;
    }
    // Checks the height already scaled above: 20 by 100 in the same cell first becomes 16 by 80,
    // then 3 by 16.
    if (height > cell.cy) {
        width = width * cell.cy / height;
        height = cell.cy;
    }
    const LONG left = static_cast<LONG>((cell.cx - width) / 2);
    const LONG top = static_cast<LONG>((cell.cy - height) / 2);
    return RECT {left, top, left + static_cast<LONG>(width), top + static_cast<LONG>(height)};
}

}  // namespace

bool loadResourceBitmap(CBitmap& bitmap, UINT id)
{
    // A CBitmap must be empty before it takes a new handle.
    bitmap.DeleteObject();
    return bitmap.LoadBitmap(id) != FALSE;
}

bool loadCheckMarkBitmap(CBitmap& bitmap, UINT state)
{
    const bool radio = (state & kCheckMarkRadio) != 0;
    for (const CheckMarkRow& row : kCheckMarks) {
        // State 0x504 matches the first row and takes its radio ids. With 0x700 the first row wins
        // as well, so inactive outranks pushed. The last row requires no bits and catches the
        // rest.
        if ((state & row.bits) == row.bits)
            return loadResourceBitmap(bitmap, pickForScreenType(radio ? row.radio : row.checkBox));
    }
    return false;
}

int addBitmapToImageList(CImageList& list, HBITMAP bitmap, COLORREF background, bool masked, int index)
{
    BITMAP info {};
    const bool described =
            bitmap && GetObjectW(bitmap, sizeof(info), &info) != 0 && info.bmWidth > 0 && info.bmHeight > 0;
    // The first bitmap fixes the cell size of a new list; later ones are fitted to it.
    if (!list.GetSafeHandle()) {
        if (!described || !list.Create(info.bmWidth, info.bmHeight, ILC_COLORDDB | (masked ? ILC_MASK : 0), 1, 1))
            return -1;
    }
    SIZE cell {0, 0};
    int cellWidth = 0;
    int cellHeight = 0;
    if (!described || !ImageList_GetIconSize(list, &cellWidth, &cellHeight)) {
        DBGCHK("");
        return -1;
    }
    cell = SIZE {cellWidth, cellHeight};
    // An index outside the list means append.
    if (index < 0 || index >= list.GetImageCount())
        index = -1;
    // Resolved before use because the same colour fills the cell and serves as the mask.
    if (background == kThemeImageBackground)
        background = getThemeColor(2);

    HDC screen = GetDC(nullptr);
    // Made for the screen DC, as a bitmap compatible with a fresh memory DC would be monochrome.
    HBITMAP image = CreateCompatibleBitmap(screen, cell.cx, cell.cy);
    ReleaseDC(nullptr, screen);
    if (!image) {
        DBGCHK("");
        return -1;
    }
    HDC imageDc = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(imageDc, image);
    HBRUSH fill = CreateSolidBrush(background);
    const RECT whole {0, 0, cell.cx, cell.cy};
    FillRect(imageDc, &whole, fill);
    DeleteObject(fill);
    const RECT at = fitIntoCell(info, cell);
    drawBitmapTransparent(imageDc, at.left, at.top, at.right - at.left, at.bottom - at.top, bitmap, 100);
    // The image must leave the DC before the image list can read it.
    SelectObject(imageDc, previous);
    DeleteDC(imageDc);

    int result = -1;
    if (index < 0)
        result = masked ? ImageList_AddMasked(list, image, background) : ImageList_Add(list, image, nullptr);
    else if (masked ? platform::ui::replaceImageMasked(list, index, image, background)
                    : ImageList_Replace(list, index, image, nullptr))
        result = index;
    DeleteObject(image);
    return result;
}

int addResourceBitmapToImageList(CImageList& list, UINT id, HINSTANCE module, COLORREF background, bool masked,
                                 int index)
{
    HBITMAP bitmap = LoadBitmapW(module ? module : platform::ui::currentResourceModule(), MAKEINTRESOURCE(id));
    if (!bitmap)
        return -1;
    const int result = addBitmapToImageList(list, bitmap, background, masked, index);
    DeleteObject(bitmap);
    return result;
}
