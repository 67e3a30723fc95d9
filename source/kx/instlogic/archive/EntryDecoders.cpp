/*
 * Moves an entry's bytes into a sink, either copied as they are or through the LZMA decoder. The
 * file and buffer variants differ only in the input stream they wrap around their source; both run
 * decodeLzmaStream, log its result and reduce it to true or false.
 */
#include "source/kx/instlogic/archive/EntryDecoders.h"

#include <algorithm>

#include "source/kx/instlogic/archive/FileRangeInStream.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "source/kx/instlogic/archive/MemoryInStream.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// A destination that refused bytes has said why; only a decoding of its own is called failed.
void logLzmaFailure(const WCHAR* what, int result)
{
    if (result == LZMA_DECODE_WRITE_ERROR)
        LogPrintf(u"%s: not decoded, its destination took no more", what);
    else if (result != LZMA_DECODE_OK)
        LogPrintf(u"%s: decoding failed (%d)", what, result);
}

}  // namespace

bool copyStoredBytes(EntrySink& sink, EntryInStream& input, std::uint64_t size)
{
    sink.begin(size);
    std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min<std::uint64_t>(size, kEntryChunkSize)));
    for (std::uint64_t remaining = size; remaining > 0;) {
        const auto ask = static_cast<DWORD>(std::min<std::uint64_t>(remaining, kEntryChunkSize));
        const std::int32_t got = input.read(buffer.data(), ask);
        // A short read is final and is not tried again, so the input has to fill every request as
        // long as it has bytes.
        if (got < 0 || static_cast<DWORD>(got) != ask) {
            LogPrintf(u"Stored entry cut short: %I64u of %I64u bytes missing", remaining, size);
            return false;
        }
        if (!sink.write(ask, buffer.data()))
            return false;
        remaining -= ask;
    }
    return true;
}

bool decodeLzmaEntry(HalInterface& hal, HalFileHandle file, std::uint64_t count, EntrySink& sink)
{
    FileRangeInStream input(hal, file, count);
    const int result = decodeLzmaStream(sink, input);
    logLzmaFailure(u"LZMA file data", result);
    return result == LZMA_DECODE_OK;
}

bool decodeLzmaBufferToSink(const std::vector<std::uint8_t>& source, std::uint32_t length, EntrySink& sink)
{
    // For a source of 100 bytes, a length of 0 gives 100, 40 gives 40 and 500 gives 100.
    const std::uint64_t size = length == 0 ? source.size() : std::min<std::uint64_t>(length, source.size());
    MemoryInStream input(source.data(), size);
    const int result = decodeLzmaStream(sink, input);
    logLzmaFailure(u"LZMA buffer", result);
    return result == LZMA_DECODE_OK;
}

bool decodeLzmaBuffer(const std::vector<std::uint8_t>& source, std::uint32_t length,
                      std::vector<std::uint8_t>& destination, std::uint64_t limit)
{
    // The sink holds the limit, so the decoding stops through a refused write and not through a
    // check here.
    MemoryEntrySink sink(destination, limit);
    return decodeLzmaBufferToSink(source, length, sink);
}
