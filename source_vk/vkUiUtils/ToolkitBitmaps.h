// The toolkit's bitmaps from the program's resources: pictures by id, the check-box and
// radio-button marks by state, and bitmaps fitted into the cells of an image list.
#pragma once

#include "platform/ui/UiTypes.h"

class CBitmap;
class CImageList;

// State bits of a check mark, as the check box, radio button, tree and list pass them, named by
// what the pictures show: checked, inactive (greyed), pushed (the focus ring).
constexpr UINT kCheckMarkRadio = 0x004;
constexpr UINT kCheckMarkInactive = 0x100;
constexpr UINT kCheckMarkPushed = 0x200;
constexpr UINT kCheckMarkChecked = 0x400;

// The background that addBitmapToImageList takes when none is given: theme colour 2.
constexpr COLORREF kThemeImageBackground = 0xFFFFFFFFu;

// Loads the bitmap `id` of the current resource module into `bitmap` (which lets go of what it
// held); false, with `bitmap` empty, when it does not load.
bool loadResourceBitmap(CBitmap& bitmap, UINT id);
// The check mark of the state for the current screen type.
bool loadCheckMarkBitmap(CBitmap& bitmap, UINT state);
// Fits the bitmap into a new image of the list's size on the background colour (scaled down
// keeping its aspect, centred, its key colour left out) and appends it, or replaces the image at
// `index` when that is one of the list's. A list not made yet is made from the bitmap's size.
// Masked: the background is the mask colour. Answers the image's index, or -1.
int addBitmapToImageList(CImageList& list, HBITMAP bitmap, COLORREF background, bool masked, int index);
// The same with the bitmap `id` of `module` (null: the current resource module); -1 when it does
// not load.
int addResourceBitmapToImageList(CImageList& list, UINT id, HINSTANCE module, COLORREF background, bool masked,
                                 int index);
