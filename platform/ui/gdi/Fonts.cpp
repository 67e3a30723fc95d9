// Font faces: the device's face names (its default face, which stands in for a face it lacks, and
// the faces of the profile's [Fonts]) mapped to host families and resolved through fontconfig,
// glyphs drawn by FreeType through Cairo; and the fixed-metrics test font.
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/ui/internal/FontFace.h"
#include "platform/ui/internal/ScreenState.h"

namespace platform::ui {

// The base version calls the virtual advance() for each UTF-16 unit, so a face with one fixed
// advance needs nothing more; CairoFace overrides it to take its lock once per string.
int FontFace::width(std::u16string_view text) const
{
    int total = 0;
    for (char16_t ch : text)
        total += advance(ch);
    return total;
}

namespace {

// Gives each UTF-16 unit the same cell, without fontconfig or Cairo fonts. fontFaceFor() returns
// it for the test face name and also when no host face can be resolved. Nothing changes after
// construction, so it needs no lock.
class FixedTestFace : public FontFace {
public:
    FixedTestFace(int cellWidth, int cellHeight) : width_(cellWidth)
    {
        m_.height = cellHeight;
        // Integer division rounds the ascent down and the descent takes the remainder, so the two
        // always add up to the cell height: 16 gives 12 and 4, 15 gives 11 and 4.
        m_.ascent = cellHeight * 3 / 4;
        m_.descent = cellHeight - m_.ascent;
        m_.aveCharWidth = cellWidth;
        m_.maxCharWidth = cellWidth;
    }
    const FontMetrics& metrics() const override { return m_; }
    int advance(char16_t) const override { return width_; }
    void draw(cairo_t* cr, int x, int baseline, std::u16string_view text) const override
    {
        const int top = baseline - m_.ascent;
        for (char16_t ch : text) {
            // The box is inset by one pixel on each side, so an 8 by 16 cell shows a 6 by 14 box.
            // A cell of 2 pixels or less would leave an empty or negative box; it draws nothing
            // but still moves the pen, as a space does.
            if (ch != u' ' && width_ > 2 && m_.height > 2)
                cairo_rectangle(cr, x + 1, top + 1, width_ - 2, m_.height - 2);
            x += width_;
        }
        cairo_fill(cr);
    }
    std::u16string family() const override { return kTestFontFace; }

private:
    int width_;
    FontMetrics m_;
};

// A host font at one size. The metrics are settled in the constructor; the glyph caches fill
// during const calls from any thread, under `mutex_`.
class CairoFace : public FontFace {
public:
    // Takes over the caller's reference to `font` and releases it in the destructor.
    CairoFace(cairo_scaled_font_t* font, std::u16string family) : font_(font), family_(std::move(family))
    {
        cairo_font_extents_t e;
        cairo_scaled_font_extents(font_, &e);
        // Rounding up keeps a fractional ascent or descent inside the cell: 11.1 and 2.8 become 12
        // and 3, a height of 15.
        m_.ascent = static_cast<int>(std::ceil(e.ascent));
        m_.descent = static_cast<int>(std::ceil(e.descent));
        m_.height = m_.ascent + m_.descent;
        // Clamped because the ascent and descent, each rounded up, can exceed the font's rounded
        // line spacing: a spacing of 14 against a height of 15 would give -1.
        m_.externalLeading = std::max(0, static_cast<int>(std::lround(e.height)) - m_.height);
        cairo_matrix_t matrix;
        cairo_scaled_font_get_font_matrix(font_, &matrix);
        // The matrix's yy is the em size, so this is the part of the cell beyond the em: a height
        // of 15 at an em of 12 gives 3.
        m_.internalLeading = std::max(0, m_.height - static_cast<int>(std::lround(matrix.yy)));
        m_.aveCharWidth = advance(u'x');
        m_.maxCharWidth = static_cast<int>(std::ceil(e.max_x_advance));
    }
    ~CairoFace() override
    {
        if (glyphCache_)
            pixman_glyph_cache_destroy(glyphCache_);
        cairo_scaled_font_destroy(font_);
    }
    const FontMetrics& metrics() const override { return m_; }
    int advance(char16_t ch) const override
    {
        std::lock_guard lock(mutex_);
        return glyphOf(ch).advance;
    }
    int width(std::u16string_view text) const override
    {
        // Calls glyphOf() rather than advance() because `mutex_` is not recursive: advance() would
        // lock it again and hang.
        std::lock_guard lock(mutex_);
        int total = 0;
        for (char16_t ch : text)
            total += glyphOf(ch).advance;
        return total;
    }
    void draw(cairo_t* cr, int x, int baseline, std::u16string_view text) const override
    {
        cairo_set_scaled_font(cr, font_);
        // Glyph by glyph at whole-pixel advances, so drawing matches measuring. Glyphs go to Cairo
        // in runs whose ink does not touch: where two glyphs' pixels meet, Cairo would blend a run
        // through a shared mask, unlike glyphs drawn one over the other.
        std::vector<cairo_glyph_t> glyphs;
        // Each entry is the index in `glyphs` one past the end of a run; the next run starts
        // there.
        std::vector<size_t> runEnds;
        glyphs.reserve(text.size());
        {
            // The lock covers only the lookups. The glyphs are copied into a local vector, so the
            // Cairo calls below run without it.
            std::lock_guard lock(mutex_);
            int pen = x;
            int runRight = std::numeric_limits<int>::min();
            for (char16_t ch : text) {
                const Glyph& g = glyphOf(ch);
                if (g.ink) {
                    // With ink reaching column 10, a glyph whose ink may start at 9 opens a new
                    // run, while one starting at 10 stays. Resetting `runRight` makes the new run
                    // measure only its own ink; its initial minimum keeps the first inked glyph
                    // from splitting.
                    if (pen + g.inkLeft < runRight) {
                        runEnds.push_back(glyphs.size());
                        runRight = std::numeric_limits<int>::min();
                    }
                    runRight = std::max(runRight, pen + g.inkRight);
                }
                for (const cairo_glyph_t& part : g.parts)
                    glyphs.push_back(cairo_glyph_t {part.index, part.x + pen, part.y + baseline});
                pen += g.advance;
            }
        }
        // Closes the last run. For text without glyphs this is 0, and the loop below skips the
        // empty run.
        runEnds.push_back(glyphs.size());
        size_t start = 0;
        for (size_t end : runEnds) {
            if (end > start)
                cairo_show_glyphs(cr, glyphs.data() + start, static_cast<int>(end - start));
            start = end;
        }
    }
    // False means that nothing was composited onto the target, so the caller can still draw the
    // text another way. True with an empty `drawn` means that the text has no glyphs. `drawn`
    // covers the masks with their margins, not the exact ink.
    bool composite(pixman_image_t* target, COLORREF color, int x, int baseline, std::u16string_view text,
                   RECT& drawn) const override
    {
        // Each glyph's coverage, as Cairo renders it, is kept in a pixman glyph cache and
        // composited over the target as Cairo composites glyphs whose ink does not overlap.
        std::lock_guard lock(mutex_);
        if (!glyphCache_ && !(glyphCache_ = pixman_glyph_cache_create()))
            return false;
        // Multiplying by 257 spreads 8 bits over the full 16-bit range: 0xFF becomes 0xFFFF and
        // 0x80 becomes 0x8080.
        const pixman_color_t solid {static_cast<uint16_t>(GetRValue(color) * 257),
                                    static_cast<uint16_t>(GetGValue(color) * 257),
                                    static_cast<uint16_t>(GetBValue(color) * 257), 0xFFFF};
        pixman_image_t* source = pixman_image_create_solid_fill(&solid);
        if (!source)
            return false;
        // Pixman inserts only into a frozen cache, and freezing also keeps it from evicting
        // glyphs, so the mask pointers gathered in `placed` stay valid until the thaw. Every path
        // from here must reach that thaw.
        pixman_glyph_cache_freeze(glyphCache_);
        std::vector<pixman_glyph_t> placed;
        placed.reserve(text.size());
        bool complete = true;
        drawn = RECT {};
        int pen = x;
        for (char16_t ch : text) {
            const Glyph& g = glyphOf(ch);
            for (const cairo_glyph_t& part : g.parts) {
                const void* mask = coverageOf(part.index);
                if (!mask) {
                    // Leaves only the inner loop; later characters are still looked up, but
                    // `complete` stays false and nothing is composited.
                    complete = false;
                    break;
                }
                // Adding 0.5 and flooring rounds halves the same way on both sides of zero: 2.5
                // becomes 3 and -2.5 becomes -2, where lround would give -3.
                const int gx = static_cast<int>(std::floor(part.x + pen + 0.5));
                const int gy = static_cast<int>(std::floor(part.y + baseline + 0.5));
                placed.push_back(pixman_glyph_t {gx, gy, mask});
            }
            pen += g.advance;
        }
        if (complete && !placed.empty()) {
            pixman_box32_t box;
            pixman_glyph_get_extents(glyphCache_, static_cast<int>(placed.size()), placed.data(), &box);
            drawn = RECT {box.x1, box.y1, box.x2, box.y2};
            pixman_composite_glyphs_no_mask(PIXMAN_OP_OVER, source, target, 0, 0, 0, 0, glyphCache_,
                                            static_cast<int>(placed.size()), placed.data());
        }
        pixman_glyph_cache_thaw(glyphCache_);
        pixman_image_unref(source);
        return complete;
    }
    std::u16string family() const override { return family_; }

private:
    // The glyph's coverage in the glyph cache, rendered by Cairo into an alpha image on first use
    // (frozen cache and `mutex_` held); null when it cannot be made.
    const void* coverageOf(unsigned long index) const
    {
        // The 1 added keeps glyph index 0 from becoming a null key.
        void* key = reinterpret_cast<void*>(index + 1);
        if (const void* known = pixman_glyph_cache_lookup(glyphCache_, font_, key))
            return known;
        cairo_glyph_t glyph {index, 0, 0};
        cairo_text_extents_t ink;
        cairo_scaled_font_glyph_extents(font_, &glyph, 1, &ink);
        // A margin around Cairo's ink box, which is not exact to the pixel.
        int left = 0, top = 0, width = 1, height = 1;
        // A glyph without ink keeps the 1 by 1 size and is cached as a clear image, so null is
        // left to mean failure.
        if (ink.width > 0 && ink.height > 0) {
            left = static_cast<int>(std::floor(ink.x_bearing)) - 2;
            top = static_cast<int>(std::floor(ink.y_bearing)) - 2;
            // With a bearing of 0.6 and an ink width of 5.1, `left` is -2 and the right edge is 6
            // + 2 = 8, so the image is 10 pixels wide.
            width = static_cast<int>(std::ceil(ink.x_bearing + ink.width)) + 2 - left;
            height = static_cast<int>(std::ceil(ink.y_bearing + ink.height)) + 2 - top;
        }
        cairo_surface_t* coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
        if (cairo_surface_status(coverage) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(coverage);
            return nullptr;
        }
        if (width > 1 || height > 1) {
            cairo_t* cr = cairo_create(coverage);
            cairo_set_scaled_font(cr, font_);
            // Moves the glyph so that the box's corner (left, top) falls on the image's pixel (0,
            // 0).
            glyph.x = -left;
            glyph.y = -top;
            cairo_show_glyphs(cr, &glyph, 1);
            cairo_destroy(cr);
        }
        // Cairo must finish its pending drawing before the pixels are read directly.
        cairo_surface_flush(coverage);
        const void* kept = nullptr;
        if (pixman_image_t* image = pixman_image_create_bits(
                    PIXMAN_a8, width, height, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(coverage)),
                    cairo_image_surface_get_stride(coverage))) {
            // -left and -top give the glyph's origin within the image, which pixman subtracts when
            // placing it. The cache copies the pixels, so both the image and the surface can be
            // released afterwards.
            kept = pixman_glyph_cache_insert(glyphCache_, font_, key, -left, -top, image);
            pixman_image_unref(image);
        }
        cairo_surface_destroy(coverage);
        return kept;
    }

