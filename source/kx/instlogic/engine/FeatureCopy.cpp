// The feature copy of the installation run: the copy chain, the package sources, the questions
// after a failed copy, the packages that downloads deliver and the timing calibration.
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/os/system/SystemApi.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/entries/PayloadArchiveName.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FeaturePackageSink.h"
#include "source/kx/instlogic/archive/FileEntrySink.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/ItemRecord.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "source/kx/instlogic/download/PackageCache.h"
#include "source/kx/instlogic/engine/CopyStage.h"
#include "source/kx/instlogic/engine/DeviceFileTarget.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstallationListener.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/engine/InstalledItemsRecorder.h"
#include "source/kx/instlogic/engine/PackageSourceCopy.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Both parameters are given the same services object by askAfterFailedCopy. Without a questions
// object nothing is shown, and without install data the program name in the text stays empty.
void showNoWriteRights(RunServices& run, FeatureServices& features)
{
    const auto& questions = run.getQuestions();
    if (!questions)
        return;
    CString name;
    if (features.getInstallData())
        name = features.getInstallData()->getProperties().getProgramName();
    CString text;
    text.Format(u"An error occurred while installing %s.\nYou have no write rights to complete the installation. "
                u"Try to install the program as an administrator.",
                name.GetString());
    questions->showMessage(text, 2);
}

}  // namespace

// Between two copies the user decides: give up, skip the feature (when it may be skipped) or go
// on after the device is reached again. False: the run stops.
bool InstallationProcess::askAfterFailedCopy(const std::shared_ptr<Feature>& feature, bool& skipAsked,
                                             bool abortedByUser, bool writable)
{
    // Neither flag changes inside the loop, so an abort or missing write rights ends it on the
    // first pass, before any question. Further passes come only from a failed reconnect, and each
    // one lets the user give up again.
    for (;;) {
        if (abortedByUser)
            return false;
        if (!writable) {
            showNoWriteRights(services_, services_);
            return false;
        }
        // The answer is stored in the services and read from there below, even on a pass that did
        // not put the question.
        if (skipAsked)
            services_.setCopyFailed(listener_->askSkipFeatureInstall(feature->getName()));
        // True stands for both "skip" and "try again"; copyFeature tells them apart by testing the
        // same two conditions once more.
        if (services_.getCopyFailed() && feature->isSkippable())
            return true;
        if (!listener_->askResumeInstall())
            return false;
        if (halOutWork_->reconnect())
            return true;
    }
}

