/*
 * Runs queued downloads on one lazily started worker, which takes a job, streams its body to the
 * listener and reports one result for each attempt that was not cancelled singly. The queue and
 * the job states change under the downloader's mutex, while listener calls are serialised by a
 * mutex in the job, taken only after the first is released. A single cancel marks the job and
 * reports the end itself, so the worker then stays silent. Cancelling everything or stopping only
 * raises a flag, and the worker reports the jobs it finds affected.
 */
#include "source/kx/instlogic/download/Downloader.h"

#include <algorithm>
#include <chrono>

#include "platform/base/WinError.h"
#include "source/kx/instlogic/download/HttpRequest.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "zellibs/zelutils/digest/Sha1.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/thread/ThreadUtils.h"

namespace {

std::atomic<bool> useSystemProxy {false};
std::atomic<DWORD> timeoutForTests {0};

// The platform's time-out when a job asks for none.
constexpr DWORD kDefaultTimeoutMs = 60000;

// Whether a body of `bytes` stays within the job's bounds; traced when not.
bool withinSize(const DownloadJob& job, std::uint64_t bytes)
{
    // A bound of 0 passes here at any length; such a body is then held only to its announced
    // length, once it has ended. With the text bound, 16777216 bytes pass and 16777217 fail.
    const std::uint64_t bound = job.bounds().maxBytes;
    if (bound == 0 || bytes <= bound)
        return true;
    traceLogFramed(u"Bad file size");
    return false;
}

}  // namespace

void Downloader::setUseSystemProxy(bool use)
{
    useSystemProxy = use;
}

bool Downloader::getUseSystemProxy()
{
    return useSystemProxy;
}

void Downloader::setTimeoutForTests(DWORD timeoutMs)
{
    timeoutForTests = timeoutMs;
}

// A forced value replaces even a request of 0: with 200 forced, both 0 and 60000 become 200. Jobs
// take the value when they are queued, so a later change does not reach them.
DWORD Downloader::timeoutOf(DWORD requested)
{
    const DWORD forced = timeoutForTests;
    return forced != 0 ? forced : requested;
}

Downloader::~Downloader()
{
    {
        // Set under the mutex so that the worker cannot miss the wake-up between finding nothing
        // to do and starting to wait.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) {
        if (worker_.get_id() == std::this_thread::get_id())
            worker_.detach();  // destroyed from a listener call: the worker ends by itself
        else
            worker_.join();
    }
}

std::shared_ptr<DownloadJob> Downloader::enqueue(const CString& url, const CString& expectedDigest, DWORD timeoutMs,
                                                 DownloadListener* listener, DownloadBounds bounds)
{
    auto job = std::make_shared<DownloadJob>(url, expectedDigest, timeoutOf(timeoutMs), listener, bounds);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(job);
        // Checked and started under the lock, so two callers cannot start two workers. The new
        // thread blocks on the same mutex until the job is in the queue.
        if (!worker_.joinable())
            worker_ = startWorkerThread([this] { workerLoop(); }, "kx-download");
    }
    wake_.notify_one();
    return job;
}

void Downloader::cancel(const std::shared_ptr<DownloadJob>& job)
{
    if (!job)
        return;
    {
        std::lock_guard lock(mutex_);
        queue_.erase(std::remove(queue_.begin(), queue_.end(), job), queue_.end());
        const DownloadJob::State state = job->state_;
        if (state != DownloadJob::Queued && state != DownloadJob::Running)
            return;
        // Marked before the listener mutex is taken: a worker call that gets that mutex later sees
        // the mark and is dropped, so nothing follows the final report.
        job->state_ = DownloadJob::Cancelled;
    }
    // The listener mutex is already held by this thread here, and it is not recursive; reporting
    // directly would lock it twice.
    if (job->listenerThread_.load() == std::this_thread::get_id()) {
        job->finishOwed_ = true;  // called from the job's own listener: reported when that returns
        return;
    }
    reportCancelled(*job);
}

void Downloader::cancelAll()
{
    {
        std::lock_guard lock(mutex_);
        cancelAll_ = true;
    }
    wake_.notify_all();
}

