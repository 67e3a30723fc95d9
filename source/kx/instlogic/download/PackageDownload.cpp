/*
 * Turns the body delivered by a download job into a file at the package's path. onStart zeroes the
 * count, onData appends to the partial file, and onFinished closes, checks and then renames or
 * deletes it before the stage hears the result. That order lets the stage use the file at once or
 * grant a new attempt.
 */
#include "source/kx/instlogic/download/PackageDownload.h"

#include <algorithm>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/download/FeaturePackages.h"
#include "source/kx/instlogic/engine/InstallTrace.h"

// The digest is read from entry_, not from the parameter, which has been moved from by then. This
// needs a non-null entry and entry_ declared before digest_.
PackageDownload::PackageDownload(FeaturePackages& owner, std::shared_ptr<PayloadEntry> entry, CString url,
                                 std::uint64_t size, CString path)
    : owner_(owner),
      entry_(std::move(entry)),
      url_(std::move(url)),
      digest_(entry_->getDigest()),
      size_(size),
      path_(std::move(path))
{
}

std::uint64_t PackageDownload::getDone() const
{
    return std::min<std::uint64_t>(received_, size_);
}

CString PackageDownload::getDisplayName() const
{
    // The kind is tested before the cast, since static_pointer_cast checks nothing itself.
    if (entry_->getPlatformMask() != PLATFORM_MASK_ALL && entry_->getEntryKind() == PayloadEntryKind::Feature) {
        if (const auto parent = std::static_pointer_cast<Feature>(entry_)->getParent())
            return parent->getDisplayName();
    }
    return entry_->getDisplayName();
}

void PackageDownload::onContentLength(DownloadJob&, std::uint64_t) { }

void PackageDownload::onStart(DownloadJob&)
{
    received_ = 0;
    owner_.packageStarted(*this);
}

bool PackageDownload::onData(DownloadJob&, std::uint64_t count, const BYTE* bytes)
{
    const auto& hal = owner_.getHalIn();
    // The file is opened with the first data, so an attempt that receives none creates no file.
    if (!file_.isOpen() && !file_.openForWrite(hal, getPartialPath())) {
        traceFileCreated(getPartialPath(), false, false);
        return false;
    }
    for (std::uint64_t at = 0; at < count;) {
        // Pieces of at most 1 GiB fit both the DWORD length and the signed result of write: 2.5
        // GiB goes out as 1, 1 and 0.5.
        const DWORD piece = static_cast<DWORD>(std::min<std::uint64_t>(count - at, 1u << 30));
        if (file_.write(bytes + at, piece) != static_cast<std::int32_t>(piece)) {
            traceWriteFailed();
            return false;
        }
        at += piece;
    }
    // Added before the report, because the stage reads getDone() there.
    received_ += count;
    owner_.packageProgress(*this, count);
    return true;
}

void PackageDownload::onFinished(DownloadJob&, int code, bool& retry)
{
    // Closed before the move, as Windows may refuse to rename an open file.
    file_.close();
    {
        std::lock_guard lock(jobMutex_);
        job_.reset();
    }
    // Compares the uncapped count, so surplus bytes fail as well as missing ones; getDone() would
    // hide a surplus.
    if (code == DOWNLOAD_OK && received_ != size_) {
        traceLogFramed(u"Bad file size");
        code = DOWNLOAD_TRANSFER_FAILED;
    }
    if (code == DOWNLOAD_OK && !moveIntoPlace())
        code = DOWNLOAD_TRANSFER_FAILED;
    if (code != DOWNLOAD_OK)
        owner_.getHalIn()->deleteFile(getPartialPath());
    owner_.packageFinished(*this, code, retry);
}

void PackageDownload::setJob(std::shared_ptr<DownloadJob> job)
{
    std::lock_guard lock(jobMutex_);
    const DownloadJob::State state = job->state();
    if (state != DownloadJob::Done && state != DownloadJob::Cancelled)  // else it has ended already
        job_ = std::move(job);
}

bool PackageDownload::moveIntoPlace()
{
    const auto& hal = owner_.getHalIn();
    // Any older file at the path goes first, so the move finds the name free.
    hal->deleteFile(path_);
    if (hal->moveFile(getPartialPath(), path_))
        return true;
    traceLastApiError(u"MoveFile");
    hal->deleteFile(path_);
    return false;
}