// Target, stage and sink are built once, outside the loop, so that what a failed attempt wrote is
// still known when the sink resumes or discards it. True means copied or skipped, and the run goes
// on; false stops it.
bool InstallationProcess::copyFeature(const std::shared_ptr<Feature>& feature, bool fromLocalFile, const CString& path)
{
    DeviceFileTarget target(*halOutWork_);
    target.setStagingFolder(services_.getWorkFolder());
    CopyStage stage(target, *this, recorder_.get(), nullptr, feature, !fromLocalFile);
    FeaturePackageSink sink(&services_.getPathContext(), stage, *halOutWork_);
    sink.releaseFileNodes();  // the installed items record holds the files
    sink.shareNamesWith(feature->getContentTree());
    // Called once before the attempts, so that retries count into the same feature's time.
    estimator_.beginFeature();
    bool skipAsked = false;
    for (;;) {
        traceFeatureStart(*feature);
        // Reached with the mark set either on entry, when installDownloadedPackage took it over
        // from a failed download, or on the turn after the user chose to skip. The result is true
        // because a skipped feature does not stop the run.
        if (feature->isFailed()) {
            if (recorder_)
                recorder_->markFailed();
            traceFeatureSkipped(*feature);
            return true;
        }
        PackageSource source = PackageSource::None;
        const bool copied = copyFromPackageSource(services_, archive_, feature, fromLocalFile, path, sink, stage, source);
        traceFeatureEnd(*feature, copied);
        if (copied) {
            copiedSomething_ = true;
            // The script's result is not looked at: the feature counts as copied either way.
            runFeatureUpdateScript(*feature, true);
            estimator_.endFeature();
            if (keepPackages_)
                keepPackage(*feature, static_cast<int>(source), path);
            // Only a feature that brings more than plain files is added to installedFeatures_, as
            // a clone named by its entry path.
            const auto& items = sink.getFeature();
            if (items && (items->hasRegistryContent() || items->countEnvironmentVariables() > 0 ||
                          items->getFileAssociationCount() > 0 || items->getScriptCount() > 0 ||
                          items->getShortcutCount() > 0 || items->hasFilesToRegister())) {
                auto copy = items->clone(false);
                copy->setName(feature->getEntryPath());
                installedFeatures_.push_back(copy);
            }
            services_.setMadeChanges(true);
            // recordUnfinishedFeatures looks here: a planned feature that is missing from this set
            // may be recorded as failed.
            copiedFeatures_.insert(feature.get());
            return true;
        }
        // The order matters: a cancelled or stopped run puts no question, and without a listener
        // there is nobody to ask, so the failure is final.
        if (!waitWhilePaused() || listener_ == nullptr ||
            !askAfterFailedCopy(feature, skipAsked, stage.isAbortedByUser(), stage.isTargetWritable())) {
            // Where the copy saw its cause, that is the reason kept; this names at least the feature.
            LogFailureReason(u"Feature %s was not installed", feature->getEntryPath().GetString());
            return false;
        }
        DWORD bytes = 0;
        // A feature that may not be skipped is retried whatever an earlier answer said.
        if (services_.getCopyFailed() && feature->isSkippable()) {
            // The sink reports in bytes how much of the progress no longer counts. The skipped
            // feature is then counted at its full size, as in totalBytes_, so that progress can
            // still reach the end: with 500 copied, 120 discarded and 300 required, the count
            // becomes 680. The minimum keeps the unsigned count from wrapping below zero.
            sink.discardWritten(bytes);
            copiedBytes_ -= std::min<std::uint64_t>(bytes, copiedBytes_);
            copiedBytes_ += feature->getRequiredSpace();
            // The next turn sees this mark, records the failure and returns; without it the copy
            // would be tried again.
            feature->setFailed(true);
            continue;
        }
        listener_->featureRetryStarted();
        sink.prepareResume(bytes);
        // Only the bytes that the resumed copy will deliver again are taken back, so they are not
        // counted twice.
        copiedBytes_ -= std::min<std::uint64_t>(bytes, copiedBytes_);
        listener_->progressRewound(copiedBytes_);
        // The skip question is thus put from the second failure on, and only for a feature that
        // may be skipped; after the first one the user is offered just the resume.
        skipAsked = feature->isSkippable();
    }
}

// The package cache asked for a copy of each installed package in the packages folder.
void InstallationProcess::keepPackage(const Feature& feature, int source, const CString& path)
{
    // Failures in this method are only logged and never reach copyFeature, since the feature
    // itself is already installed.
    if (source == static_cast<int>(PackageSource::None))
        return;
    const CString destination = getPayloadEntryPathIn(services_.getPackagesFolder(), feature, true);
    if (destination.IsEmpty())
        return;
    // Whichever separator comes last ends the folder part: for "C:\pk\a.cab" the cut is 5 and the
    // folder "C:\pk". A cut of -1 or 0 leaves no folder to create.
    const int cut = std::max(destination.ReverseFind(u'\\'), destination.ReverseFind(u'/'));
    if (cut > 0)
        createDirectoryRec(halIn_, destination.Left(cut));
    // The downloaded file can still be read here, because installDownloadedPackage releases it
    // only after copyFeature has returned.
    if (source == static_cast<int>(PackageSource::LocalFile)) {
        if (!copyFileBetweenHals(halIn_, path, halIn_, destination))
            LogPrintf(u"Package %s not kept", destination.GetString());
        return;
    }
    FileEntrySink file;
    if (!file.open(halIn_, destination)) {
        LogPrintf(u"Package %s cannot be created", destination.GetString());
        return;
    }
    std::uint64_t size = 0;
    std::uint32_t method = 0;
    archive_.copyEntryRaw(feature.getEntryPath(), file, size, method);  // a file sink reports false
}

