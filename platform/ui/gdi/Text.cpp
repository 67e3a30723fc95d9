// Text drawing and measuring in the DC's font.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/internal/Canvas.h"
#include "platform/ui/internal/FontFace.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/internal/TextLayout.h"
#include "platform/ui/internal/TextProbe.h"

namespace {

using namespace platform::ui;

// The DC's font, the system font when none is selected.
auto selectedFont(const DeviceContext& dc)
{
    auto font = gdiObjectAs<FontObject>(dc.state.font, GdiObject::Kind::Font);
    if (!font)
        font = gdiObjectAs<FontObject>(GetStockObject(SYSTEM_FONT), GdiObject::Kind::Font);
    return font;
}

// Call with the drawing lock held: this may replace the face cached in the font object, which
// other DCs can share.
std::shared_ptr<FontFace> faceOf(const DeviceContext& dc)
{
    auto font = selectedFont(dc);
    // A font of the default size follows the screen's density, which can change at run time.
    if (!font->face || font->faceDpi != screenDpi()) {
        font->face = fontFaceFor(font->logFont);
        font->faceDpi = screenDpi();
    }
    return font->face;
}

// Takes the lock only for the lookup. The returned shared pointer keeps the face alive afterwards,
// even if the font's cached face is replaced. An unknown DC gives null.
std::shared_ptr<FontFace> faceOf(HDC dc)
{
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    return context ? faceOf(*context) : nullptr;
}

// A negative length means the text ends at its zero character; a null pointer gives empty text.
// The view points into the caller's buffer, so it must not outlive it.
std::u16string_view textOf(LPCWSTR text, int length)
{
    if (!text)
        return {};
    if (length < 0)
        return std::u16string_view(text);
    return std::u16string_view(text, static_cast<size_t>(length));
}

std::u16string stripPrefixes(std::u16string_view text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The character after an ampersand is copied unseen, so "&File" gives "File" and "a&&b"
        // gives "a&b". A lone ampersand at the end is dropped.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            out += text[i];
        } else if (text[i] != u'&') {
            out += text[i];
        }
    }
    return out;
}

std::u16string expandTabs(std::u16string_view text)
{
    std::u16string out;
    for (char16_t ch : text) {
        // Pads with spaces to the next multiple of 8 characters: after "ab" a tab adds 6, and at a
        // multiple of 8 it adds a full 8.
        if (ch == u'\t')
            out.append(8 - out.size() % 8, u' ');
        else
            out += ch;
    }
    return out;
}

// Tells the thread's probe where the whole text of a DrawTextW call needs to go, every line before
// any ellipsis, and whether an ellipsis shortened what is drawn.
void probeDrawText(const Canvas& canvas, const FontFace& face, const std::u16string& content, const RECT& rect,
                   UINT format, int top, const std::vector<std::u16string>& drawn)
{
    // With an ellipsis flag set, the text is laid out again without it. Any difference from the
    // drawn lines then means something was shortened.
    constexpr UINT kEllipses = DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS;
    const std::vector<std::u16string> whole =
            (format & kEllipses) ? layoutTextLines(face, content, rect.right - rect.left, format & ~kEllipses) : drawn;
    // Left and right start inverted so that the first line sets both; with no lines they collapse
    // onto the rectangle's left edge.
    RECT box {std::numeric_limits<int>::max(), top, std::numeric_limits<int>::min(), top};
    if (whole.empty())
        box.left = box.right = rect.left;
    int y = top;
    for (const auto& line : whole) {
        const int w = face.width(line);
        int x = rect.left;
        // This placement must match the one in DrawTextW, or the reported box will not be where
        // the text is drawn.
        if (format & DT_CENTER)
            x = rect.left + (rect.right - rect.left - w) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - w;
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + w);
        y += face.metrics().height;
    }
    box.bottom = y;
    reportDrawnText(canvas, content, box, (format & DT_NOCLIP) ? nullptr : &rect, whole != drawn,
                    canvas.dc().state.bkMode == OPAQUE);
}