bool Downloader::checkRemoteFile(const CString& url, DWORD timeoutMs, std::uint64_t expectedSize) const
{
    HttpRequest request;
    if (request.send(url, u"HEAD", timeoutOf(timeoutMs)) != DOWNLOAD_OK)
        return false;
    return expectedSize == 0 || (request.hasContentLength() && request.contentLength() == expectedSize);
}

// The job must already be marked cancelled and the downloader's mutex released, since the listener
// may call back into enqueue or cancel. Retry is discarded because a cancelled job is never run
// again.
void Downloader::reportCancelled(DownloadJob& job)
{
    std::lock_guard guard(job.listenerMutex_);
    bool ignored = false;
    job.listener_->onFinished(job, DOWNLOAD_CANCELLED, ignored);
}

template <class Call> bool Downloader::notify(DownloadJob& job, Call&& call)
{
    std::lock_guard guard(job.listenerMutex_);
    if (job.state_ == DownloadJob::Cancelled)
        return false;
    job.listenerThread_ = std::this_thread::get_id();
    call();
    job.listenerThread_ = std::thread::id();
    // The call cancelled its own job. The end is reported under the mutex still held, after the
    // call has returned, so the two do not nest.
    if (job.finishOwed_) {
        job.finishOwed_ = false;
        bool ignored = false;
        job.listener_->onFinished(job, DOWNLOAD_CANCELLED, ignored);
        return false;
    }
    return true;
}

void Downloader::workerLoop()
{
    while (auto job = takeNextJob())
        perform(job);
}

std::shared_ptr<DownloadJob> Downloader::takeNextJob()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping() && !queue_.empty()) {
            // The whole queue is taken and marked in one locked step, then reported unlocked. A
            // concurrent cancel finds these jobs already cancelled and does not report them a
            // second time.
            std::vector<std::shared_ptr<DownloadJob>> dropped;
            dropped.swap(queue_);
            for (const auto& job : dropped)
                job->state_ = DownloadJob::Cancelled;
            lock.unlock();
            for (const auto& job : dropped)
                reportCancelled(*job);
            lock.lock();
            continue;  // jobs queued by those listeners meanwhile are cancelled too
        }
        if (!queue_.empty()) {
            auto job = queue_.front();
            queue_.erase(queue_.begin());
            job->state_ = DownloadJob::Running;
            return job;
        }
        // Only a stop ends the worker, and only with an empty queue. After cancelAll alone it
        // keeps waiting, so that jobs queued later are still reported as cancelled.
        if (stop_)
            return nullptr;
        wake_.wait(lock);
    }
}

void Downloader::perform(const std::shared_ptr<DownloadJob>& job)
{
    // Each pass is a complete new attempt with its own request, digest and byte count, so a
    // listener that asks for a retry hears onStart again and must discard what it kept from the
    // last attempt.
    for (;;) {
        traceDownloadStart(job->url());
        const int code = receive(*job);
        traceDownloadResult(job->url(), code);
        {
            std::lock_guard lock(mutex_);
            if (job->state_ == DownloadJob::Cancelled)
                return;  // cancel reported it
            // From here a cancel leaves the job alone, so this result is the only end reported for
            // the attempt. A transfer stopped by cancelAll also comes this way, as its state was
            // still running.
            job->state_ = DownloadJob::Done;
        }
        bool retry = false;
        {
            std::lock_guard guard(job->listenerMutex_);
            job->listenerThread_ = std::this_thread::get_id();
            job->listener_->onFinished(*job, code, retry);
            job->listenerThread_ = std::thread::id();
        }
        std::lock_guard lock(mutex_);
        if (!retry || stopping() || job->state_ != DownloadJob::Done)
            return;
        job->state_ = DownloadJob::Running;
    }
}

