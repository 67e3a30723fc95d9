// LZMA-alone streams through liblzma's raw LZMA1 decoder: the header is read here, so that the
// decoded size is announced before any data and the dictionary is bounded before it is made.
#include <lzma.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/LittleEndian.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr DWORD kLzmaHeaderSize = 13;
// Properties byte: (pb * 5 + lp) * 9 + lc.
constexpr unsigned kPropertiesLimit = 9 * 5 * 5;

class LzmaStreamGuard {
public:
    explicit LzmaStreamGuard(lzma_stream& stream) : stream_(stream) { }
    ~LzmaStreamGuard() { lzma_end(&stream_); }
    LzmaStreamGuard(const LzmaStreamGuard&) = delete;
    LzmaStreamGuard& operator=(const LzmaStreamGuard&) = delete;

private:
    lzma_stream& stream_;
};

int readHeader(EntryInStream& input, std::uint8_t* header)
{
    DWORD have = 0;
    while (have < kLzmaHeaderSize) {
        const std::int32_t got = input.read(header + have, kLzmaHeaderSize - have);
        if (got < 0)
            return LZMA_DECODE_READ_ERROR;
        if (got == 0)
            return LZMA_DECODE_INPUT_END;
        have += static_cast<DWORD>(got);
    }
    return LZMA_DECODE_OK;
}

// The decoder's options from the header. The decoder never looks further back than the bytes it
// has produced, so a recorded size bounds the dictionary it needs.
int optionsFromHeader(const std::uint8_t* header, std::uint64_t size, lzma_options_lzma& options)
{
    unsigned properties = header[0];
    if (properties >= kPropertiesLimit) {
        LogPrintf(u"LZMA stream: properties byte 0x%02X out of range", properties);
        return LZMA_DECODE_UNSUPPORTED;
    }
    options.lc = properties % 9;
    properties /= 9;
    options.lp = properties % 5;
    options.pb = properties / 5;
    std::uint64_t dictionary = loadLe32(header + 1);
    if (size != kEntrySizeUnknown)
        dictionary = std::min(dictionary, size);
    dictionary = std::max<std::uint64_t>(dictionary, LZMA_DICT_SIZE_MIN);
    if (dictionary > kLzmaMaxDictionary) {
        LogPrintf(u"LZMA stream: a dictionary of %I64u bytes is more than %u", dictionary, kLzmaMaxDictionary);
        return LZMA_DECODE_UNSUPPORTED;
    }
    options.dict_size = static_cast<std::uint32_t>(dictionary);
    // The end marker may follow a recorded size; without a size it is required.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(options, size);
    return LZMA_DECODE_OK;
}

int resultOf(lzma_ret ret)
{
    switch (ret) {
    case LZMA_MEM_ERROR:
        return LZMA_DECODE_MEMORY;
    case LZMA_OPTIONS_ERROR:
        return LZMA_DECODE_UNSUPPORTED;
    case LZMA_BUF_ERROR:
        return LZMA_DECODE_INPUT_END;
    default:
        return LZMA_DECODE_DATA_ERROR;
    }
}

// The input of a decoding loop: the chunk the decoder takes from, whether the input ended, and
// whether a read failed after the step had decoded bytes (the next step answers it).
struct LzmaInput {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kEntryChunkSize);
    bool ended = false;
    bool failed = false;
};

// One step of a decoding loop: decodes into `out` until it is full or the stream ends or fails,
// refilling the input whenever the decoder has taken it all, and cuts `out` to what was produced
// (to be written even when the step fails, except on a read error: a read that fails once bytes
// were produced ends the step with them, and the next step answers the error). A chunk is thus
// full whatever the input's chunks decode to, so that the writer takes as few as it can. `more`
// is set while the stream goes on. The decoder knows the recorded size: it stops there and
// answers the end only when the stream ends there too (with or without its end marker), so its
// answer is looked at before anything else.
int decodeStep(lzma_stream& stream, EntryInStream& input, LzmaInput& in, std::vector<std::uint8_t>& out, bool& more)
{
    more = false;
    if (in.failed)
        return LZMA_DECODE_READ_ERROR;
    out.resize(kEntryChunkSize);
    stream.next_out = out.data();
    stream.avail_out = out.size();
    lzma_ret ret = LZMA_OK;
    while (ret == LZMA_OK && stream.avail_out > 0) {
        if (stream.avail_in == 0 && !in.ended) {
            const std::int32_t got = input.read(in.bytes.data(), kEntryChunkSize);
            if (got < 0 && stream.avail_out == out.size())
                return LZMA_DECODE_READ_ERROR;
            if (got < 0) {
                in.failed = true;
                break;
            }
            in.ended = got == 0;
            stream.next_in = in.bytes.data();
            stream.avail_in = static_cast<size_t>(got);
        }
        ret = lzma_code(&stream, in.ended ? LZMA_FINISH : LZMA_RUN);
    }
    out.resize(out.size() - stream.avail_out);
    more = ret == LZMA_OK;
    return ret == LZMA_OK || ret == LZMA_STREAM_END ? LZMA_DECODE_OK : resultOf(ret);
}

int decodeLoop(lzma_stream& stream, EntrySink& sink, EntryInStream& input)
{
    LzmaInput in;
    std::vector<std::uint8_t> out(kEntryChunkSize);
    for (;;) {
        bool more = false;
        const int result = decodeStep(stream, input, in, out, more);
        if (result == LZMA_DECODE_READ_ERROR)
            return result;
        if (!sink.write(static_cast<DWORD>(out.size()), out.data()))
            return LZMA_DECODE_WRITE_ERROR;
        if (!more)
            return result;
    }
}

