// Both directions through liblzma's raw LZMA1 coders (the variant that writes no end marker).
#include "source/kx/instlogic/sevenzip/SevenZipLzma.h"

#include <lzma.h>

#include <algorithm>
#include <vector>

namespace {

constexpr size_t kPieceSize = 65536;
// Property bytes run up to 224, which is pb 4, lp 4, lc 8: (4 * 5 + 4) * 9 + 8.
constexpr unsigned kPropertiesLimit = 9 * 5 * 5;

class LzmaStream {
public:
    LzmaStream() = default;
    // Frees the coder's memory on every return path. It is also valid when the coder was never
    // started, because the stream begins as LZMA_STREAM_INIT.
    ~LzmaStream() { lzma_end(&stream); }
    LzmaStream(const LzmaStream&) = delete;
    LzmaStream& operator=(const LzmaStream&) = delete;

    lzma_stream stream = LZMA_STREAM_INIT;
};

LzmaResult resultOf(lzma_ret ret)
{
    switch (ret) {
    case LZMA_MEM_ERROR:
        return LzmaResult::Memory;
    case LZMA_OPTIONS_ERROR:
        return LzmaResult::Unsupported;
    case LZMA_BUF_ERROR:
        return LzmaResult::InputEnd;
    default:
        return LzmaResult::DataError;
    }
}

// Reads the next piece once the coder has taken the last one; false on a read error.
bool refill(lzma_stream& stream, std::vector<std::uint8_t>& in, const LzmaInput& input, bool& inputEnded)
{
    // Input the coder has not taken yet must stay in place, since next_in points into the buffer.
    // After the end, the source is not asked again.
    if (stream.avail_in != 0 || inputEnded)
        return true;
    const std::int64_t got = input(in.data(), in.size());
    if (got < 0)
        return false;
    inputEnded = got == 0;
    stream.next_in = in.data();
    stream.avail_in = static_cast<size_t>(got);
    return true;
}

}  // namespace

LzmaResult encodeSevenZipLzma(const LzmaInput& input, const LzmaOutput& output, LzmaProperties& properties)
{
    lzma_options_lzma options {};
    // The preset function returns true on failure. It fills the whole structure, so the dictionary
    // size and flags have to be set after it.
    if (lzma_lzma_preset(&options, 5))
        return LzmaResult::Unsupported;
    options.dict_size = kSevenZipDictionarySize;
    options.ext_flags = 0;  // no end marker: the header keeps the size
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    LzmaStream coder;
    const lzma_ret started = lzma_raw_encoder(&coder.stream, filters);
    if (started != LZMA_OK)
        return resultOf(started);
    // With lc 3, lp 0 and pb 2 this is (2 * 5 + 0) * 9 + 3 = 93. The dictionary size follows,
    // least significant byte first.
    properties[0] = static_cast<std::uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
    for (int i = 0; i < 4; ++i)
        properties[1 + i] = static_cast<std::uint8_t>(options.dict_size >> (8 * i));

    std::vector<std::uint8_t> in(kPieceSize);
    std::vector<std::uint8_t> out(kPieceSize);
    lzma_stream& stream = coder.stream;
    bool inputEnded = false;
    stream.next_out = out.data();
    stream.avail_out = out.size();
    for (;;) {
        if (!refill(stream, in, input, inputEnded))
            return LzmaResult::ReadError;
        // LZMA_FINISH starts only once the input has returned 0, and is then kept until
        // LZMA_STREAM_END, as liblzma requires.
        const lzma_ret ret = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        // Output is passed on in full pieces, except for the remainder at the end of the stream.
        if (stream.avail_out == 0 || ret == LZMA_STREAM_END) {
            if (!output(out.data(), out.size() - stream.avail_out))
                return LzmaResult::Stopped;
            stream.next_out = out.data();
            stream.avail_out = out.size();
        }
        if (ret == LZMA_STREAM_END)
            return LzmaResult::Ok;
        if (ret != LZMA_OK)
            return resultOf(ret);
    }
}

LzmaResult decodeSevenZipLzma(const LzmaProperties& properties, std::uint64_t size, const LzmaInput& input,
                              const LzmaOutput& output)
{
    if (size == 0)
        return LzmaResult::Ok;
    unsigned byte = properties[0];
    if (byte >= kPropertiesLimit)
        return LzmaResult::Unsupported;
    lzma_options_lzma options {};
    // Undoes the packing done by the encoder: 93 gives lc 3, then 10 gives lp 0 and pb 2.
    // Combinations liblzma does not support are rejected when the decoder starts.
    options.lc = byte % 9;
    byte /= 9;
    options.lp = byte % 5;
    options.pb = byte / 5;
    // The decoder never looks further back than what it produced: the size bounds the dictionary.
    std::uint64_t dictionary = std::uint64_t(properties[1]) | std::uint64_t(properties[2]) << 8 |
                               std::uint64_t(properties[3]) << 16 | std::uint64_t(properties[4]) << 24;
    // A 2 MiB dictionary for 100000 decoded bytes shrinks to 100000, while tiny sizes are raised
    // to liblzma's minimum. The limit is tested afterwards, so a large declared dictionary does
    // not reject a small stream, and the cast to 32 bits below cannot lose bits.
    dictionary = std::max<std::uint64_t>(std::min(dictionary, size), LZMA_DICT_SIZE_MIN);
    if (dictionary > kSevenZipMaxDictionary)
        return LzmaResult::Unsupported;
    options.dict_size = static_cast<std::uint32_t>(dictionary);
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    // Without an end marker, the decoder needs the size to know where the data stops.
    lzma_set_ext_size(options, size);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    LzmaStream coder;
    const lzma_ret started = lzma_raw_decoder(&coder.stream, filters);
    if (started != LZMA_OK)
        return resultOf(started);

    std::vector<std::uint8_t> in(kPieceSize);
    std::vector<std::uint8_t> out(kPieceSize);
    lzma_stream& stream = coder.stream;
    std::uint64_t remaining = size;
    bool inputEnded = false;
    for (;;) {
        if (!refill(stream, in, input, inputEnded))
            return LzmaResult::ReadError;
        // Capping the room at what remains keeps the output from exceeding the requested size and
        // the subtraction below from wrapping.
        const size_t room = static_cast<size_t>(std::min<std::uint64_t>(remaining, out.size()));
        stream.next_out = out.data();
        stream.avail_out = room;
        const lzma_ret ret = lzma_code(&stream, inputEnded ? LZMA_FINISH : LZMA_RUN);
        const size_t produced = room - stream.avail_out;
        remaining -= produced;
        if (produced != 0 && !output(out.data(), produced))
            return LzmaResult::Stopped;
        // Tested before ret, so reaching the size counts as success whatever the coder returned
        // with the last bytes.
        if (remaining == 0)
            return LzmaResult::Ok;
        if (ret == LZMA_STREAM_END)
            return LzmaResult::DataError;
        if (ret != LZMA_OK)
            return resultOf(ret);
        // liblzma reports LZMA_BUF_ERROR only after repeated calls without progress; this detects
        // a truncated stream on the first one.
        if (inputEnded && produced == 0 && stream.avail_in == 0)
            return LzmaResult::InputEnd;
    }
}
