/*
 * Writes what a ByteSource delivers in the stored form of an archive method, working through 64
 * KiB buffers so that a large source is not held in memory at once. encodeSource picks the method.
 * Copying passes chunks straight through, while the LZMA and deflate paths each set up a library
 * stream and give encodeLoop a step lambda that runs it. Output written before a failure stays in
 * the file, so a false result means the output is incomplete.
 */
#include "Encoders.h"

#include <lzma.h>
#include <zlib.h>

#include <vector>

#include "source/kx/instlogic/archive/LittleEndian.h"

namespace {

constexpr size_t kChunk = 65536;

bool put(std::FILE* out, const std::uint8_t* bytes, size_t count, std::string& error)
{
    if (count == 0 || std::fwrite(bytes, 1, count, out) == count)
        return true;
    error = "cannot write the output";
    return false;
}

// Reads the next chunk; `ended` when the source is exhausted.
bool pull(ByteSource& source, std::vector<std::uint8_t>& in, size_t& got, bool& ended, std::string& error)
{
    // PackageStream::read tells its end from a failure by whether error is empty, so an old
    // message would turn a normal end into a failure.
    error.clear();
    if (!source.read(in.data(), in.size(), got, error))
        return false;
    // Only zero bytes mean the end. A short chunk does not, since a package stream stops short at
    // the edge of its header and of each record.
    ended = got == 0;
    return true;
}

bool copySource(ByteSource& source, std::FILE* out, std::string& error)
{
    std::vector<std::uint8_t> in(kChunk);
    for (;;) {
        size_t got = 0;
        bool ended = false;
        if (!pull(source, in, got, ended, error))
            return false;
        if (ended)
            return true;
        if (!put(out, in.data(), got, error))
            return false;
    }
}

// Feeds the source to an encoder stream (liblzma's or zlib's) chunk by chunk and writes what it
// puts out. `step(finish, finished, error)` runs the encoder once over the stream's buffers.
template <typename Stream, typename Step>
bool encodeLoop(ByteSource& source, std::FILE* out, Stream& stream, Step step, std::string& error)
{
    std::vector<std::uint8_t> in(kChunk);
    std::vector<std::uint8_t> outBuffer(kChunk);
    bool ended = false;
    for (;;) {
        // The encoder reads directly from in, so it is refilled only when all of it has been
        // consumed. Once the source has ended, the loop keeps calling step with finish set.
        if (stream.avail_in == 0 && !ended) {
            size_t got = 0;
            if (!pull(source, in, got, ended, error))
                return false;
            stream.next_in = in.data();
            stream.avail_in = static_cast<decltype(stream.avail_in)>(got);
        }
        stream.next_out = outBuffer.data();
        stream.avail_out = static_cast<decltype(stream.avail_out)>(outBuffer.size());
        bool finished = false;
        // avail_out is the unused part of the buffer: 65000 left of 65536 means 536 bytes to
        // write.
        if (!step(ended, finished, error) || !put(out, outBuffer.data(), outBuffer.size() - stream.avail_out, error))
            return false;
        if (finished)
            return true;
    }
}

bool encodeLzma(ByteSource& source, std::FILE* out, std::string& error, std::uint32_t preset)
{
    lzma_options_lzma options {};
    if (lzma_lzma_preset(&options, preset)) {
        error = "no LZMA preset " + std::to_string(preset);
        return false;
    }
    // These replace the preset's own choices because the header states them from constants: (pb 2
    // * 5 + lp 0) * 9 + lc 3 = 93 = 0x5D.
    options.dict_size = kLzmaDictionary;
    options.lc = 3;
    options.lp = 0;
    options.pb = 2;
    options.ext_flags = 0;  // the size in the header ends the stream: no end marker
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
        error = "the LZMA encoder cannot start";
        return false;
    }
    // The raw encoder emits no header, so its 13 bytes are built here: 1 of properties, 4 of
    // dictionary size, 8 of decoded size.
    std::vector<std::uint8_t> header;
    header.push_back(kLzmaProperties);
    appendLe32(header, kLzmaDictionary);
    appendLe64(header, source.size());
    const auto step = [&stream](bool finish, bool& finished, std::string& stepError) {
        const lzma_ret ret = lzma_code(&stream, finish ? LZMA_FINISH : LZMA_RUN);
        finished = ret == LZMA_STREAM_END;
        if (ret != LZMA_OK && !finished)
            stepError = "LZMA encoding failed (" + std::to_string(ret) + ")";
        return ret == LZMA_OK || finished;
    };
    // The encoder is released below whether or not this succeeds.
    const bool ok = put(out, header.data(), header.size(), error) && encodeLoop(source, out, stream, step, error);
    lzma_end(&stream);
    return ok;
}

bool encodeDeflate(ByteSource& source, std::FILE* out, std::string& error)
{
    z_stream stream {};
    if (deflateInit(&stream, Z_DEFAULT_COMPRESSION) != Z_OK) {
        error = "the deflater cannot start";
        return false;
    }
    const auto step = [&stream](bool finish, bool& finished, std::string& stepError) {
        const int ret = deflate(&stream, finish ? Z_FINISH : Z_NO_FLUSH);
        finished = ret == Z_STREAM_END;
        if (ret == Z_STREAM_ERROR)
            stepError = "deflate failed";
        // Z_BUF_ERROR only reports a pass without progress, so it does not stop the loop.
        return ret != Z_STREAM_ERROR;
    };
    const bool ok = encodeLoop(source, out, stream, step, error);
    deflateEnd(&stream);
    return ok;
}

}  // namespace

bool encodeSource(ByteSource& source, std::uint32_t method, std::FILE* out, std::string& error,
                  std::uint32_t lzmaPreset)
{
    switch (method) {
    case 0:
        return copySource(source, out, error);
    case 1:
        return encodeLzma(source, out, error, lzmaPreset);
    case 2:
        return encodeDeflate(source, out, error);
    default:
        error = "unknown method " + std::to_string(method);
        return false;
    }
}