// Decoded chunks passed from the decoding thread to the writing one: a few buffers go round, so
// that decoding runs at most that far ahead of the writes. A side that finds nothing to take
// sleeps until half the buffers are there for it (or the other side ended): each sleep and each
// wake-up costs a system call on both sides, so the side that runs ahead is woken for several of
// the other's buffers at once rather than for each.
class DecodedChunks {
public:
    static constexpr size_t kBuffers = 4;
    static constexpr size_t kWakeAt = kBuffers / 2;

    DecodedChunks() : spare_(kBuffers, std::vector<std::uint8_t>(kEntryChunkSize)) { }

    // The decoder's side: an empty buffer to fill; false once the writer stopped.
    bool takeSpare(std::vector<std::uint8_t>& buffer)
    {
        std::unique_lock lock(mutex_);
        if (spare_.empty())
            spareReady_.wait(lock, [this] { return stopped_ || spare_.size() >= kWakeAt; });
        if (stopped_)
            return false;
        buffer = std::move(spare_.back());
        spare_.pop_back();
        return true;
    }
    void pass(std::vector<std::uint8_t> buffer) { put(full_, std::move(buffer), fullReady_); }
    void finish(int result)
    {
        const std::lock_guard lock(mutex_);
        result_ = result;
        finished_ = true;
        fullReady_.notify_all();
    }

    // The writer's side: the next decoded buffer; false at the end, with the decoder's result.
    bool next(std::vector<std::uint8_t>& buffer, int& result)
    {
        std::unique_lock lock(mutex_);
        if (full_.empty())
            fullReady_.wait(lock, [this] { return finished_ || full_.size() >= kWakeAt; });
        if (full_.empty()) {
            result = result_;
            return false;
        }
        buffer = std::move(full_.front());
        full_.pop_front();
        return true;
    }
    void giveBack(std::vector<std::uint8_t> buffer) { put(spare_, std::move(buffer), spareReady_); }
    void stop()
    {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        spareReady_.notify_all();
    }

private:
    // A side asleep is woken only once enough buffers are there for it: a notice without a
    // sleeper costs nothing.
    template <typename Buffers>
    void put(Buffers& buffers, std::vector<std::uint8_t> buffer, std::condition_variable& ready)
    {
        const std::lock_guard lock(mutex_);
        buffers.push_back(std::move(buffer));
        if (buffers.size() >= kWakeAt)
            ready.notify_one();
    }

    std::mutex mutex_;
    std::condition_variable spareReady_;  // the decoder sleeps on it
    std::condition_variable fullReady_;   // the writer sleeps on it
    std::vector<std::vector<std::uint8_t>> spare_;
    std::deque<std::vector<std::uint8_t>> full_;
    bool finished_ = false;
    bool stopped_ = false;
    int result_ = LZMA_DECODE_OK;
};

// The decoding thread's loop: as decodeLoop, into the buffers that go round.
int decodeInto(lzma_stream& stream, DecodedChunks& chunks, EntryInStream& input)
{
    LzmaInput in;
    std::vector<std::uint8_t> out;
    for (;;) {
        if (!chunks.takeSpare(out))
            return LZMA_DECODE_WRITE_ERROR;  // the writer stopped: its result stands
        bool more = false;
        const int result = decodeStep(stream, input, in, out, more);
        if (result == LZMA_DECODE_READ_ERROR)
            return result;
        chunks.pass(std::move(out));
        if (!more)
            return result;
    }
}

// Decodes on a thread of its own while this thread writes; the same result as decodeLoop. Without
// a thread to be had, decodes here.
int decodeBeside(lzma_stream& stream, EntrySink& sink, EntryInStream& input)
{
    DecodedChunks chunks;
    std::thread decoder;
    try {
        decoder = std::thread([&] { chunks.finish(decodeInto(stream, chunks, input)); });
    } catch (const std::system_error&) {
        return decodeLoop(stream, sink, input);
    }
    std::vector<std::uint8_t> buffer;
    int result = LZMA_DECODE_OK;
    bool refused = false;
    while (chunks.next(buffer, result)) {
        if (!sink.write(static_cast<DWORD>(buffer.size()), buffer.data())) {
            refused = true;
            chunks.stop();
            break;
        }
        chunks.giveBack(std::move(buffer));
    }
    decoder.join();
    return refused ? LZMA_DECODE_WRITE_ERROR : result;
}

}  // namespace

int decodeLzmaStream(EntrySink& sink, EntryInStream& input, LzmaPlacement placement)
{
    std::uint8_t header[kLzmaHeaderSize];
    if (const int result = readHeader(input, header); result != LZMA_DECODE_OK)
        return result;
    const std::uint64_t size = loadLe64(header + 5);
    sink.begin(size);
    lzma_options_lzma options {};
    if (const int result = optionsFromHeader(header, size, options); result != LZMA_DECODE_OK)
        return result;
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&stream, filters);
    LzmaStreamGuard guard(stream);
    if (init != LZMA_OK) {
        LogPrintf(u"LZMA stream: the decoder cannot start (%d)", static_cast<int>(init));
        return resultOf(init);
    }
    const bool beside = placement == LzmaPlacement::beside ||
                        (placement == LzmaPlacement::bySize && size != kEntrySizeUnknown && size >= kLzmaBesideFrom);
    const int result = beside ? decodeBeside(stream, sink, input) : decodeLoop(stream, sink, input);
    sink.end();
    return result;
}
