/*
 * Decides whether a font can show a whole text, first with the font selected in the device
 * context, then with the linked faces listed in the registry. For each font the character map is
 * fetched, its format-4 subtable found, and every UTF-16 unit of the text looked up. One face must
 * cover the entire text; coverage is not pieced together from several. The linked faces sit in one
 * process-wide list, guarded by a mutex and filled on first need.
 */
#include "source/kx/core/model/languages/FontCoverage.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/ui/gdi/FontDataApi.h"
#include "source/kx/core/hal/HalRegistry.h"

namespace {

// 'cmap' as the device's font-data call spells table tags.
constexpr DWORD kCmapTag = 0x70616D63;
// No character map comes near this; a larger answer is not a font of ours.
constexpr DWORD kMaxCmapBytes = 16u << 20;
constexpr std::uint16_t kPlatformWindows = 3;
constexpr std::uint16_t kEncodingUnicodeBmp = 1;
constexpr std::uint16_t kEncodingSymbol = 0;
constexpr size_t kFormat4HeaderBytes = 14;
constexpr BYTE kDefaultCharset = 1;
constexpr const WCHAR* kFontLinkKey = u"SOFTWARE\\Microsoft\\FontLink\\SystemLink";

// Big-endian words of a byte range; every read is checked against the range.
class BigEndianWords {
public:
    explicit BigEndianWords(std::span<const std::uint8_t> bytes) : bytes_(bytes) { }
    // The offset is compared first so that the subtraction cannot wrap; adding offset and count
    // could overflow for large values.
    bool has(size_t offset, size_t count) const { return offset <= bytes_.size() && count <= bytes_.size() - offset; }
    // Makes no check itself: the caller must already have established with has() that both bytes
    // exist.
    std::uint16_t word(size_t offset) const
    {
        return static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
    }
    std::uint32_t dword(size_t offset) const
    {
        return (static_cast<std::uint32_t>(word(offset)) << 16) | word(offset + 2);
    }
    BigEndianWords sub(size_t offset, size_t count) const { return BigEndianWords(bytes_.subspan(offset, count)); }

private:
    std::span<const std::uint8_t> bytes_;
};

// The format-4 subtable of the last Windows Unicode (or symbol) record, cut to its own length.
bool findFormat4Subtable(const BigEndianWords& cmap, BigEndianWords& subtable)
{
    if (!cmap.has(0, 4))
        return false;
    const size_t records = cmap.word(2);
    if (!cmap.has(4, records * 8))
        return false;
    bool found = false;
    std::uint32_t offset = 0;
    for (size_t i = 0; i < records; ++i) {
        // Records follow a 4-byte header and take 8 bytes each: platform at 0, encoding at 2,
        // subtable offset at 4.
        const size_t record = 4 + i * 8;
        const std::uint16_t encoding = cmap.word(record + 2);
        if (cmap.word(record) == kPlatformWindows && (encoding == kEncodingUnicodeBmp || encoding == kEncodingSymbol)) {
            offset = cmap.dword(record + 4);
            found = true;
        }
    }
    // The header must be in range before its format word is read. If the chosen record has another
    // format, the search fails without going back to an earlier record.
    if (!found || !cmap.has(offset, kFormat4HeaderBytes) || cmap.word(offset) != 4)
        return false;
    const size_t length = cmap.word(offset + 2);
    if (length < kFormat4HeaderBytes || !cmap.has(offset, length))
        return false;
    subtable = cmap.sub(offset, length);
    return true;
}

// The glyph of one character, 0 when it has none or the subtable does not hold the place.
std::uint16_t glyphOf(const BigEndianWords& table, size_t segments, std::uint16_t ch)
{
    // Four arrays of one word per segment follow the header, with a pad word after the first. With
    // 2 segments they start at 14, 20, 24 and 28. The caller has checked that they fit.
    const size_t ends = kFormat4HeaderBytes;
    const size_t starts = ends + segments * 2 + 2;
    const size_t deltas = starts + segments * 2;
    const size_t rangeOffsets = deltas + segments * 2;
    size_t segment = 0;
    // End codes ascend, so the first one not below the character marks the only segment that can
    // hold it.
    while (segment < segments && table.word(ends + segment * 2) < ch)
        ++segment;
    if (segment == segments)
        return 0;
    const std::uint16_t start = table.word(starts + segment * 2);
    // The character falls in the gap before this segment.
    if (start > ch)
        return 0;
    const std::uint16_t delta = table.word(deltas + segment * 2);
    const size_t rangeOffsetPlace = rangeOffsets + segment * 2;
    const std::uint16_t rangeOffset = table.word(rangeOffsetPlace);
    // The sum is meant to wrap at 16 bits: character 0x41 with delta 0xFFE4 gives glyph 0x25.
    if (rangeOffset == 0)
        return static_cast<std::uint16_t>(ch + delta);
    // The range offset counts from its own place in the table, not from the table's start. With
    // that place at 28, a range offset of 4 and a character 3 past the start, the glyph is at 28 +
    // 4 + 6 = 38.
    const size_t place = rangeOffsetPlace + rangeOffset + static_cast<size_t>(ch - start) * 2;
    if (!table.has(place, 2))
        return 0;
    const std::uint16_t glyph = table.word(place);
    // A stored 0 means no glyph and must stay 0; adding the delta would make it look like a real
    // one.
    return glyph == 0 ? 0 : static_cast<std::uint16_t>(glyph + delta);
}

struct FontLinkList {
    std::mutex mutex;
    std::vector<CString> faces;
};

FontLinkList& fontLinkList()
{
    static FontLinkList list;
    return list;
}

// The linked faces, read when the list is empty.
std::vector<CString> linkedFaces(HalInterface& hal, HDC dc)
{
    FontLinkList& list = fontLinkList();
    std::lock_guard lock(list.mutex);
    // If the registry yields nothing the list stays empty, and the next call reads it again.
    if (list.faces.empty()) {
        WCHAR face[LF_FACESIZE] = {};
        GetTextFaceW(dc, LF_FACESIZE, face);
        std::vector<CString> entries;
        regReadMultiStringValue(hal, HAL_HKEY_LOCAL_MACHINE, kFontLinkKey, HAL_REG_VIEW_DEFAULT, face, entries);
        for (const CString& entry : entries) {
            // An entry has the form "file,face", so "font.ttc,Some Face" adds "Some Face"; without
            // a comma the whole entry is taken.
            const int comma = entry.Find(u',');
            list.faces.push_back(comma < 0 ? entry : entry.Mid(comma + 1));
        }
    }
    // Returned as a copy, so the caller can go through the faces after the lock is released.
    return list.faces;
}

bool linkedFaceCovers(HDC dc, const CString& face, const CString& text)
{
    LOGFONTW logFont {};
    logFont.lfItalic = 1;
    logFont.lfUnderline = 1;
    logFont.lfStrikeOut = 1;
    logFont.lfCharSet = kDefaultCharset;
    // At most LF_FACESIZE - 1 units are copied into the zeroed structure, which keeps the
    // terminator.
    std::copy_n(face.GetString(), std::min(face.GetLength(), LF_FACESIZE - 1), logFont.lfFaceName);
    HFONT font = CreateFontIndirectW(&logFont);
    if (!font)
        return false;
    HGDIOBJ previous = SelectObject(dc, font);
    const bool covered = fontCoversText(dc, text);
    // The earlier font goes back first, because a font must not be deleted while it is selected in
    // a device context.
    SelectObject(dc, previous);
    DeleteObject(font);
    return covered;
}

}  // namespace

