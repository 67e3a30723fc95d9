// Font coverage over the character map of the font drawing uses, judged by python3-fonttools
// reading the same font file; damaged maps built by hand and cut from the real one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kxcore/DeviceFixture.h"
#include "platform/os/registry/Registry.h"
#include "platform/ui/gdi/FontDataApi.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/core/model/languages/FontCoverage.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// GetFontData takes the table tag with its first letter in the lowest byte: 0x63 is "c" and 0x70
// is "p".
constexpr DWORD kCmap = 0x70616D63;

int run(const std::string& command)
{
    const int status = std::system(command.c_str());
    // The value from std::system is a wait status, not an exit code. A command that was killed or
    // could not be started gives -1, which no caller takes for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A python3 that has fontTools: the one on the path, else the system's own.
std::string fontToolsPython()
{
    for (const char* python : {"python3", "/usr/bin/python3"}) {
        // Trying the import is the test, since the first python3 on the path may be one without
        // the package.
        if (run(std::string(python) + " -c 'import fontTools' 2>/dev/null") == 0)
            return python;
    }
    return "";
}

// The Windows Unicode format-4 map of the font file, as fontTools' ttx dumps it.
std::set<std::uint32_t> peerCharacterMap(const std::filesystem::path& font)
{
    const std::string python = fontToolsPython();
    EXPECT_FALSE(python.empty()) << "python3-fonttools is installed (scripts/install-deps.sh)";
    const std::filesystem::path dump = font.string() + ".ttx";
    // The paths stand in single quotes for the shell, so they may contain spaces but no single
    // quote.
    EXPECT_EQ(run(python + " -m fontTools.ttx -q -t cmap -o '" + dump.string() + "' '" + font.string() + "'"), 0);
    std::ifstream in(dump);
    const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Platform 3 with encoding 1 is the Windows Unicode map; the dump can hold other subtables,
    // whose codes must not be mixed in.
    const size_t begin = xml.find("<cmap_format_4 platformID=\"3\" platEncID=\"1\"");
    const size_t end = xml.find("</cmap_format_4>", begin);
    EXPECT_NE(begin, std::string::npos);
    std::set<std::uint32_t> codes;
    const std::regex map("<map code=\"0x([0-9a-fA-F]+)\"");
    const std::string section = xml.substr(begin, end - begin);
    for (auto it = std::sregex_iterator(section.begin(), section.end(), map); it != std::sregex_iterator(); ++it)
        codes.insert(static_cast<std::uint32_t>(std::stoul((*it)[1].str(), nullptr, 16)));
    return codes;
}

// One segment of a hand-made format-4 map; glyphs given explicitly go through the glyph array.
struct Segment {
    std::uint16_t start;
    std::uint16_t end;
    // Added to the character code modulo 0x10000 to give the glyph: 0x41 with delta 3 gives glyph
    // 0x44.
    std::uint16_t delta;
    // Either empty, or one glyph for each code from start to end.
    std::vector<std::uint16_t> glyphs;
};

// Font tables are big-endian, so the high byte goes first. Writing past the end grows the table
// and fills the gap with zeros.
void put16(std::vector<std::uint8_t>& bytes, size_t at, std::uint16_t value)
{
    if (bytes.size() < at + 2)
        bytes.resize(at + 2);
    bytes[at] = static_cast<std::uint8_t>(value >> 8);
    bytes[at + 1] = static_cast<std::uint8_t>(value);
}

std::vector<std::uint8_t> format4(std::vector<Segment> segments)
{
    // Format 4 requires a last segment that ends at 0xFFFF. Its delta of 1 wraps to glyph 0, so
    // the code counts as missing. The caller's segments must come in ascending order before it.
    segments.push_back({0xFFFF, 0xFFFF, 1, {}});
    const size_t count = segments.size();
    std::vector<std::uint8_t> table;
    put16(table, 0, 4);
    put16(table, 4, 0);
    // The format stores twice the number of segments. The three search fields after it stay zero.
    put16(table, 6, static_cast<std::uint16_t>(count * 2));
    const size_t ends = 14;
    // The extra two bytes are the padding word the format puts between the end codes and the start
    // codes.
    const size_t starts = ends + count * 2 + 2;
    const size_t deltas = starts + count * 2;
    const size_t ranges = deltas + count * 2;
    size_t glyphArray = ranges + count * 2;
    table.resize(glyphArray, 0);
    for (size_t i = 0; i < count; ++i) {
        put16(table, ends + i * 2, segments[i].end);
        put16(table, starts + i * 2, segments[i].start);
        put16(table, deltas + i * 2, segments[i].delta);
        if (!segments[i].glyphs.empty()) {
            // A range offset counts from the position of its own word. For the second of three
            // segments the word is at 36 and the glyph array starts at 40, so 4 is stored. A zero,
            // as left for the other segments, means the delta alone applies.
            put16(table, ranges + i * 2, static_cast<std::uint16_t>(glyphArray - (ranges + i * 2)));
            for (std::uint16_t glyph : segments[i].glyphs) {
                put16(table, glyphArray, glyph);
                glyphArray += 2;
            }
        }
    }
    // The length comes last, because the glyph arrays have grown the table since the header was
    // written.
    put16(table, 2, static_cast<std::uint16_t>(table.size()));
    return table;
}

// A 'cmap' table with one record per subtable.
std::vector<std::uint8_t> cmapOf(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& records,
                                 const std::vector<std::vector<std::uint8_t>>& subtables)
{
    std::vector<std::uint8_t> table;
    // Writing at 2 also creates the two zero bytes of the table version before it.
    put16(table, 2, static_cast<std::uint16_t>(records.size()));
    // The subtables follow a 4-byte header and 8 bytes for each record, so with one record the
    // first subtable starts at 12.
    size_t offset = 4 + records.size() * 8;
    for (size_t i = 0; i < records.size(); ++i) {
        put16(table, 4 + i * 8, records[i].first);
        put16(table, 6 + i * 8, records[i].second);
        // The offset is a 32-bit field, written as two halves with the high one first.
        put16(table, 8 + i * 8, static_cast<std::uint16_t>(offset >> 16));
        put16(table, 10 + i * 8, static_cast<std::uint16_t>(offset));
        offset += subtables[i].size();
    }
    // The order and the lack of padding must match the offsets computed above.
    for (const auto& subtable : subtables)
        table.insert(table.end(), subtable.begin(), subtable.end());
    return table;
}

// Letters "A" to "C" by delta, "a" to "c" through the glyph array with "b" missing.
std::vector<std::uint8_t> lettersMap()
{
    // The delta applies to glyph array entries too, modulo 0x10000: 20 becomes 4 and 22 becomes 6.
    // The 0 for "b" means missing and must be recognised before the delta is added, or it would
    // turn into glyph 0xFFF0.
    return format4({{0x41, 0x43, 3, {}}, {0x61, 0x63, 0xFFF0, {20, 0, 22}}});
}

// A device with the profile's face mapping, a memory DC and a font selected into it.
class SelectedFont : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The link list is kept for the whole process, so it is dropped before and after each test
        // to keep one test's registry data out of the next.
        resetFontLinkListForTests();
        dc_ = CreateCompatibleDC(nullptr);
        ASSERT_NE(dc_, nullptr);
    }
    void TearDown() override
    {
        deselect();
        DeleteDC(dc_);
        resetFontLinkListForTests();
    }
    void select(const char16_t* face)
    {
        deselect();
        LOGFONTW logFont {};
        // The structure is zeroed and one place is left free, so the face name stays terminated
        // even when it is cut.
        std::u16string(face).copy(logFont.lfFaceName, LF_FACESIZE - 1);
        font_ = CreateFontIndirectW(&logFont);
        ASSERT_NE(font_, nullptr);
        previous_ = SelectObject(dc_, font_);
    }
    void deselect()
    {
        if (font_) {
            // GDI does not delete a font while it is selected into a DC, so the earlier object
            // goes back first.
            SelectObject(dc_, previous_);
            DeleteObject(font_);
            // Makes a second call harmless: select and TearDown both call this, whether or not a
            // font is there.
            font_ = nullptr;
        }
    }
    std::vector<std::uint8_t> fontData(DWORD table)
    {
        // A call without a buffer only asks for the size. Table 0 stands for the whole font file.
        const DWORD size = GetFontData(dc_, table, 0, nullptr, 0);
        EXPECT_NE(size, GDI_ERROR);
        std::vector<std::uint8_t> bytes(size == GDI_ERROR ? 0 : size);
        EXPECT_EQ(GetFontData(dc_, table, 0, bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
        return bytes;
    }

    // Constructed before SetUp and destroyed after TearDown, so the DC and the font live and die
    // while the device exists.
    DeviceFixture device_;
    HDC dc_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace

TEST(CmapCoverage, HandMadeMaps)
{
    const auto letters = lettersMap();
    struct Case {
        const char* label;
        std::vector<std::uint8_t> cmap;
        const char16_t* text;
        // True only when each character of the text has a glyph other than 0. The empty text is
        // covered by a usable map, but not when there is no data at all. In the wrapping row 0x41
        // + 0xFFBF is 0x10000, which leaves glyph 0.
        bool covered;
    } cases[] = {
            {"delta glyphs", cmapOf({{3, 1}}, {letters}), u"ABCAC", true},
            {"glyph array", cmapOf({{3, 1}}, {letters}), u"ac", true},
            {"a zero in the glyph array", cmapOf({{3, 1}}, {letters}), u"abc", false},
            {"between segments", cmapOf({{3, 1}}, {letters}), u"AD", false},
            {"below the first segment", cmapOf({{3, 1}}, {letters}), u"@", false},
            {"the empty text", cmapOf({{3, 1}}, {letters}), u"", true},
            {"a delta that wraps to glyph 0", cmapOf({{3, 1}}, {format4({{0x41, 0x41, 0xFFBF, {}}})}), u"A", false},
            {"the symbol encoding counts", cmapOf({{3, 0}}, {letters}), u"A", true},
            {"the last Windows record wins", cmapOf({{3, 0}, {3, 1}}, {format4({{0x58, 0x58, 1, {}}}), letters}), u"A",
             true},
            {"... so the first one's letters are not seen",
             cmapOf({{3, 0}, {3, 1}}, {format4({{0x58, 0x58, 1, {}}}), letters}), u"X", false},
            {"... whichever encoding comes last", cmapOf({{3, 1}, {3, 0}}, {letters, format4({{0x58, 0x58, 1, {}}})}),
             u"X", true},
            {"no Windows record", cmapOf({{0, 3}}, {letters}), u"A", false},
            {"another Windows encoding", cmapOf({{3, 10}}, {letters}), u"A", false},
            {"not format 4", cmapOf({{3, 1}}, {[] {
                                        auto t = lettersMap();
                                        // Only the format number changes, so the refusal can come
                                        // from nothing else.
                                        put16(t, 0, 6);
                                        return t;
                                    }()}),
             u"A", false},
            {"no data", {}, u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(cmapCoversText(c.cmap, c.text), c.covered);
    }
}

TEST(CmapCoverage, DamagedMapsAreNotCoveredAndNeverReadPastTheirData)
{
    const auto good = cmapOf({{3, 1}}, {lettersMap()});
    // One record puts the subtable at 12. Its three segments place the range offsets at 34 within
    // it, so sub + 36 is the one for "a" to "c".
    const size_t sub = 12;  // the subtable's offset
    struct Case {
        const char* label;
        size_t at;
        std::uint16_t value;
    } cases[] = {
            {"a record count past the end", 2, 0x7FFF},
            {"a subtable offset past the end", 10, 0xFFF0},
            {"a subtable offset in the last byte", 10, static_cast<std::uint16_t>(good.size() - 1)},
            {"a subtable length past the end", sub + 2, 0xFFFF},
            {"a subtable length below its header", sub + 2, 6},
            {"a segment count past the subtable", sub + 6, 0xFFFE},
            {"a range offset past the subtable", sub + 36, 0x7FFE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::uint8_t> damaged = good;
        put16(damaged, c.at, c.value);
        // Exactly the damaged bytes, so that the sanitizers see any read past them.
        const std::vector<std::uint8_t> exact(damaged.begin(), damaged.end());
        // Both letters go through the glyph array, so the row with the damaged range offset cannot
        // pass by way of the delta alone.
        EXPECT_FALSE(cmapCoversText(exact, u"ac"));
    }
    // "A" needs no glyph array, yet even the loss of the last byte must fail it, because the
    // subtable's stored length of 46 then reaches past the data.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_FALSE(cmapCoversText(truncated, u"A")) << "cut at " << cut;
    }
}

TEST_F(SelectedFont, CoverageMatchesThePeerOnTheRealFont)
{
    select(u"Tahoma");
    const std::vector<std::uint8_t> file = fontData(0);
    ASSERT_FALSE(file.empty());
    const std::filesystem::path path = device_.host("font.ttf");
    // The stream is a temporary, so the file is closed and complete before the peer opens it.
    std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const std::set<std::uint32_t> peer = peerCharacterMap(path);
    // Guards against a failed or nearly empty dump, which would make the comparisons below
    // worthless.
    ASSERT_GT(peer.size(), 1000u);

    const char16_t* texts[] = {
            u"Hello, World", u"Ελληνικά", u"Русский язык", u"Tiếng Việt",  u"日本語",
            u"中文",         u"한국어",   u"\U0001F600",   u"A\U00010000", u"Ǆemal",
            u"€ ©",          u"\uFFFD",   u"עברית",        u"\u0000",      u"",
    };
    for (const char16_t* text : texts) {
        SCOPED_TRACE(toUtf8(text));
        bool expected = true;
        // Goes by UTF-16 units, as format 4 holds only 16-bit codes, so an emoji is looked up as
        // its two surrogates. The text holding only U+0000 ends at once and counts as empty.
        for (const char16_t* unit = text; *unit; ++unit)
            expected = expected && peer.count(*unit) != 0;
        EXPECT_EQ(fontCoversText(dc_, text), expected);
    }
    EXPECT_TRUE(fontCoversText(dc_, u"Hello")) << "the peer and the font agree on Latin";
    EXPECT_FALSE(fontCoversText(dc_, u"日本語"));

    // Every character of the basic plane, one at a time.
    const std::vector<std::uint8_t> cmap = fontData(kCmap);
    int disagreements = 0;
    // Starts at 1 because a zero unit would end the string and test the empty text instead.
    for (std::uint32_t code = 1; code <= 0xFFFF; ++code) {
        const char16_t unit = static_cast<char16_t>(code);
        // Each disagreement is counted, but only the first four are printed.
        if (cmapCoversText(cmap, CString(unit)) != (peer.count(code) != 0) && ++disagreements < 5)
            ADD_FAILURE() << "U+" << std::hex << code;
    }
    EXPECT_EQ(disagreements, 0);
}

TEST_F(SelectedFont, TruncatedAndCorruptedFontFiles)
{
    select(u"Tahoma");
    const std::vector<std::uint8_t> cmap = fontData(kCmap);
    // The undamaged map must work first, or the damaged copies would prove little.
    ASSERT_TRUE(cmapCoversText(cmap, u"Hello"));
    // A file cut inside its character map leaves the table short.
    for (size_t cut = 0; cut < cmap.size(); cut += 7) {
        const std::vector<std::uint8_t> truncated(cmap.begin(), cmap.begin() + static_cast<long>(cut));
        // The answer is ignored: a cut map may say either, and the call only has to stay inside
        // its data.
        cmapCoversText(truncated, u"Hello \u00FF\u0400\uFFFD");
    }
    // Bytes flipped at random: any answer, but never a read past the data.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::vector<std::uint8_t> corrupted = cmap;
        // The range the flips fall in starts at the first 64 bytes and widens by one byte each
        // round up to the table size, so early rounds concentrate on the headers and offsets. The
        // XOR value runs from 1 to 255, so each flip changes its byte.
        for (int flips = 0; flips < 4; ++flips)
            corrupted[random() % std::min<size_t>(corrupted.size(), 64 + round % 4096)] ^=
                    static_cast<std::uint8_t>(1 + random() % 255);
        cmapCoversText(corrupted, u"Hello \u00FF\u0400\uFFFD\uFFFF");
    }
}

TEST_F(SelectedFont, LinkedFacesCoverWhatTheFontLacks)
{
    // The linked face is a face of the device, which the full family draws.
    device_.profile("[Fonts]\nTahoma=DejaVu Sans Mono\nWide Face=DejaVu Sans\n");
    select(u"Tahoma");
    const CString text(u"Ǆ");
    ASSERT_FALSE(fontCoversText(dc_, text)) << "the mono face lacks the letter";
    LocalHal hal;
    EXPECT_TRUE(isTextCoveredByFont(hal, dc_, u"Hello")) << "the selected font is enough";
    EXPECT_FALSE(isTextCoveredByFont(hal, dc_, text)) << "no FontLink list";

    // The list is keyed by the device's face name, which the selected font answers.
    const std::u16string face = u"Tahoma";
    const std::u16string linked = u"\\Windows\\wide.ttf,Wide Face";
    // Each entry is a file and a face, ended by a zero, with one more zero to close the list. The
    // zeros are added as counted strings because a plain literal would stop at the first one.
    const std::u16string list =
            u"nothing.ttf,KX Fixed Test" + std::u16string(1, u'\0') + linked + std::u16string(2, u'\0');
    // The value is named after the face, and its size is given in bytes, two for each unit, with
    // the closing zeros included.
    ASSERT_TRUE(regWriteValue(hal, HAL_HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\FontLink\\SystemLink", 0, face.c_str(),
                              REG_MULTI_SZ, reinterpret_cast<const BYTE*>(list.data()),
                              static_cast<DWORD>(list.size() * 2)));
    // The lookup that found no list must not be remembered, so the new value is seen without a
    // reset.
    EXPECT_TRUE(isTextCoveredByFont(hal, dc_, text)) << "an empty list is read again";
    EXPECT_FALSE(fontCoversText(dc_, text)) << "the selected font is selected again";
    // Looking through linked faces selects other fonts into the same DC, so the face is read back
    // to prove the caller's font was restored.
    WCHAR after[LF_FACESIZE] = {};
    GetTextFaceW(dc_, LF_FACESIZE, after);
    EXPECT_EQ(std::u16string(after), face);

    ASSERT_TRUE(regDeleteKeyTree(hal, HAL_HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\FontLink", 0));
    // Deleting the key changes nothing while the loaded list is kept; only the reset below makes
    // the next call go back to the registry.
    EXPECT_TRUE(isTextCoveredByFont(hal, dc_, text)) << "the list is read once per process";
    resetFontLinkListForTests();
    EXPECT_FALSE(isTextCoveredByFont(hal, dc_, text));
}
