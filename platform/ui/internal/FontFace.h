// A font as drawing needs it: metrics, advances and glyph drawing. Faces come from fontconfig
// and FreeType through Cairo, or are the fixed-metrics test font.
#pragma once

#include <cairo.h>
#include <pixman.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/gdi/GdiApi.h"

namespace platform::ui {

struct FontMetrics {
    int ascent = 0;
    int descent = 0;
    int height = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

class FontFace {
public:
    virtual ~FontFace() = default;
    virtual const FontMetrics& metrics() const = 0;
    virtual int advance(char16_t ch) const = 0;
    // Draws the text with its baseline at `baseline`, starting at `x`, in the current source.
    virtual void draw(cairo_t* cr, int x, int baseline, std::u16string_view text) const = 0;
    // The same pixels composited straight onto `target` (surface coordinates) in the opaque solid
    // `color`; false when the face draws only through Cairo. `drawn` receives the area touched.
    virtual bool composite(pixman_image_t*, COLORREF, int /*x*/, int /*baseline*/, std::u16string_view,
                           RECT& /*drawn*/) const
    {
        return false;
    }
    virtual std::u16string family() const = 0;

    virtual int width(std::u16string_view text) const;
};

// The face for a logical font at the screen's current pixel density.
std::shared_ptr<FontFace> fontFaceFor(const LOGFONTW& font);
// The device's name of the face a logical font is drawn with: the font's face in the device's
// spelling where the device has it, else the default face that stands in ("Tahoma").
std::u16string deviceFaceNameOf(const LOGFONTW& font);

}  // namespace platform::ui
