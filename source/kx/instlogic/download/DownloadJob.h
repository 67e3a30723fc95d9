// One file to fetch: its url, the SHA-1 its body must have, the time-out of its request, and
// the listener that receives the body. Shared by the downloader's queue, its worker and the caller,
// who keeps it to follow or cancel the download.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/instlogic/download/DownloadListener.h"

// Result codes of a download, as the listener's onFinished gets them.
enum DownloadResult : int {
    DOWNLOAD_OK = 0,               // complete, size and digest correct
    DOWNLOAD_OPEN_FAILED = 1,      // the url, the session, the connection or the request could not be made
    DOWNLOAD_REQUEST_FAILED = 2,   // the request was not sent, or the answer is no 2xx status
    DOWNLOAD_TRANSFER_FAILED = 3,  // reading failed, or the size or the digest is wrong
    DOWNLOAD_REFUSED = 4,          // the listener refused a piece
    DOWNLOAD_CANCELLED = 5,        // cancel, cancelAll or the downloader's end
};

// What a job's body may be. Every job states its bounds, so that no answer from outside is taken
// without end: a body longer than maxBytes, or announced longer, fails the job before the listener
// sees the excess; a job with a deadline fails once its answer has taken kDeadlineTimeouts of its
// time-outs. Whatever the bounds, an answer slower than the platform's lowest rate fails as timed out.
struct DownloadBounds {
    static constexpr std::uint64_t kMaxTextBytes = std::uint64_t(16) << 20;
    static constexpr DWORD kDeadlineTimeouts = 4;

    // A text held in memory: the bulletin, the licence, a language file. At most 16 MiB, within
    // the deadline.
    static DownloadBounds text() { return {kMaxTextBytes, true}; }
    // A file whose size was announced beforehand (the bulletin's size of a package); 0: as long as
    // the answer's "Content-Length:" says. No deadline: a large file may take long on a slow link.
    static DownloadBounds file(std::uint64_t size) { return {size, false}; }

    std::uint64_t maxBytes = 0;  // 0: the announced length
    bool deadline = false;
};

class DownloadJob {
public:
    enum State : int { Queued = 0, Running = 1, Cancelled = 2, Done = 3 };

    // expectedDigest: 40 upper-case hexadecimal digits, or empty for no check. timeoutMs: connect
    // and receive time-out, 0 for the defaults.
    DownloadJob(CString url, CString expectedDigest, DWORD timeoutMs, DownloadListener* listener, DownloadBounds bounds)
        : url_(std::move(url)),
          digest_(std::move(expectedDigest)),
          timeoutMs_(timeoutMs),
          listener_(listener),
          bounds_(bounds)
    {
    }
    DownloadJob(const DownloadJob&) = delete;
    DownloadJob& operator=(const DownloadJob&) = delete;

    const CString& url() const { return url_; }
    const CString& expectedDigest() const { return digest_; }
    DWORD timeoutMs() const { return timeoutMs_; }
    DownloadListener* listener() const { return listener_; }
    const DownloadBounds& bounds() const { return bounds_; }
    State state() const { return state_.load(); }

private:
    friend class Downloader;

    const CString url_;
    const CString digest_;
    const DWORD timeoutMs_;
    DownloadListener* const listener_;  // not owned
    const DownloadBounds bounds_;
    std::atomic<State> state_ {Queued};  // changed under the downloader's mutex

    // Held around every call of the listener, so that calls never overlap and a cancel waits for
    // the call in progress before it reports the end.
    std::mutex listenerMutex_;
    std::atomic<std::thread::id> listenerThread_ {};  // the thread inside a listener call, if any
    bool finishOwed_ = false;                         // cancelled from inside its own listener call: report on return
};
