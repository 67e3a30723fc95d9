#include "zellibs/zelutils/xml/ByteStream.h"

#include <array>
#include <cstdint>

namespace {

// Counted texts are read in pieces, so that a count taken from a damaged file never makes us
// reserve more than the stream really delivers.
constexpr DWORD kPieceBytes = 64 * 1024;

}  // namespace

bool readCountedText(ByteStream& stream, CString& text)
{
    text.Empty();
    std::array<BYTE, 4> countBytes {};
    DWORD got = 0;
    if (!stream.read(countBytes.data(), 4, &got) || got != 4)
        return false;
    std::uint64_t remaining =
            2ull * (static_cast<std::uint32_t>(countBytes[0]) | static_cast<std::uint32_t>(countBytes[1]) << 8 |
                    static_cast<std::uint32_t>(countBytes[2]) << 16 | static_cast<std::uint32_t>(countBytes[3]) << 24);
    if (remaining == 0)
        return true;

    std::u16string& out = text.str();
    std::array<BYTE, kPieceBytes> piece;
    bool readAny = false;
    bool ended = false;  // a zero unit was seen: the rest is read but not kept
    while (remaining > 0) {
        DWORD want = remaining < kPieceBytes ? static_cast<DWORD>(remaining) : kPieceBytes;
        piece.fill(0);
        DWORD moved = 0;
        if (!stream.read(piece.data(), want, &moved) || moved == 0)
            break;
        readAny = true;
        remaining -= moved;
        // An odd byte at the end of a short read is the low half of a unit whose high half is zero.
        for (DWORD i = 0; i < moved && !ended; i += 2) {
            char16_t unit = static_cast<char16_t>(piece[i] | piece[i + 1] << 8);
            if (unit == 0)
                ended = true;
            else
                out.push_back(unit);
        }
        if (moved < want)
            break;
    }
    return readAny;
}