    // What a character draws as: the glyphs of its text (one, or none for a character the face
    // cannot show) relative to its origin, and its advance rounded to whole pixels.
    struct Glyph {
        int advance = 0;
        std::vector<cairo_glyph_t> parts;
        bool ink = false;
        int inkLeft = 0;  // the columns its pixels may reach, from its origin, with a pixel to spare
        int inkRight = 0;
    };

    // Looked up once per character; `mutex_` held.
    const Glyph& glyphOf(char16_t ch) const
    {
        if (ch < latin1_.size() && latin1_[ch])
            return *latin1_[ch];
        if (auto it = glyphs_.find(ch); it != glyphs_.end())
            return it->second;
        const std::string utf8 = utf16ToUtf8Lossy(std::u16string_view(&ch, 1));
        Glyph g;
        cairo_text_extents_t e;
        cairo_scaled_font_text_extents(font_, utf8.c_str(), &e);
        g.advance = static_cast<int>(std::lround(e.x_advance));
        // A null array makes Cairo allocate one, which cairo_glyph_free() releases; it also
        // accepts the null left by a failure. The character then has no parts but keeps its
        // advance.
        cairo_glyph_t* parts = nullptr;
        int count = 0;
        if (cairo_scaled_font_text_to_glyphs(font_, 0, 0, utf8.c_str(), -1, &parts, &count, nullptr, nullptr,
                                             nullptr) == CAIRO_STATUS_SUCCESS)
            g.parts.assign(parts, parts + count);
        cairo_glyph_free(parts);
        if (!g.parts.empty()) {
            cairo_text_extents_t ink;
            cairo_scaled_font_glyph_extents(font_, g.parts.data(), static_cast<int>(g.parts.size()), &ink);
            g.ink = ink.width > 0 && ink.height > 0;
            g.inkLeft = static_cast<int>(std::floor(ink.x_bearing)) - 1;
            g.inkRight = static_cast<int>(std::ceil(ink.x_bearing + ink.width)) + 1;
        }
        // An unordered_map never moves its elements when it grows, and nothing is erased here, so
        // the returned reference and the pointer in `latin1_` last as long as the face. A
        // container that moves its elements would leave them dangling.
        const Glyph& kept = glyphs_.emplace(ch, std::move(g)).first->second;
        if (ch < latin1_.size())
            latin1_[ch] = &kept;
        return kept;
    }

