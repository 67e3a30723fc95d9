// zlib streams through the installed zlib's inflater.
#include <zlib.h>

#include <vector>

#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Frees the inflater's state on every way out of inflateEntry once inflateInit has succeeded. It
// holds a reference, so the stream must be declared before the guard.
class InflateGuard {
public:
    explicit InflateGuard(z_stream& stream) : stream_(stream) { }
    ~InflateGuard() { inflateEnd(&stream_); }
    InflateGuard(const InflateGuard&) = delete;
    InflateGuard& operator=(const InflateGuard&) = delete;

private:
    z_stream& stream_;
};

// Inflates one chunk of input; false on damaged data or a refused write.
bool inflateChunk(z_stream& stream, EntrySink& sink, std::vector<std::uint8_t>& out, int& ret)
{
    // A completely filled buffer may mean that the inflater holds more output, so the loop goes on
    // until a call leaves space. With a buffer of 100 bytes and 250 decoded ones, the writes are
    // 100, 100 and 50.
    do {
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        ret = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR is not treated as a failure: when the output ended exactly at the buffer's
        // edge, the extra call can make no progress and answers it, and the loop ends with an
        // empty write.
        if (ret == Z_NEED_DICT || ret == Z_DATA_ERROR || ret == Z_MEM_ERROR || ret == Z_STREAM_ERROR) {
            LogPrintf(u"zlib stream: inflate failed (%d)", ret);
            return false;
        }
        const auto produced = static_cast<DWORD>(out.size() - stream.avail_out);
        if (!sink.write(produced, out.data()))
            return false;
    } while (stream.avail_out == 0);
    return true;
}

}  // namespace

bool inflateEntry(EntrySink& sink, EntryInStream& input, std::uint64_t size)
{
    z_stream stream {};
    if (inflateInit(&stream) != Z_OK) {
        LogPrintf(u"zlib stream: the inflater cannot start");
        return false;
    }
    InflateGuard guard(stream);
    // Comes after the inflater has started, so a failed start leaves the sink untouched.
    sink.begin(size);
    std::vector<std::uint8_t> in(kEntryChunkSize);
    std::vector<std::uint8_t> out(kEntryChunkSize);
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        const std::int32_t got = input.read(in.data(), kEntryChunkSize);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        stream.next_in = in.data();
        stream.avail_in = static_cast<uInt>(got);
        if (!inflateChunk(stream, sink, out, ret))
            return false;
    }
    // A finished stream and an input that ran out both arrive here; the last inflate result tells
    // them apart.
    sink.end();
    if (ret != Z_STREAM_END)
        LogPrintf(u"zlib stream: the input ends before the stream");
    return ret == Z_STREAM_END;
}
