// A listener that records what a download tells it, for the downloader's tests: the calls in
// order as short texts, the body, and hooks that let a test act from inside a call.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "httpserver/TestHttpServer.h"
#include "source/kx/instlogic/download/DownloadJob.h"
#include "zellibs/zelutils/digest/Sha1.h"

class RecordingListener : public DownloadListener {
public:
    std::function<bool(std::uint64_t pieceIndex)> onPiece;  // false refuses the piece
    std::function<bool(int code)> onEnd;                    // true asks for a retry

    void onContentLength(DownloadJob&, std::uint64_t length) override { add("length " + std::to_string(length)); }
    void onStart(DownloadJob&) override { add("start"); }
    bool onData(DownloadJob&, std::uint64_t count, const BYTE* bytes) override
    {
        std::uint64_t index;
        {
            std::lock_guard lock(mutex_);
            index = pieces_++;
            body_.insert(body_.end(), bytes, bytes + count);
            largestPiece_ = std::max(largestPiece_, count);
            if (events_.empty() || events_.back() != "data")
                events_.push_back("data");
        }
        return onPiece ? onPiece(index) : true;
    }
    void onFinished(DownloadJob&, int code, bool& retry) override
    {
        retry = onEnd ? onEnd(code) : false;
        add("finished " + std::to_string(code));
        finished_.notify_all();
    }

    // Waits until onFinished came `count` times (at most ten seconds).
    bool waitFinished(int count = 1)
    {
        std::unique_lock lock(mutex_);
        return finished_.wait_for(lock, std::chrono::seconds(10), [&] { return finishCount() >= count; });
    }
    std::vector<std::string> events() const
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::uint8_t> body() const
    {
        std::lock_guard lock(mutex_);
        return body_;
    }
    std::uint64_t pieces() const
    {
        std::lock_guard lock(mutex_);
        return pieces_;
    }
    std::uint64_t largestPiece() const
    {
        std::lock_guard lock(mutex_);
        return largestPiece_;
    }

private:
    void add(std::string event)
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    int finishCount() const
    {
        int n = 0;
        for (const auto& e : events_)
            n += e.rfind("finished", 0) == 0;
        return n;
    }

    mutable std::mutex mutex_;
    std::condition_variable finished_;
    std::vector<std::string> events_;
    std::vector<std::uint8_t> body_;
    std::uint64_t pieces_ = 0;
    std::uint64_t largestPiece_ = 0;
};

inline CString wide(const std::string& text)
{
    return CString(std::u16string(text.begin(), text.end()));
}

// The SHA-1 of the server's pattern of n bytes, as the downloader expects it.
inline CString patternDigest(std::size_t n)
{
    Sha1 sha;
    const std::size_t block = 1u << 20;
    for (std::size_t at = 0; at < n; at += block) {
        const auto bytes = TestHttpServer::pattern(at, std::min(block, n - at));
        sha.update(bytes.data(), bytes.size());
    }
    return sha.hexDigest(Sha1::kDigestSize);
}
