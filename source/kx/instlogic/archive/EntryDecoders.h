// The decoders of an entry's stored bytes: a plain copy, LZMA-alone streams (liblzma) and zlib
// streams (zlib). Each works through fixed buffers, so an entry of any size passes into its sink
// without being held whole.
#pragma once

#include <cstdint>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/archive/EntryInStream.h"
#include "source/kx/instlogic/archive/EntrySink.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"

// Bytes per read and per write of every decoder.
constexpr DWORD kEntryChunkSize = 65536;

// Results of decodeLzmaStream.
constexpr int LZMA_DECODE_OK = 0;
constexpr int LZMA_DECODE_DATA_ERROR = 1;   // damaged data, or a stream that ends without its end
constexpr int LZMA_DECODE_MEMORY = 2;       // the decoder's state could not be made
constexpr int LZMA_DECODE_UNSUPPORTED = 4;  // properties out of range, or a dictionary too large
constexpr int LZMA_DECODE_INPUT_END = 6;    // the input ends inside the stream
constexpr int LZMA_DECODE_READ_ERROR = 8;
constexpr int LZMA_DECODE_WRITE_ERROR = 9;  // the sink refused bytes

// The largest dictionary a stream may make the decoder hold. A stream that records its decoded
// size never needs more dictionary than that size, so its dictionary is cut down to it first.
constexpr std::uint32_t kLzmaMaxDictionary = 256u << 20;

// begin(size) and the bytes, read from the input in chunks; false on a short read or a refused
// write. The sink's end is left to the caller.
bool copyStoredBytes(EntrySink& sink, EntryInStream& input, std::uint64_t size);

// An LZMA-alone stream: 13 header bytes (properties, dictionary size, decoded size or all ones),
// then the data. Announces the header's size, decodes, then calls the sink's end (its result
// ignored) once the decoder's state was made. With a recorded size the stream must end after that
// many bytes (its end marker may follow); without one it needs its end marker. Bytes after the
// stream's end are ignored.
// A stream of a recorded size of kLzmaBesideFrom bytes or more is decoded on a thread of its own
// while the caller's thread gives the sink what was decoded (a feature's package of many files
// then writes its files while the next ones decode); the sink is called on the caller's thread
// alone, in the same order, and a refused write stops the decoding. `placement` chooses otherwise
// for tests.
constexpr std::uint64_t kLzmaBesideFrom = 1u << 20;
enum class LzmaPlacement { bySize, inCaller, beside };
int decodeLzmaStream(EntrySink& sink, EntryInStream& input, LzmaPlacement placement = LzmaPlacement::bySize);

// A zlib stream. Announces `size`, inflates, calls the sink's end after the input ran out or the
// stream ended; true only when the stream ended. An inflater that cannot start leaves the sink
// untouched.
bool inflateEntry(EntrySink& sink, EntryInStream& input, std::uint64_t size);

// LZMA-alone data that is not in the payload archive (downloaded or cached packages).
// From the current position of an open file, reading at most `count` bytes.
bool decodeLzmaEntry(HalInterface& hal, HalFileHandle file, std::uint64_t count, EntrySink& sink);
// From the first `length` bytes of `source` (0: all of it; a larger length is cut to the vector);
// fails once the result would pass `limit` bytes.
bool decodeLzmaBuffer(const std::vector<std::uint8_t>& source, std::uint32_t length,
                      std::vector<std::uint8_t>& destination,
                      std::uint64_t limit = MemoryEntrySink::kMemorySinkLimit);
bool decodeLzmaBufferToSink(const std::vector<std::uint8_t>& source, std::uint32_t length, EntrySink& sink);