// The feature's own scripts come first, then those of its direct parent; no higher ancestor is
// asked. True also covers the cases with nothing to run: no scripts found, kind 1 or an empty
// script.
bool InstallationProcess::runFeatureUpdateScript(const Feature& feature, bool installing)
{
    int kind = 0;
    CString install, uninstall;
    bool found = steps_.findUpdateScripts(feature, kind, install, uninstall);
    if (!found) {
        if (auto parent = feature.getParent())
            found = steps_.findUpdateScripts(*parent, kind, install, uninstall);
    }
    if (!found || kind == 1)
        return true;
    const CString& script = installing ? install : uninstall;
    return script.IsEmpty() || steps_.runScript(script);
}

void InstallationProcess::queueDownloadedPackage(DownloadedPackage package)
{
    std::lock_guard<std::mutex> lock(stateLock_);
    downloadQueue_.push_back(std::move(package));
    queueSignal_.notify_all();
}

// The flag changes under the lock that afterCopy waits with, so the change cannot slip in between
// the waiter's test and its sleep. The caller must not hold stateLock_.
void InstallationProcess::setDownloadsDone()
{
    std::lock_guard<std::mutex> lock(stateLock_);
    downloadsDone_ = true;
    queueSignal_.notify_all();
}

// Installs downloaded packages on the calling thread as they arrive, until the downloads are done.
// False means that a package failed; a cancel gives true, and installFeatures learns of it from
// the state.
bool InstallationProcess::afterCopy()
{
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        if (downloadsDone_ || state_ == Cancelled || services_.isCancelRequested())
            return true;
    }
    if (listener_ != nullptr)
        listener_->waitingForDownloads(true);
    for (;;) {
        DownloadedPackage package;
        {
            // The lock covers only the wait and the removal from the queue. It must be free during
            // the installation, because waitWhilePaused takes it again and the downloads need it
            // to queue more.
            std::unique_lock<std::mutex> lock(stateLock_);
            queueSignal_.wait(lock,
                              [this] { return !downloadQueue_.empty() || downloadsDone_ || state_ == Cancelled; });
            // The queue is tested rather than the done flag, so packages still waiting when the
            // downloads end are handled first.
            if (downloadQueue_.empty())
                return true;
            package = std::move(downloadQueue_.front());
            downloadQueue_.pop_front();
        }
        if (listener_ != nullptr)
            listener_->waitingForDownloads(false);
        // A package that arrives while the run is paused waits with it, and one that arrives after
        // a cancel is not installed.
        if (!waitWhilePaused())
            return true;
        if (!installDownloadedPackage(package))
            return false;
        if (listener_ != nullptr)
            listener_->waitingForDownloads(true);
    }
}

bool InstallationProcess::installDownloadedPackage(const DownloadedPackage& package)
{
    // In this mode nothing is copied to the target: the arrival alone counts as a change and ends
    // the wait in afterCopy.
    if (services_.getWizardMode() == WIZARD_MODE_NEWER_INSTALLER) {
        services_.setMadeChanges(true);
        setDownloadsDone();
        return true;
    }
    // The recorder's current feature is put back afterwards, so that a copy interrupted by this
    // package goes on under its own record.
    const auto current = recorder_ ? recorder_->getCurrentFeature() : nullptr;
    // Set in both directions: a good package clears an earlier failed mark, and a failed one makes
    // copyFeature skip the feature and return true.
    if (package.feature)
        package.feature->setFailed(package.failed);
    const bool copied = package.feature && copyFeature(package.feature, true, package.path);
    if (!package.path.IsEmpty())
        services_.getPackageCache().releasePackage(package.path);
    if (recorder_)
        recorder_->beginFeature(current);
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(stateLock_);
        // Failed packages count too, otherwise the wait would never end. With three expected, the
        // third call finds 3 == 3. setDownloadsDone takes the same lock, so it is called after
        // this block.
        last = ++installedDownloads_ == expectedDownloads_;
    }
    if (last)
        setDownloadsDone();
    return copied;
}

// Unlike afterCopy this never waits for a download: it installs what is queued now and returns
// true at an empty queue.
bool InstallationProcess::drainDownloadQueue()
{
    for (;;) {
        DownloadedPackage package;
        {
            std::lock_guard<std::mutex> lock(stateLock_);
            if (downloadQueue_.empty())
                return true;
            package = std::move(downloadQueue_.front());
            downloadQueue_.pop_front();
        }
        if (!installDownloadedPackage(package))
            return false;
    }
}

