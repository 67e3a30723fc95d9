/*
 * Fetches a list of language files, one job each, and folds their reports into one download for
 * the page's listener. startAll queues the jobs; each job reports to its LanguageDownload, which
 * writes the body to the target file and hands the end to fileFinished. listenerMutex_ guards the
 * listener pointer and the calls made through it, mutex_ the counts of started and finished jobs.
 * Jobs are given plain pointers to their records, so records may go only after stopQuietly has
 * seen the two counts meet.
 */
#include "source/kx/instlogic/controller/LanguageDownloads.h"

#include <utility>

#include "source/kx/instlogic/download/Downloader.h"
#include "zellibs/zelutils/log/Log.h"

LanguageDownload::LanguageDownload(LanguageDownloads& owner, std::shared_ptr<HalInterface> hal,
                                   const CString& targetPath, std::uint16_t languageId, const CString& digest,
                                   const CString& url)
    : languageId_(languageId), digest_(digest), url_(url), targetPath_(targetPath), owner_(owner), hal_(std::move(hal))
{
}

LanguageDownload::~LanguageDownload() = default;

void LanguageDownload::openTarget()
{
    // Reached from two callbacks, so a file already open is left as it is. A failure is only
    // logged here and shows at the first block, where onData answers false.
    if (!file_.isOpen() && !file_.openForWrite(hal_, targetPath_))
        LogPrintf(u"Language file %s cannot be created", targetPath_.GetString());
}

void LanguageDownload::onContentLength(DownloadJob&, std::uint64_t)
{
    openTarget();
}

void LanguageDownload::onStart(DownloadJob&)
{
    // Without a length the body is written all the same; the digest decides at the end.
    openTarget();
}

bool LanguageDownload::onData(DownloadJob&, std::uint64_t count, const BYTE* bytes)
{
    // The cast below keeps 32 bits, so a block of 0x100000001 bytes would be written as 1 byte and
    // pass as whole.
    if (count > 0xFFFFFFFFu)
        return false;
    const DWORD length = static_cast<DWORD>(count);
    return file_.write(bytes, length) == static_cast<std::int32_t>(length) && file_.isOpen();
}

void LanguageDownload::onFinished(DownloadJob& job, int code, bool&)
{
    file_.close();
    // The file goes before the page hears the end, so that no half or wrong file is ever taken
    // for the language it names.
    if (code != DOWNLOAD_OK && hal_)
        hal_->deleteFile(targetPath_);
    // This call comes last because, once the end is counted, a waiting clear may destroy this
    // record.
    owner_.fileFinished(*this, job, code);
}

LanguageDownloads::LanguageDownloads(Downloader* downloader, DownloadListener* listener,
                                     std::shared_ptr<HalInterface> hal)
    : hal_(std::move(hal)), downloader_(downloader), listener_(listener)
{
}

LanguageDownloads::~LanguageDownloads()
{
    stopQuietly();
}

void LanguageDownloads::add(const CString& targetPath, std::uint16_t languageId, const CString& digest,
                            const CString& url)
{
    records_.push_back(std::make_shared<LanguageDownload>(*this, hal_, targetPath, languageId, digest, url));
}

void LanguageDownloads::clear()
{
    DownloadListener* listener = stopQuietly();
    records_.clear();
    std::lock_guard lock(listenerMutex_);
    listener_ = listener;
}

void LanguageDownloads::startAll()
{
    if (records_.empty() || !downloader_)
        return;
    for (size_t i = 0; i < records_.size(); ++i) {
        LanguageDownload& record = *records_[i];
        {
            std::lock_guard lock(mutex_);
            ++started_;
        }
        // The announcement comes before any report of the first job, which waits for the lock.
        std::unique_lock announce(listenerMutex_, std::defer_lock);
        if (i == 0)
            announce.lock();
        record.job_ =
                downloader_->enqueue(record.url_, record.digest_, kDownloadTimeoutMs, &record, DownloadBounds::text());
        if (i == 0 && listener_)
            listener_->onContentLength(*record.job_, records_.size() * kProgressPerFile);
    }
}

void LanguageDownloads::cancelAll()
{
    if (!downloader_)
        return;
    for (const auto& record : records_)
        downloader_->cancel(record->job_);
}

void LanguageDownloads::fileFinished(const LanguageDownload& record, DownloadJob& job, int code)
{
    {
        std::lock_guard lock(listenerMutex_);
        if (listener_) {
            if (code == DOWNLOAD_OK)
                listener_->onData(job, kProgressPerFile, nullptr);
            // With three files 30720 is announced; if the second fails, 20480 of progress is
            // reported and the end still carries the third file's code.
            if (&record == records_.back().get()) {
                bool ignored = false;
                listener_->onFinished(job, code, ignored);
            }
        }
    }
    std::lock_guard lock(mutex_);
    ++finished_;
    // Notified under the lock, so that a waiting destructor cannot free ended_ during the call.
    ended_.notify_all();
}

DownloadListener* LanguageDownloads::stopQuietly()
{
    DownloadListener* listener = nullptr;
    {
        std::lock_guard lock(listenerMutex_);
        std::swap(listener, listener_);
    }
    // The listener is already silenced, so the ends caused by cancelling do not reach the page.
    // listenerMutex_ must be free again by now, because fileFinished takes it before it counts a
    // job as finished.
    cancelAll();
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return finished_ >= started_; });
    return listener;
}
