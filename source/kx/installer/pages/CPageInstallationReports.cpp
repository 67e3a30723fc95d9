// The installation page's side of the run's reports, called on the logic's threads: each stores
// what it reports under the page's lock, then posts (never sends) a message that the page's
// handlers take up on its own thread.
#include <mutex>

#include "platform/ui/window/MessageApi.h"
#include "source/kx/installer/pages/CPageInstallation.h"

CPageInstallation::Shared CPageInstallation::getShared() const
{
    // The copy is made under the lock, so the caller gets values that belong together and holds no
    // lock itself.
    std::lock_guard lock(lock_);
    return shared_;
}

void CPageInstallation::post(UINT message, WPARAM wParam)
{
    // Without a window the message is dropped, but the stored values remain.
    if (m_hWnd)
        ::PostMessageW(m_hWnd, message, wParam, 0);
}

template <typename Store> void CPageInstallation::report(UINT message, WPARAM wParam, Store&& store)
{
    {
        std::lock_guard lock(lock_);
        // The store runs under a lock that is not recursive, so it must not call a method that
        // locks. The message goes out after the store, so its handler finds the new values.
        store(shared_);
    }
    post(message, wParam);
}

void CPageInstallation::setInstallRange(std::uint64_t total)
{
    std::lock_guard lock(lock_);
    // Nothing is posted; the next progress message draws. Until the state is running, that handler
    // leaves the bar alone.
    shared_.installRange = total;
    shared_.installState = RUN_RUNNING;
}

void CPageInstallation::setInstallProgress(const CString&, std::uint64_t done)
{
    {
        std::lock_guard lock(lock_);
        if (shared_.installRange == 0)
            return;
        // Multiplied first, or the division would give 0 until the end: 512 of 2048 gives 51200 /
        // 2048 = 25.
        shared_.installValue = done * 100 / shared_.installRange;
    }
    post(kInstallProgressMessage, 0);
}

void CPageInstallation::installEnded(bool succeeded, bool madeChanges, bool leaveWizard)
{
    report(kInstallProgressMessage, 0, [&](Shared& s) {
        s.leaveWizard = leaveWizard;
        // A failure wins whatever madeChanges says.
        s.installState = !succeeded ? RUN_FAILED : madeChanges ? RUN_FINISHED : RUN_FINISHED_UNCHANGED;
    });
}

void CPageInstallation::setWaitingForDownload(bool waiting)
{
    post(kWaitingForDownloadMessage, waiting ? 1 : 0);
}

void CPageInstallation::setDownloadProgress(const CString& itemName, std::uint32_t bytesDone)
{
    report(kDownloadGroupMessage, 0, [&](Shared& s) {
        // The handler measures this against the total from setDownloadSize, which therefore has to
        // come first.
        s.downloadDone = bytesDone;
        s.downloadItem = itemName;
    });
}

void CPageInstallation::setDownloadSize(std::uint32_t totalBytes)
{
    std::lock_guard lock(lock_);
    shared_.downloadTotal = totalBytes;
    // Not posted: the first progress report makes the page take up the start. If the download ends
    // before that, the start is skipped and the result shows directly.
    shared_.downloadState = DOWNLOAD_STARTED;
}

void CPageInstallation::downloadEnded(bool failed)
{
    report(kDownloadGroupMessage, 0,
           [&](Shared& s) { s.downloadState = failed ? DOWNLOAD_FAILED : DOWNLOAD_COMPLETED; });
}

void CPageInstallation::setSecondsRemaining(std::uint32_t shownSeconds, std::uint32_t)
{
    // The computed seconds are not used. kNoSecondsRemaining empties the line.
    report(kRemainingTimeMessage, 0, [&](Shared& s) { s.secondsRemaining = shownSeconds; });
}

void CPageInstallation::beginValidation()
{
    post(kValidationMessage, 1);
}

void CPageInstallation::endValidation()
{
    post(kValidationMessage, 0);
}

void CPageInstallation::beginRedistributables(int count)
{
    report(kRedistributablesBeginMessage, 0, [&](Shared& s) {
        // A negative count becomes 0 instead of a huge unsigned number. The value restarts at 0
        // because the steps add to it.
        s.redistributableCount = count > 0 ? static_cast<std::uint32_t>(count) : 0;
        s.installValue = 0;
        s.redistributableText.Empty();
    });
}

namespace {

// Each redistributable moves the bar twice, by half its share; none to install moves nothing.
std::uint64_t redistributableStep(std::uint32_t count)
{
    // Three give 100 / 6 = 16 a step, so the bar ends at 96; above 50 the step is 0.
    return count == 0 ? 0 : 100 / (2 * static_cast<std::uint64_t>(count));
}

}  // namespace

void CPageInstallation::redistributableStarted(const CString& name)
{
    report(kRedistributableMessage, 0, [&](Shared& s) {
        s.installValue += redistributableStep(s.redistributableCount);
        s.redistributableText = name;
    });
}

void CPageInstallation::redistributableEnded()
{
    report(kInstallRefreshMessage, 0, [&](Shared& s) {
        s.installValue += redistributableStep(s.redistributableCount);
        // The next download message then prepares the group afresh.
        s.downloadState = DOWNLOAD_STARTED;
    });
}

void CPageInstallation::refreshInstallProgress()
{
    post(kInstallRefreshMessage, 0);
}

void CPageInstallation::setStatusKind(int kind)
{
    post(kStatusKindMessage, static_cast<WPARAM>(kind));
}

void CPageInstallation::restoreOnTop()
{
    post(kRestoreOnTopMessage, 0);
}

void CPageInstallation::setInstallPosition(const CString&, std::uint64_t position)
{
    // Stored as it comes, without the range; setBar caps it at 100.
    report(kInstallPositionMessage, 0, [&](Shared& s) { s.installValue = position; });
}

void CPageInstallation::setBackupRange(std::uint64_t total)
{
    setInstallRange(total);
}

void CPageInstallation::setBackupPosition(const CString&, std::uint64_t position)
{
    {
        std::lock_guard lock(lock_);
        // The range serves here just as a sign that the backup has begun; the position is not
        // divided by it.
        if (shared_.installRange == 0)
            return;
        shared_.installValue = position;
    }
    post(kInstallProgressMessage, 0);
}

void CPageInstallation::backupEnded(bool succeeded)
{
    // Ends the same way as an installation, through endRun; leaveWizard keeps its earlier value.
    report(kInstallProgressMessage, 0, [&](Shared& s) { s.installState = succeeded ? RUN_FINISHED : RUN_FAILED; });
}
