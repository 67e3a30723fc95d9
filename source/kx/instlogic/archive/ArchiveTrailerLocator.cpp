/*
 * Finds the archive's trailer in a file that may be a signed program. It first follows the program
 * headers to the certificate table and searches the window before it, then falls back to the last
 * 48 bytes of the file. A trailer is recognised by its magic alone; its offsets and check are not
 * examined here. The searches move the file position, so a caller must seek before reading on.
 */
#include "source/kx/instlogic/archive/ArchiveTrailerLocator.h"

#include "source/kx/instlogic/archive/LittleEndian.h"

namespace {

constexpr std::uint16_t kDosSignature = 0x5A4D;
constexpr std::uint32_t kPeSignature = 0x00004550;
constexpr DWORD kDosHeaderSize = 64;
constexpr DWORD kPeFileHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10B;
constexpr std::uint16_t kPe32PlusMagic = 0x20B;
constexpr DWORD kCertificateDirectory = 4;

bool readExactly(HalInterface& hal, HalFileHandle file, std::uint8_t* buffer, DWORD count)
{
    const std::int32_t got = hal.read(file, buffer, count);
    // The sign is tested before the cast, which would turn a negative result into a large count; a
    // short read also fails.
    return got >= 0 && static_cast<DWORD>(got) == count;
}

bool seekTo(HalInterface& hal, HalFileHandle file, std::int64_t position)
{
    if (position < 0)
        return false;
    const auto at = static_cast<std::uint64_t>(position);
    return hal.seek(file, 0, static_cast<DWORD>(at), static_cast<LONG>(at >> 32), nullptr);
}

// The file offset and size of a signed program's certificate table; false for anything that is
// not a program image with such a table.
bool findCertificateTable(HalInterface& hal, HalFileHandle file, std::uint32_t& offset, std::uint32_t& size)
{
    std::uint8_t dos[kDosHeaderSize];
    if (!seekTo(hal, file, 0) || !readExactly(hal, file, dos, sizeof dos) || loadLe16(dos) != kDosSignature)
        return false;
    std::uint8_t bytes[4];
    // Read as signed, so a header offset of 0x80000000 or more turns negative and seekTo refuses
    // it.
    const auto peOffset = static_cast<std::int32_t>(loadLe32(dos + 60));
    if (!seekTo(hal, file, peOffset) || !readExactly(hal, file, bytes, 4) || loadLe32(bytes) != kPeSignature)
        return false;
    std::uint8_t fileHeader[kPeFileHeaderSize];
    if (!readExactly(hal, file, fileHeader, sizeof fileHeader) || loadLe16(fileHeader + 16) == 0)
        return false;
    // The optional header up to the end of its certificate table entry.
    std::uint8_t optional[240];
    // The magic is read first because it decides the length: 2 + 222 = 224 bytes for PE32, 2 + 238
    // = 240 for PE32+.
    if (!readExactly(hal, file, optional, 2))
        return false;
    const std::uint16_t magic = loadLe16(optional);
    if (magic != kPe32Magic && magic != kPe32PlusMagic)
        return false;
    const bool plus = magic == kPe32PlusMagic;
    if (!readExactly(hal, file, optional + 2, plus ? 238 : 222))
        return false;
    // The header states how many directories it has; index 4 exists only when there are at least
    // 5.
    if (loadLe32(optional + (plus ? 108 : 92)) <= kCertificateDirectory)
        return false;
    // Directory entries take 8 bytes each and start at 96 or 112, so entry 4 is at 96 + 32 = 128
    // or 112 + 32 = 144.
    const std::uint8_t* entry = optional + (plus ? 144 : 128);
    // Unlike the other directories, this one holds a file offset, not an address in the loaded
    // image.
    offset = loadLe32(entry);
    size = loadLe32(entry + 4);
    return size != 0;
}

// A program signed after the archive was appended: the trailer ends at most 976 bytes before
// the certificate table. The position nearest the table wins.
bool locateSignedTrailer(HalInterface& hal, HalFileHandle file, std::uint64_t fileSize, ArchiveTrailer& trailer,
                         std::uint64_t& position)
{
    std::uint32_t tableOffset = 0;
    std::uint32_t tableSize = 0;
    if (!findCertificateTable(hal, file, tableOffset, tableSize))
        return false;
    // Keeps the window's start from wrapping below zero and the table's start within the file.
    if (tableOffset < kSignedTrailerWindow || tableOffset > fileSize)
        return false;
    const std::uint64_t windowStart = tableOffset - kSignedTrailerWindow;
    std::uint8_t window[kSignedTrailerWindow];
    if (!seekTo(hal, file, static_cast<std::int64_t>(windowStart)) || !readExactly(hal, file, window, sizeof window))
        return false;
    // Starts one past the last place where a whole trailer fits, as the condition decrements
    // before the body runs; offset 0 is still tried, and the unsigned counter ends there.
    for (std::uint32_t start = kSignedTrailerWindow - kArchiveTrailerSize + 1; start-- > 0;) {
        if (ArchiveTrailer::parse(window + start, trailer)) {
            position = windowStart + start;
            return true;
        }
    }
    return false;
}

}  // namespace

bool locateArchiveTrailer(HalInterface& hal, HalFileHandle file, std::uint64_t fileSize, ArchiveTrailer& trailer,
                          std::uint64_t& position)
{
    // Tried first, because a signed file ends with its certificates rather than with the trailer.
    if (locateSignedTrailer(hal, file, fileSize, trailer, position))
        return true;
    // Without this the subtraction below would wrap for a shorter file.
    if (fileSize < kArchiveTrailerSize)
        return false;
    std::uint8_t bytes[kArchiveTrailerSize];
    const std::uint64_t at = fileSize - kArchiveTrailerSize;
    if (!seekTo(hal, file, static_cast<std::int64_t>(at)) || !readExactly(hal, file, bytes, sizeof bytes) ||
        !ArchiveTrailer::parse(bytes, trailer))
        return false;
    position = at;
    return true;
}