bool cmapCoversText(std::span<const std::uint8_t> cmap, const CString& text)
{
    BigEndianWords subtable(cmap);
    if (!findFormat4Subtable(BigEndianWords(cmap), subtable))
        return false;
    // The header stores twice the segment count: a word of 4 means 2 segments, and the check below
    // then asks for 14 + 18 = 32 bytes.
    const size_t segments = subtable.word(6) / 2;
    // End codes, a pad word, start codes, deltas and range offsets.
    if (!subtable.has(kFormat4HeaderBytes, segments * 8 + 2))
        return false;
    // Works on UTF-16 units, so a surrogate pair is looked up as two separate values. An empty
    // text counts as covered once the subtable is accepted.
    for (const WCHAR ch : text.str()) {
        if (glyphOf(subtable, segments, static_cast<std::uint16_t>(ch)) == 0)
            return false;
    }
    return true;
}

bool fontCoversText(HDC dc, const CString& text)
{
    // With no buffer the call only reports the table's size; the second call must then deliver
    // exactly that many bytes.
    const DWORD size = GetFontData(dc, kCmapTag, 0, nullptr, 0);
    if (size == GDI_ERROR || size == 0 || size > kMaxCmapBytes)
        return false;
    std::vector<std::uint8_t> cmap(size);
    if (GetFontData(dc, kCmapTag, 0, cmap.data(), size) != size)
        return false;
    return cmapCoversText(cmap, text);
}

bool isTextCoveredByFont(HalInterface& hal, HDC dc, const CString& text)
{
    if (fontCoversText(dc, text))
        return true;
    for (const CString& face : linkedFaces(hal, dc)) {
        if (linkedFaceCovers(dc, face, text))
            return true;
    }
    return false;
}

void resetFontLinkListForTests()
{
    FontLinkList& list = fontLinkList();
    std::lock_guard lock(list.mutex);
    // An empty list makes the next lookup read the registry again.
    list.faces.clear();
}