// Here top is the upper edge of the line, not the baseline; the ascent is added for both ways of
// drawing.
void drawRun(const Canvas& canvas, const FontFace& face, int x, int top, std::u16string_view text)
{
    const DcState& s = canvas.dc().state;
    if (s.bkMode == OPAQUE)
        canvas.fillRect(RECT {x, top, x + face.width(text), top + face.metrics().height}, s.bkColor);
    // Glyphs composited straight onto the pixels where the face and the clip allow: the same
    // pixels as through Cairo, without its per-call set-up.
    if (pixman_image_t* target = canvas.pixmanTarget()) {
        // Pixman knows nothing of the canvas's coordinates, so the baseline point is converted to
        // surface pixels first.
        const POINT at = canvas.toSurface(x, top + face.metrics().ascent);
        RECT drawn {};
        const bool composited = face.composite(target, s.textColor & 0xFFFFFF, at.x, at.y, text, drawn);
        // The reference is released whether or not compositing worked. On failure the code falls
        // through to Cairo.
        pixman_image_unref(target);
        if (composited) {
            // Cairo does not see pixels written through pixman, so the touched area is reported to
            // it.
            canvas.markDirty(drawn);
            return;
        }
    }
    cairo_t* cr = canvas.cr();
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    canvas.setColor(s.textColor);
    face.draw(cr, x, top + face.metrics().ascent, text);
    cairo_restore(cr);
}

}  // namespace

// Returns the height of the text, or 0 when there is no rectangle, no face for the DC, or no
// canvas to draw on. The text is prepared first, then laid out, then measured or drawn.
int DrawTextW(HDC dc, LPCWSTR text, int length, LPRECT rect, UINT format)
{
    if (!rect)
        return 0;
    auto face = faceOf(dc);
    if (!face)
        return 0;
    std::u16string content(textOf(text, length));
    // Prefixes go before tabs are expanded, so that a removed ampersand does not count towards a
    // tab stop.
    if (!(format & DT_NOPREFIX))
        content = stripPrefixes(content);
    if (format & DT_EXPANDTABS)
        content = expandTabs(content);
    const std::vector<std::u16string> lines = layoutTextLines(*face, content, rect->right - rect->left, format);
    const int lineHeight = face->metrics().height;
    const int total = lineHeight * static_cast<int>(lines.size());
    // Measuring returns before a canvas is made, so nothing is drawn; only the right and bottom
    // edges of the rectangle change.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const auto& line : lines)
            widest = std::max(widest, face->width(line));
        // Wrapped text may narrow the rectangle but not widen it: at a width of 100, a widest line
        // of 80 gives 80, and one of 120 leaves 100. Without wrapping, the width becomes that of
        // the widest line.
        if (!(format & DT_WORDBREAK) || widest < rect->right - rect->left)
            rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    // Vertical placement applies to single-line text only. A 16-high line centred in a 40-high
    // rectangle starts 12 below its top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    Canvas canvas(dc);
    if (!canvas.ok())
        return 0;
    // The probe runs before the clip is narrowed and is given the rectangle itself as the clip.
    if (textProbeInstalled())
        probeDrawText(canvas, *face, content, *rect, format, y, lines);
    if (!(format & DT_NOCLIP))
        canvas.narrowClip(*rect);
    for (const auto& line : lines) {
        const int w = face->width(line);
        int x = rect->left;
        // A line wider than the rectangle gets a negative offset and sticks out evenly: 120 in 100
        // starts 10 to the left.
        if (format & DT_CENTER)
            x = rect->left + (rect->right - rect->left - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        drawRun(canvas, *face, x, y, line);
        y += lineHeight;
    }
    // By now y is below the last line, so this is the distance from the rectangle's top to the
    // text's bottom: 12 + 16 = 28 in the centred case above. Text starting at the top gives the
    // same value as the total.
    if (format & (DT_VCENTER | DT_BOTTOM))
        return y - rect->top;
    return total;
}

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, LPCRECT rect, LPCWSTR text, UINT length, const int* dx)
{
    auto face = faceOf(dc);
    if (!face)
        return FALSE;
    Canvas canvas(dc);
    if (!canvas.ok())
        return FALSE;
    const DcState& s = canvas.dc().state;
    const std::u16string_view content = text ? std::u16string_view(text, length) : std::u16string_view();
    // The width is summed before anything is drawn, because centred and right-aligned text needs
    // it to find its starting x.
    int width = 0;
    for (size_t i = 0; i < content.size(); ++i)
        width += dx ? dx[i] : face->advance(content[i]);
    // The value of TA_CENTER includes the bit of TA_RIGHT, so the masked field is compared whole
    // instead of testing single bits.
    const UINT horizontal = s.textAlign & 6;
    if (horizontal == TA_CENTER)
        x -= width / 2;
    else if (horizontal == TA_RIGHT)
        x -= width;
    int top = y;
    // TA_BASELINE likewise contains the TA_BOTTOM bit, so it must be tested first and in full.
    if ((s.textAlign & TA_BASELINE) == TA_BASELINE)
        top = y - face->metrics().ascent;
    else if (s.textAlign & TA_BOTTOM)
        top = y - face->metrics().height;
    if (textProbeInstalled())
        reportDrawnText(canvas, std::u16string(content), RECT {x, top, x + width, top + face->metrics().height},
                        (options & ETO_CLIPPED) ? rect : nullptr, false,
                        s.bkMode == OPAQUE || ((options & ETO_OPAQUE) && rect));
    // The rectangle is filled before the text, which would otherwise be painted over, and before
    // the clip is narrowed to that same rectangle.
    if ((options & ETO_OPAQUE) && rect)
        canvas.fillRect(*rect, s.bkColor);
    if ((options & ETO_CLIPPED) && rect)
        canvas.narrowClip(*rect);
    if (!dx) {
        drawRun(canvas, *face, x, top, content);
    } else {
        // The background is filled once for the whole run, before the loop, so that no glyph is
        // covered by the background of the next.
        if (s.bkMode == OPAQUE && !(options & ETO_OPAQUE))
            canvas.fillRect(RECT {x, top, x + width, top + face->metrics().height}, s.bkColor);
        cairo_t* cr = canvas.cr();
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        canvas.setColor(s.textColor);
        int pen = x;
        // The caller's spacing replaces the font's, so characters are drawn one at a time:
        // spacings of 10 and 12 put them at x and x + 10. The array needs an entry for each
        // character.
        for (size_t i = 0; i < content.size(); ++i) {
            face->draw(cr, pen, top + face->metrics().ascent, content.substr(i, 1));
            pen += dx[i];
        }
    }
    return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length)
{
    // A negative length becomes 0 and draws no characters; it does not mean zero-terminated text
    // as it does in DrawTextW.
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(std::max(0, length)), nullptr);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, LPSIZE size)
{
    auto face = faceOf(dc);
    if (!face || !size || length < 0)
        return FALSE;
    size->cx = face->width(textOf(text, length));
    size->cy = face->metrics().height;
    return TRUE;
}

