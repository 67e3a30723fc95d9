// Fetches files over HTTP for the whole installer: a queue of jobs served one at a time by one
// worker thread, each body streamed to its job's listener while its SHA-1 is computed, the size
// checked against "Content-Length:" and the digest against the job's expected text, and the body
// held to the job's bounds (its size, its deadline). Also tells by a HEAD request whether a file is
// on the server with a given size.
//
// No lock is held while a listener is called. Once cancelAll was called, every job (running,
// queued, or queued later) ends with DOWNLOAD_CANCELLED for the rest of the run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/download/DownloadJob.h"

class Downloader {
public:
    Downloader() = default;
    // Stops the worker (a transfer ends at its next piece, queued jobs are reported cancelled) and
    // joins it.
    ~Downloader();
    Downloader(const Downloader&) = delete;
    Downloader& operator=(const Downloader&) = delete;

    // Queues a job and wakes the worker, starting it on first use. The listener must outlive the
    // job's onFinished.
    std::shared_ptr<DownloadJob> enqueue(const CString& url, const CString& expectedDigest, DWORD timeoutMs,
                                         DownloadListener* listener, DownloadBounds bounds);
    // Takes a queued job off the queue or stops a running one: its listener hears onFinished with
    // DOWNLOAD_CANCELLED once, from here, after any listener call in progress has returned. A job
    // already cancelled or done is left alone.
    void cancel(const std::shared_ptr<DownloadJob>& job);
    // Cancels every job, now and for the rest of the run.
    void cancelAll();

    // HEAD request on the calling thread: true when it succeeded with a 2xx status and, unless
    // expectedSize is 0, announced exactly that "Content-Length:".
    bool checkRemoteFile(const CString& url, DWORD timeoutMs, std::uint64_t expectedSize) const;

    // The process-wide choice of the environment's proxy over a direct connection (off at start).
    static void setUseSystemProxy(bool use);
    static bool getUseSystemProxy();
    // Every request's time-out from now on, whatever its caller asks (0: the caller's); tests
    // shorten it.
    static void setTimeoutForTests(DWORD timeoutMs);

private:
    void workerLoop();
    std::shared_ptr<DownloadJob> takeNextJob();
    void perform(const std::shared_ptr<DownloadJob>& job);
    int receive(DownloadJob& job);
    static DWORD timeoutOf(DWORD requested);
    // Runs one listener call for the job unless it was cancelled; false when it was (or when the
    // call cancelled it).
    template <class Call> bool notify(DownloadJob& job, Call&& call);
    static void reportCancelled(DownloadJob& job);
    bool stopping() const { return stop_ || cancelAll_; }

    std::mutex mutex_;  // the queue, the worker's start and every job's state
    std::condition_variable wake_;
    std::vector<std::shared_ptr<DownloadJob>> queue_;
    std::thread worker_;
    std::atomic<bool> stop_ {false};
    std::atomic<bool> cancelAll_ {false};
};