    cairo_scaled_font_t* font_;
    std::u16string family_;
    FontMetrics m_;
    // Guards the three caches below, which are mutable because const measuring and drawing fill
    // them.
    mutable std::mutex mutex_;
    mutable std::unordered_map<char16_t, Glyph> glyphs_;
    mutable std::array<const Glyph*, 256> latin1_ {};  // the common characters, found without hashing
    mutable pixman_glyph_cache_t* glyphCache_ = nullptr;
};

constexpr const char* kDefaultDeviceFace = "Tahoma";

std::string lowerAscii(std::string text)
{
    // The unsigned char parameter matters: std::tolower does not accept the negative values that
    // UTF-8 bytes above 0x7F can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The device's own spelling of a face it has: its default face, or a face of the profile's
// [Fonts] section; empty for a face it lacks.
std::string deviceFaceSpelling(const std::string& name)
{
    // Both sides are lowered only for comparing; the result is the stored spelling, so "TAHOMA"
    // gives "Tahoma". The default face is tested first and needs no entry in the profile.
    const std::string wanted = lowerAscii(name);
    if (wanted == lowerAscii(kDefaultDeviceFace))
        return kDefaultDeviceFace;
    for (const std::string& key : profileKeys("Fonts")) {
        if (lowerAscii(key) == wanted)
            return key;
    }
    return std::string();
}

// The device face a face name gets: itself where the device has it, else the default face that
// stands in for it.
std::string deviceFace(const std::u16string& face)
{
    const std::string spelling = deviceFaceSpelling(utf16ToUtf8Lossy(face));
    // An empty face name ends up at the default face too.
    return spelling.empty() ? kDefaultDeviceFace : spelling;
}

// The host family that draws a device face.
std::string mappedFamily(const std::string& deviceFaceName)
{
    const std::string fallback = lowerAscii(deviceFaceName) == "tahoma" ? "DejaVu Sans" : deviceFaceName;
    return profileStringUtf8("Fonts", deviceFaceName, fallback);
}

std::u16string faceNameOf(const LOGFONTW& font)
{
    // The search is bounded by the array, so a name that fills all 32 units without a terminator
    // is taken whole.
    return std::u16string(font.lfFaceName, std::find(font.lfFaceName, font.lfFaceName + LF_FACESIZE, u'\0'));
}

// Returns a face that the caller must destroy, or null when fontconfig has no match.
cairo_font_face_t* resolveFace(const std::string& family, int weight, bool italic)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // A weight of 0 or less counts as 400. Fontconfig has its own weight scale, hence the
    // conversion: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : 400));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // FcFontMatch() expects both substitutions to have been made on the pattern first; without
    // them aliases and defaults would not take part in the match.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return nullptr;
    cairo_font_face_t* face = cairo_ft_font_face_create_for_pattern(match);
    FcPatternDestroy(match);
    return face;
}

using FontKey = std::tuple<std::string, int, bool, int, bool>;

}  // namespace