// The running widths and the size cover the whole text, even past the limit. With three advances
// of 5 and a limit of 12, dx holds 5, 10, 15, the fit is 2 and the width is 15. Each output is
// optional, but dx needs room for every character.
BOOL GetTextExtentExPointW(HDC dc, LPCWSTR text, int length, int maxExtent, LPINT fit, LPINT dx, LPSIZE size)
{
    auto face = faceOf(dc);
    if (!face || length < 0)
        return FALSE;
    const std::u16string_view content = textOf(text, length);
    int total = 0;
    int fitting = 0;
    for (size_t i = 0; i < content.size(); ++i) {
        total += face->advance(content[i]);
        if (dx)
            dx[i] = total;
        if (total <= maxExtent)
            fitting = static_cast<int>(i) + 1;
    }
    if (fit)
        *fit = fitting;
    if (size)
        *size = SIZE {total, face->metrics().height};
    return TRUE;
}

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW metrics)
{
    if (!metrics)
        return FALSE;
    std::lock_guard lock(gdi().mutex);
    auto context = deviceContext(dc);
    if (!context)
        return FALSE;
    // The lock is already held here, as this overload of faceOf requires.
    auto face = faceOf(*context);
    // Looked up without the system font fallback, so with no font selected the weight is normal
    // and italic is off, while the sizes come from the fallback's face.
    auto font = gdiObjectAs<FontObject>(context->state.font, GdiObject::Kind::Font);
    const FontMetrics& m = face->metrics();
    *metrics = TEXTMETRICW {};
    metrics->tmHeight = m.height;
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmInternalLeading = m.internalLeading;
    metrics->tmExternalLeading = m.externalLeading;
    metrics->tmAveCharWidth = m.aveCharWidth;
    metrics->tmMaxCharWidth = m.maxCharWidth;
    metrics->tmWeight = font ? font->logFont.lfWeight : FW_NORMAL;
    metrics->tmItalic = font ? font->logFont.lfItalic : 0;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmDigitizedAspectX = metrics->tmDigitizedAspectY = GetDeviceCaps(dc, LOGPIXELSX);
    return TRUE;
}

int GetTextFaceW(HDC dc, int size, LPWSTR name)
{
    std::u16string family;
    {
        std::lock_guard lock(gdi().mutex);
        auto context = deviceContext(dc);
        if (!context)
            return 0;
        // The device's name of the face, never the host family that draws it.
        family = deviceFaceNameOf(selectedFont(*context)->logFont);
    }
    // Without a buffer the answer is the size needed, counting the terminating zero; the count
    // returned after copying leaves it out.
    if (!name)
        return static_cast<int>(family.size()) + 1;
    if (size <= 0)
        return 0;
    // One place is kept for the terminator: a name of 5 characters in a buffer of 4 is cut to 3,
    // and 3 is returned.
    const int n = std::min(static_cast<int>(family.size()), size - 1);
    std::copy_n(family.data(), n, name);
    name[n] = 0;
    return n;
}
