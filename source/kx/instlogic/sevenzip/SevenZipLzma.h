// The LZMA stream of 7z archives: raw LZMA data without header and without end marker, the
// decoded size kept by the archive's header. The five property bytes are the properties byte
// ((pb * 5 + lp) * 9 + lc) followed by the dictionary size as 32 bits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

using LzmaProperties = std::array<std::uint8_t, 5>;

// Fills the buffer: bytes read, 0 at the end of the input, -1 on an error.
using LzmaInput = std::function<std::int64_t(std::uint8_t* buffer, size_t size)>;
// Takes produced bytes; false stops the coding.
using LzmaOutput = std::function<bool(const std::uint8_t* bytes, size_t size)>;

enum class LzmaResult {
    Ok,
    DataError,    // damaged data, or a stream that ends before the decoded size
    InputEnd,     // the input ends inside the stream
    ReadError,    // the input reported an error
    Stopped,      // the output refused bytes
    Unsupported,  // properties out of range, or a dictionary too large
    Memory,       // the coder's state could not be made
};

// Dictionary of the archives we write: 2 MiB, the level-5 settings besides (lc 3, lp 0, pb 2,
// normal mode, 32 fast bytes, binary-tree match finder with 4 hash bytes), one thread.
constexpr std::uint32_t kSevenZipDictionarySize = 0x200000;
// Dictionaries a stream may ask of the decoder, after cutting them to the decoded size.
constexpr std::uint32_t kSevenZipMaxDictionary = 256u << 20;

// Compresses all of the input; `properties` receives the five property bytes.
LzmaResult encodeSevenZipLzma(const LzmaInput& input, const LzmaOutput& output, LzmaProperties& properties);
// Decodes until `size` bytes came out; an end marker is allowed only there.
LzmaResult decodeSevenZipLzma(const LzmaProperties& properties, std::uint64_t size, const LzmaInput& input,
                              const LzmaOutput& output);
