// The title bar drawn into its dialog: the background picture (stretched when it is smaller than
// the bar) or the theme's colour, then the slots' pictures, picture buttons and caption, through
// an off-screen bitmap.
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/mfc/CDC.h"
#include "platform/ui/mfc/CWnd.h"
#include "platform/ui/window/WindowApi.h"
#include "source_vk/vkUiUtils/BitmapDrawing.h"
#include "source_vk/vkUiUtils/ColorSchemes.h"
#include "source_vk/vkUiUtils/DialogFonts.h"
#include "source_vk/vkUiUtils/DlgPainter.h"
#include "source_vk/vkUiUtils/ScreenTypes.h"
#include "source_vk/vkUiUtils/Titlebar.h"
#include "source_vk/vkUiUtils/TitlebarParts.h"
#include "source_vk/vkutils/ProductInfo.h"

using titlebar_parts::kTitleTextMargin;
using titlebar_parts::titleRectHeight;
using titlebar_parts::titleRectWidth;

namespace {

// Counts characters without the terminator. The buffer is one larger, and GetWindowTextW cuts a
// longer window title to fit.
constexpr int kTitleCaptionLength = 100;

}  // namespace

HFONT Titlebar::barFont() const
{
    return font_ ? font_ : getDialogFont();
}

// Composes the bar in a bitmap and copies it to the dialog in one step, so the half-drawn
// background never shows. Without a live owner, a device context or a bar of positive size it
// draws nothing.
void Titlebar::draw(CDC* dc, bool drawButtonImages)
{
    if (!owner_ || !owner_->m_hWnd || !dc || !dc->m_hDC)
        return;
    const int width = titleRectWidth(barRect_);
    const int height = titleRectHeight(barRect_);
    if (width <= 0 || height <= 0)
        return;
    // A failed load counts as tried too, so a missing picture is not looked up again at every
    // paint.
    if (isOwnBrandSkin() && !titlebar_parts::barPictureTried())
        loadTitleBarBitmap();
    HBITMAP buffer = CreateCompatibleBitmap(dc->m_hDC, width, height);
    {
        // The inner scope ends the memory DC before the bitmap is deleted below, because GDI does
        // not delete a bitmap that is still selected into a DC.
        CDlgMemDC bar(dc->m_hDC, buffer);
        if (!bar.isValid()) {
            DeleteObject(buffer);
            return;
        }
        drawBackground(bar);
        drawSlots(bar, drawButtonImages);
        BitBlt(dc->m_hDC, barRect_.left, barRect_.top, width, height, bar, 0, 0, SRCCOPY);
    }
    DeleteObject(buffer);
}

void Titlebar::drawBackground(HDC dc) const
{
    HBITMAP picture = getTitleBarBitmap();
    const int width = titleRectWidth(barRect_);
    const int height = titleRectHeight(barRect_);
    if (isOwnBrandSkin() && picture) {
        CDlgMemDC source(dc, picture);
        if (source.isValid()) {
            const SIZE size = getTitleBarBitmapSize();
            // For a bar of 480 by 52, a picture of 240 by 52 is stretched to the full width, while
            // one of 800 by 52 is copied unscaled from its top left corner and loses its right
            // part.
            if (size.cx < width || size.cy < height)
                StretchBlt(dc, barRect_.left, barRect_.top, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);
            else
                BitBlt(dc, barRect_.left, barRect_.top, width, height, source, 0, 0, SRCCOPY);
            return;
        }
    }
    // Reached under another skin, without a picture, or when the picture's memory DC could not be
    // made.
    HBRUSH brush = CreateSolidBrush(getThemeColor(9));
    FillRect(dc, &barRect_, brush);
    DeleteObject(brush);
}

void Titlebar::drawSlots(HDC dc, bool drawButtonImages) const
{
    SetTextColor(dc, getThemeColor(10));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ previousFont = SelectObject(dc, barFont());
    auto centred = [](const RECT& r, const SlotImage& image) {
        // A 40 wide picture in a slot from 100 to 160 starts at 110. A picture larger than its
        // slot starts before the slot's edge.
        return POINT {r.left + (titleRectWidth(r) - image.width) / 2, r.top + (titleRectHeight(r) - image.height) / 2};
    };
    for (const auto& slot : slots_) {
        if (!slot || !slot->visible)
            continue;
        const RECT& r = slot->rect;
        if (slot->image) {
            const POINT at = centred(r, *slot->image);
            drawBitmapTransparent(dc, at.x, at.y, slot->image->width, slot->image->height, slot->image->bitmap, 100);
        } else if (slot->button && slot->button->normalImage) {
            const TitleButton& button = *slot->button;
            // The child control made by placeControl shows the same picture, so a caller can leave
            // it out here.
            if (!drawButtonImages)
                continue;
            // openSlotMenu clears notPressed while its menu is open; a button without a pressed
            // picture keeps its normal one.
            const SlotImage& image =
                    !button.notPressed && button.pressedImage ? *button.pressedImage : *button.normalImage;
            const POINT at = centred(r, image);
            CDlgMemDC source(dc, image.bitmap);
            if (source.isValid())
                BitBlt(dc, at.x, at.y, image.width, image.height, source, 0, 0, SRCCOPY);
        } else if (slot->caption && !slot->button) {
            WCHAR text[kTitleCaptionLength + 1] {};
            GetWindowTextW(owner_->m_hWnd, text, kTitleCaptionLength + 1);
            RECT place = r;
            // The indent is 10 pixels, or 20 on SCREEN_IC.
            place.left += kTitleTextMargin + (getScreenType() == SCREEN_IC ? kTitleTextMargin : 0);
            DrawTextW(dc, text, -1, &place, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
    }
    SelectObject(dc, previousFont);
}