int Downloader::receive(DownloadJob& job)
{
    DownloadListener& listener = *job.listener_;
    const auto start = std::chrono::steady_clock::now();
    const DWORD timeoutMs = job.timeoutMs() != 0 ? job.timeoutMs() : kDefaultTimeoutMs;
    // Counted from before the request is sent: with the default of 60000 ms the body has 240
    // seconds. The default serves this sum only; the request itself is passed the job's own value,
    // even 0.
    const auto deadline = start + std::chrono::milliseconds(timeoutMs) * DownloadBounds::kDeadlineTimeouts;
    HttpRequest request;
    const int sent = request.send(job.url(), u"GET", job.timeoutMs());
    if (sent != DOWNLOAD_OK)
        return sent;
    // An answer that announces more than may come is not read at all.
    if (request.hasContentLength() && !withinSize(job, request.contentLength()))
        return DOWNLOAD_TRANSFER_FAILED;
    if (request.hasContentLength() && !notify(job, [&] { listener.onContentLength(job, request.contentLength()); }))
        return DOWNLOAD_CANCELLED;
    if (!notify(job, [&] { listener.onStart(job); }))
        return DOWNLOAD_CANCELLED;

    const bool checkDigest = !job.expectedDigest().IsEmpty();
    Sha1 digest;
    std::uint64_t received = 0;
    std::vector<BYTE> buffer;
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request.handle(), &available, 0, 0)) {
        traceLastApiError(u"InternetQueryDataAvailable");
        return DOWNLOAD_TRANSFER_FAILED;
    }
    // Zero available bytes mark the end of the body.
    while (available != 0) {
        if (stopping())
            return DOWNLOAD_CANCELLED;
        if (job.bounds().deadline && std::chrono::steady_clock::now() >= deadline) {
            traceLogFramed(u"Download took too long");
            return DOWNLOAD_TRANSFER_FAILED;
        }
        buffer.resize(available);
        DWORD got = 0;
        if (!InternetReadFile(request.handle(), buffer.data(), available, &got)) {
            traceLastApiError(u"InternetReadFile");
            return DOWNLOAD_TRANSFER_FAILED;
        }
        // Checked before the digest and the listener get the piece: with a bound of 100, 90
        // received and 20 more read, the sum of 110 fails and none of the 20 is passed on. This
        // also catches answers that announced no length.
        if (!withinSize(job, received + got))
            return DOWNLOAD_TRANSFER_FAILED;
        if (checkDigest)
            digest.update(buffer.data(), got);
        received += got;
        bool accepted = true;
        // A false from notify means cancelled and takes precedence over the listener's own
        // refusal.
        if (!notify(job, [&] { accepted = listener.onData(job, got, buffer.data()); }))
            return DOWNLOAD_CANCELLED;
        if (!accepted) {
            traceLogFramed(u"progress.onProgress");
            return DOWNLOAD_REFUSED;
        }
        if (!InternetQueryDataAvailable(request.handle(), &available, 0, 0)) {
            traceLastApiError(u"InternetQueryDataAvailable");
            return DOWNLOAD_TRANSFER_FAILED;
        }
    }
    // A stop during the last piece still ends as cancelled, even though the body is complete.
    if (stopping())
        return DOWNLOAD_CANCELLED;
    if (!request.hasContentLength() && GetLastError() != ERROR_SUCCESS) {
        traceLastApiError(u"Unknown error in download");
        return DOWNLOAD_TRANSFER_FAILED;
    }
    // A connection closed early can look like a normal end, so 90 bytes of an announced 100 fail
    // here. With an announced length, more than 4294967295 bytes fail too, even when both counts
    // agree.
    if (request.hasContentLength() && (request.contentLength() != received || received > 0xFFFFFFFFu)) {
        traceLogFramed(u"Bad file size");
        keepFailureReason(u"The download of " + job.url() + u" does not have the size its answer announced");
        return DOWNLOAD_TRANSFER_FAILED;
    }
    // The digest is known only after the last piece, when the listener already has the whole body;
    // the result code alone tells it that what it received must not be used.
    if (checkDigest && digest.hexDigest(Sha1::kDigestSize) != job.expectedDigest()) {
        traceLogFramed(u"Bad digest");
        keepFailureReason(u"The download of " + job.url() + u" does not match its digest");
        return DOWNLOAD_TRANSFER_FAILED;
    }
    return DOWNLOAD_OK;
}