// Maps the face name to a host family, then finds or builds the scaled face. Cached faces are
// shared and stay for the life of the process; fixed-metrics faces are made anew on each call. For
// host faces, lfWidth, underline and strikeout have no effect here.
std::shared_ptr<FontFace> fontFaceFor(const LOGFONTW& font)
{
    static std::mutex mutex;
    static std::map<FontKey, std::shared_ptr<FontFace>> cache;
    const std::u16string face = faceNameOf(font);
    // Whole steps only: 144 dpi gives 1 and 192 gives 2; below 96 the division gives 0, which is
    // raised to 1.
    const int scale = std::max(1, screenDpi() / 96);
    if (face == kTestFontFace) {
        const int height = font.lfHeight ? std::abs(static_cast<int>(font.lfHeight)) : 16;
        const int width = font.lfWidth > 0 ? static_cast<int>(font.lfWidth) : std::max(1, height / 2);
        return std::make_shared<FixedTestFace>(width, height);
    }
    const std::string family = mappedFamily(deviceFace(face));
    const int requested = font.lfHeight ? static_cast<int>(font.lfHeight) : -12 * scale;
    // The height keeps its sign, since -16 asks for an em of 16 and 16 for a cell of 16. The host
    // family is the key, so device names mapped to the same family share faces.
    const FontKey key {family, static_cast<int>(font.lfWeight), font.lfItalic != 0, requested, false};
    // Held until the return, so two threads asking for the same new font cannot both build it.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end())
        return it->second;
    cairo_font_face_t* cairoFace = resolveFace(family, static_cast<int>(font.lfWeight), font.lfItalic != 0);
    if (!cairoFace)
        return std::make_shared<FixedTestFace>(std::max(1, std::abs(requested) / 2), std::abs(requested));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    double em = std::abs(requested);
    if (requested > 0) {
        // A cell height: find the em size whose ascent and descent fill it.
        cairo_matrix_t unit;
        // Measures the face at an em of 100 and scales from there: if ascent and descent total
        // 117, a cell of 16 gives 1600 / 117 = 13.7, an em of 14. If they total 0, the em stays at
        // the requested height.
        cairo_matrix_init_scale(&unit, 100, 100);
        cairo_scaled_font_t* probe = cairo_scaled_font_create(cairoFace, &unit, &identity, options);
        cairo_font_extents_t e;
        cairo_scaled_font_extents(probe, &e);
        cairo_scaled_font_destroy(probe);
        if (e.ascent + e.descent > 0)
            em = std::floor(requested * 100.0 / (e.ascent + e.descent) + 0.5);
    }
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, em, em);
    cairo_scaled_font_t* scaled = cairo_scaled_font_create(cairoFace, &size, &identity, options);
    cairo_font_options_destroy(options);
    // The scaled font holds its own reference to the face, so this one can go.
    cairo_font_face_destroy(cairoFace);
    // The face reports the host family, not the device's name for it; GetFontData() matches its
    // font file by that family.
    std::u16string wideFamily;
    utf8ToUtf16(family, wideFamily);
    auto result = std::make_shared<CairoFace>(scaled, wideFamily);
    cache.emplace(key, result);
    return result;
}

// Gives the name the device would report, not the host family: its own spelling for a face it has,
// the default face for one it lacks, and the test face's name unchanged.
std::u16string deviceFaceNameOf(const LOGFONTW& font)
{
    const std::u16string face = faceNameOf(font);
    if (face == kTestFontFace)
        return face;
    std::u16string name;
    utf8ToUtf16(deviceFace(face), name);
    return name;
}

}  // namespace platform::ui
