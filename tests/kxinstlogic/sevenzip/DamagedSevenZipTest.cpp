// Damaged and forged archives: each is refused at open or stops the extraction with false, never
// hands out bytes past a failed check, and never makes anything of a size it only claims.
#include <functional>

#include "kxinstlogic/sevenzip/SevenZipTestSupport.h"

namespace {

// RefusedAtOpen expects open() to return false; ExtractionFails expects open() to succeed and the
// damage to show only once extractAll() decodes or checks the data.
enum class Outcome { RefusedAtOpen, ExtractionFails };

// Packs a folder, two long texts, an empty file and a short last file. The last entry has content
// on purpose: the cases below forge its CRC and size, which an empty one could not show.
std::string goodArchive(SevenZipDevice& device)
{
    std::string text;
    for (int i = 0; text.size() < 50000; ++i)
        text += "entry line " + std::to_string(i) + "\n";
    EXPECT_TRUE(device.pack(
            "good.7z", {{"G/a.txt", text}, {"G/empty", ""}, {"G/b.txt", text.substr(0, 20000)}, {"G/c.txt", "last"}}));
    return device.read("good.7z");
}

// Overwrites eight existing bytes, lowest first; the caller must make sure that at + 8 lies within
// the string.
void putLe64(std::string& bytes, size_t at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Rewrites the start header's CRC after its fields were changed.
void resealStartHeader(std::string& bytes)
{
    // The CRC stored at bytes 8 to 11 covers the 20 bytes from 12 to 31, the offset, size and CRC
    // of the next header. Bytes 0 to 11 lie outside it.
    const std::uint32_t crc = crc32Update(0, bytes.data() + 12, 20);
    for (int i = 0; i < 4; ++i)
        bytes[8 + i] = static_cast<char>(crc >> (8 * i));
}

}  // namespace

TEST(DamagedSevenZip, EachIsRefusedOrStopsCleanly)
{
    SevenZipDevice device;
    const std::string good = goodArchive(device);
    std::string pack;
    SevenZipContents contents;
    splitArchive(good, pack, contents);
    // Each forgery starts from a fresh copy of the parsed header and is reassembled with correct
    // CRCs around it, so the changed field is the only thing that can be refused.
    const auto withContents = [&](const std::function<void(SevenZipContents&)>& change) {
        SevenZipContents forged = contents;
        change(forged);
        return assembleArchive(pack, buildSevenZipHeader(forged));
    };
    const struct {
        const char* what;
        std::string bytes;
        Outcome outcome;
    } cases[] = {
            {"flipped byte in the data",
             [&] {
                 std::string b = good;
                 // 32 is the length of the start header, so this hits the middle of the pack
                 // stream. The headers stay intact and open() has nothing to object to.
                 b[32 + pack.size() / 2] ^= 0x20;
                 return b;
             }(),
             Outcome::ExtractionFails},
            {"last entry's CRC wrong", withContents([](SevenZipContents& c) { c.entries.back().crc ^= 1; }),
             Outcome::ExtractionFails},
            {"pack stream cut in half",
             [&] {
                 // The header's pack size shrinks along with the data, so the layout is consistent
                 // and the shortage appears only while decoding.
                 SevenZipContents cut = contents;
                 cut.packSize = pack.size() / 2;
                 return assembleArchive(pack.substr(0, pack.size() / 2), buildSevenZipHeader(cut));
             }(),
             Outcome::ExtractionFails},
            {"forged huge total and last size", withContents([](SevenZipContents& c) {
                 // Total and last size grow by the same 2^50, so the sizes still add up and open()
                 // accepts them; the data runs out long before the claimed end.
                 c.unpackSize += std::uint64_t(1) << 50;
                 c.entries.back().size += std::uint64_t(1) << 50;
             }),
             Outcome::ExtractionFails},
            {"sizes add up past the total",
             withContents([](SevenZipContents& c) { c.entries[1].size = c.unpackSize + 1; }), Outcome::RefusedAtOpen},
            {"truncated to 10 bytes", good.substr(0, 10), Outcome::RefusedAtOpen},
            {"truncated by one byte", good.substr(0, good.size() - 1), Outcome::RefusedAtOpen},
            {"truncated in the pack stream", good.substr(0, 32 + pack.size() / 2), Outcome::RefusedAtOpen},
            {"pack size past the file", withContents([](SevenZipContents& c) { c.packSize = std::uint64_t(1) << 40; }),
             Outcome::RefusedAtOpen},
            {"huge next-header size",
             [&] {
                 std::string b = good;
                 // The next-header size is the field at byte 20. Without the reseal that follows,
                 // the CRC check could refuse the archive before the size was looked at.
                 putLe64(b, 20, std::uint64_t(1) << 40);
                 resealStartHeader(b);
                 return b;
             }(),
             Outcome::RefusedAtOpen},
            {"start header CRC wrong",
             [&] {
                 std::string b = good;
                 b[9] ^= 1;
                 return b;
             }(),
             Outcome::RefusedAtOpen},
            {"version 0.3",
             [&] {
                 std::string b = good;
                 // Byte 7 holds the minor version. It lies before the range the start header's CRC
                 // covers, so no reseal is needed.
                 b[7] = 3;
                 return b;
             }(),
             Outcome::RefusedAtOpen},
            {"header record names an LZMA coder", assembleArchive(pack, buildSevenZipHeader(contents), kCoderLzmaFlags),
             Outcome::RefusedAtOpen},
            {"flipped byte in the header",
             [&] {
                 std::string b = good;
                 // The header follows the pack stream, and the record after it holds the header's
                 // CRC, which no longer fits.
                 b[32 + pack.size() + 3] ^= 0x01;
                 return b;
             }(),
             Outcome::RefusedAtOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.write("bad.7z", c.bytes);
        SevenZipReader reader;
        const bool opened = reader.open(device.hal, u"\\bad.7z");
        ASSERT_EQ(opened, c.outcome == Outcome::ExtractionFails);
        RecordingCallback callback;
        // Also run after a refused open(): the reader must then report failure instead of
        // extracting.
        EXPECT_FALSE(reader.extractAll(callback));
        if (!opened)
            continue;
        // What was closed with a match holds exactly the entry's bytes; nothing else matched.
        for (const std::string& call : callback.calls)
            EXPECT_NE(call, "close mismatch no time");
    }
}
