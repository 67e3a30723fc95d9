// Image lists: pictures of one size kept side by side, each with its own transparency, drawn by
// index. Lists views, headers and trees take them for their item images.
#pragma once

#include "platform/ui/UiTypes.h"

using HIMAGELIST = struct HIMAGELIST__*;

// Creation flags: ILC_MASK gives each image a transparency mask; without it images are opaque.
constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

// Drawing styles.
constexpr UINT ILD_NORMAL = 0x0000;       // transparent pixels take the list's background colour, if any
constexpr UINT ILD_TRANSPARENT = 0x0001;  // transparent pixels are left alone
constexpr UINT ILD_FOCUS = 0x0002;        // blended 25% with the highlight colour
constexpr UINT ILD_BLEND25 = ILD_FOCUS;
constexpr UINT ILD_SELECTED = 0x0004;  // blended 50% with the highlight colour
constexpr UINT ILD_BLEND50 = ILD_SELECTED;
constexpr UINT ILD_MASK = 0x0010;  // the mask itself: black where the image shows, white elsewhere

constexpr COLORREF CLR_NONE = 0xFFFFFFFFu;

// Null when a size is not positive (ERROR_INVALID_PARAMETER).
HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);  // 0 for an unknown list
BOOL ImageList_GetIconSize(HIMAGELIST list, int* width, int* height);
// Adds one image per image width of the bitmap, left to right; answers the first new index, or -1
// (ERROR_INVALID_HANDLE for an unknown list or bitmap, ERROR_INVALID_PARAMETER for a bitmap narrower
// than one image). Set pixels of the mask (any colour but black) are transparent.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same, with the pixels of one colour transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask);
// Replaces image `index` by the icon scaled to the image size, or appends it for -1; answers the
// index, or -1 (ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER for an index out of range).
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon)
{
    return ImageList_ReplaceIcon(list, -1, icon);
}
// Replaces image `index` by the first image of the bitmap.
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1 removes every image
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);  // the old colour; CLR_NONE: none
COLORREF ImageList_GetBkColor(HIMAGELIST list);

namespace platform::ui {

// ImageList_Replace with the pixels of one colour transparent instead of a mask bitmap, as
// ImageList_AddMasked appends: replaces image `index` by the first image of the bitmap. FALSE with
// ERROR_INVALID_HANDLE (unknown list or bitmap) or ERROR_INVALID_PARAMETER (index out of range, a
// bitmap narrower than one image).
BOOL replaceImageMasked(HIMAGELIST list, int index, HBITMAP image, COLORREF mask);

}  // namespace platform::ui