// Progress goes to the listener in steps of more than a hundredth of the total.
void InstallationProcess::reportBytes(const CString& text, std::uint64_t count)
{
    // With a total of 1,000,000 a report needs more than 10,000 new bytes. After a rewind copied
    // can lie below lastReportedBytes_; the unsigned difference then wraps to a huge value, so the
    // next call reports at once and sets the mark right.
    const std::uint64_t copied = copiedBytes_ += count;
    if (listener_ != nullptr && copied - lastReportedBytes_ > totalBytes_ / 100) {
        lastReportedBytes_ = copied;
        listener_->bytesCopied(text, copied);
    }
}

void InstallationProcess::estimatorSample(std::uint32_t low, std::uint32_t high)
{
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
    // High 1 and low 5 give 4294967301.
    estimator_.fileCopied((std::uint64_t(high) << 32) | low);
}

bool InstallationProcess::closeLockingApps(const std::vector<LockingProcess>& processes)
{
    return steps_.closeLockingApps(processes);
}

namespace {

// Writing and deleting both build the name here, so the clean-up finds exactly the files written:
// index 7 gives "_kx_tme_7.mte".
CString timingFileName(const CString& folder, int index)
{
    CString name;
    name.Format(u"_kx_tme_%i.mte", index);
    return joinPath(folder, name);
}

// Writes files of `size` bytes until `maxCount` were written or `limitMs` passed; the tick count
// before each file and after the last goes into `ticks` when given.
int writeTimingFiles(const std::shared_ptr<HalInterface>& hal, const CString& folder,
                     const std::vector<std::uint8_t>& buffer, DWORD size, int maxCount, DWORD limitMs, DWORD& elapsed,
                     std::vector<std::uint32_t>* ticks)
{
    // The unsigned tick difference stays right when the counter wraps. The limit is tested only
    // before a file, so the last one may carry elapsed past limitMs. The buffer must hold at least
    // size bytes.
    const DWORD start = GetTickCount();
    int count = 0;
    while (count < maxCount && GetTickCount() - start < limitMs) {
        // With the closing tick after the loop there is one value more than files, so file i took
        // ticks[i + 1] - ticks[i].
        if (ticks != nullptr)
            ticks->push_back(GetTickCount());
        HalFile file;
        if (file.openForWrite(hal, timingFileName(folder, count)))
            file.write(buffer.data(), size);
        // A file that could not be opened counts as well, which keeps the loop bounded by
        // maxCount.
        ++count;
    }
    elapsed = GetTickCount() - start;
    if (ticks != nullptr)
        ticks->push_back(GetTickCount());
    return count;
}

}  // namespace

// Measures how fast the target takes small and large files; write failures only make it slower.
void InstallationProcess::calibrateCopyTiming()
{
    const auto began = std::chrono::steady_clock::now();
    const CString folder = joinPath(services_.getPathContext().getBaseFolder(), u"_kx_tm");
    halOutWork_->createDirectory(folder);
    // Clears what an interrupted measurement may have left; 300 is the larger of the two file
    // limits below.
    for (int i = 0; i < 300; ++i)
        halOutWork_->deleteFile(timingFileName(folder, i));
    // Sized for the larger files; the small pass writes just its first 100 bytes.
    const std::vector<std::uint8_t> buffer(100000, 0);
    DWORD smallMs = 0, bigMs = 0;
    // Up to 300 files of 100 bytes within about two seconds, where the cost per file dominates.
    const int small = writeTimingFiles(halOutWork_, folder, buffer, 100, 300, 2000, smallMs, nullptr);
    for (int i = 0; i < small; ++i)
        halOutWork_->deleteFile(timingFileName(folder, i));
    std::vector<std::uint32_t> ticks;
    // Up to 100 files of 100,000 bytes within about five seconds; here the single ticks are kept
    // for the estimator.
    const int big = writeTimingFiles(halOutWork_, folder, buffer, 100000, 100, 5000, bigMs, &ticks);
    for (int i = 0; i < big; ++i)
        halOutWork_->deleteFile(timingFileName(folder, i));
    halOutWork_->removeDirectory(folder);
    estimator_.calibrate(small, static_cast<int>(smallMs), big, 100000, ticks);
    // Its whole time, the files' removal included: what it adds to a small product's installation.
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began);
    LogPrintf(u"Copy timing measured in %u us", static_cast<unsigned>(took.count()));
}
