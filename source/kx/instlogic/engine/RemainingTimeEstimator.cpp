/*
 * Turns file copy times and download progress into a remaining time in seconds. Calibration and
 * copied files feed running sums, which estimateRates() solves for a time per file and a byte
 * rate. recompute() applies these to the work given to setWork(), through timeWithDownloads()
 * while downloads are open, and report() decides whether the owner hears of the result.
 * beginFeature() must come before the first fileCopied(), as it starts the clock for that file.
 * The private helpers take no lock and rely on their public callers holding it.
 */
#include "source/kx/instlogic/engine/RemainingTimeEstimator.h"

#include <algorithm>
#include <cmath>

#include "platform/base/CString.h"
#include "platform/os/system/SystemApi.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/engine/TimingTrace.h"
#include "zellibs/zelutils/log/Log.h"

RemainingTimeEstimator::RemainingTimeEstimator(RemainingTimeReport* owner, Clock clock)
    : owner_(owner), clock_(clock ? std::move(clock) : Clock([] { return static_cast<std::uint32_t>(GetTickCount()); }))
{
}

double RemainingTimeEstimator::effectiveSize(std::uint64_t size)
{
    if (size >= 20000)
        return static_cast<double>(size);
    if (size <= 100)
        return 0;
    // The factor is 1/19900, so the ratio grows from 0 at 100 bytes to 1 at 20000, where it meets
    // the first branch: 10050 bytes give 0.5 and a weight of 20100.
    const double ratio = static_cast<double>(size - 100) * 5.0251256281407036e-05;
    return ratio <= 0.0001 ? 0 : static_cast<double>(size) / ratio;
}

void RemainingTimeEstimator::addSample(std::uint32_t elapsedMs, double weight)
{
    const double t = elapsedMs * 0.001;
    double x = 0;
    double w = 0.1;
    // A sample without weight keeps x at 0, so it tells only of the time per file and leaves the
    // sums with x alone.
    if (weight > 0) {
        x = weight / 1024.0;
        w = weight >= 20000 ? 10 : 1;
    }
    sumW_ += w;
    sumWX_ += w * x;
    sumWXX_ += w * x * x;
    sumWT_ += w * t;
    sumWXT_ += w * x * t;
}

void RemainingTimeEstimator::calibrate(int smallCount, int smallMs, int bigCount, std::uint64_t bigSize,
                                       const std::vector<std::uint32_t>& ticks)
{
    std::lock_guard<std::mutex> guard(lock_);
    sumW_ += 0.1 * smallCount;
    sumWT_ += 0.001 * smallMs;
    const double weight = effectiveSize(bigSize);
    // n ticks bound n - 1 files: 1000, 1040, 1090 give samples of 40 and 50 ms. Empty ticks make
    // this -1, and the loop is skipped.
    const int samples = std::min<int>(bigCount, static_cast<int>(ticks.size()) - 1);
    for (int i = 0; i < samples; ++i)
        addSample(ticks[static_cast<size_t>(i) + 1] - ticks[static_cast<size_t>(i)], weight);
    const std::uint32_t bigMs = samples > 0 ? ticks[static_cast<size_t>(samples)] - ticks[0] : 0;
    LogPrintf(u"RTE initialized with %d small files in %dms and %d big files in %dms", smallCount, smallMs, bigCount,
              static_cast<int>(bigMs));
    calibrationTick_ = clock_();
}

void RemainingTimeEstimator::setWork(const std::vector<std::shared_ptr<Feature>>& toCopy,
                                     const std::vector<std::shared_ptr<Feature>>& toDownload)
{
    std::lock_guard<std::mutex> guard(lock_);
    for (const auto& feature : toCopy) {
        remainingFiles_ += feature->getTotalFiles();
        remainingBytes_ += static_cast<double>(feature->getEquivalentRequiredSpace());
    }
    // Taken before the downloads are added: the copy totals hold only what can be copied now, and
    // downloadFinished() adds each download's share later.
    copyFiles_ = remainingFiles_;
    copyBytes_ = remainingBytes_;
    for (const auto& feature : toDownload) {
        remainingFiles_ += feature->getTotalFiles();
        remainingBytes_ += static_cast<double>(feature->getEquivalentRequiredSpace());
        downloads_[feature] = Download {DownloadState::Pending, -1, feature->getCompressedSize()};
    }
    hasDownloads_ = !downloads_.empty();
}

void RemainingTimeEstimator::beginFeature()
{
    std::lock_guard<std::mutex> guard(lock_);
    // Only the outermost call starts the clock; a nested one would cut short the time of the file
    // in progress.
    if (nesting_++ == 0)
        fileStart_ = clock_();
}

void RemainingTimeEstimator::endFeature()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (nesting_ > 0)
        --nesting_;
}

void RemainingTimeEstimator::fileCopied(std::uint64_t size)
{
    std::lock_guard<std::mutex> guard(lock_);
    const double weight = effectiveSize(size);
    const std::uint32_t now = clock_();
    recordCopySample(fileStart_, now, size);
    addSample(now - fileStart_, weight);
    // The next file is timed from here, so whatever happens between two files counts towards the
    // later one.
    fileStart_ = now;
    // The weight, not the size, is taken off: the totals count weights too.
    remainingFiles_ -= remainingFiles_ > 0 ? 1 : 0;
    copyFiles_ -= copyFiles_ > 0 ? 1 : 0;
    remainingBytes_ = std::max(0.0, remainingBytes_ - weight);
    copyBytes_ = std::max(0.0, copyBytes_ - weight);
    recompute();
}

void RemainingTimeEstimator::downloadStarted(const std::shared_ptr<Feature>& feature)
{
    std::lock_guard<std::mutex> guard(lock_);
    auto found = downloads_.find(feature);
    // An unknown feature clears current_, which makes the following progress and finish calls do
    // nothing.
    current_ = found == downloads_.end() ? nullptr : feature;
    if (current_)
        found->second.state = DownloadState::Downloading;
}

void RemainingTimeEstimator::downloadProgress(std::uint64_t rate, std::uint64_t missing)
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!current_)
        return;
    downloads_[current_].missing = missing;
    // Each record's time comes from its own missing bytes.
    for (auto& [feature, record] : downloads_) {
        if (record.state == DownloadState::Finished)
            continue;
        // No rate means an unknown time and avoids dividing by zero. Adding rate - 1 adds just
        // under a second: 5000 bytes at 1000 per second give 5999 ms.
        record.timeMs = rate == 0 ? -1
                                  : static_cast<std::int64_t>(
                                            static_cast<std::uint32_t>((record.missing + rate - 1) * 1000 / rate));
    }
    recompute();
}

void RemainingTimeEstimator::downloadFinished()
{
    std::lock_guard<std::mutex> guard(lock_);
    if (!current_)
        return;
    downloads_[current_].state = DownloadState::Finished;
    copyFiles_ += current_->getTotalFiles();
    copyBytes_ += static_cast<double>(current_->getEquivalentRequiredSpace());
    hasDownloads_ = std::any_of(downloads_.begin(), downloads_.end(),
                                [](const auto& entry) { return entry.second.state != DownloadState::Finished; });
    current_.reset();
}

std::optional<RemainingTimeEstimator::Rates> RemainingTimeEstimator::estimateRates() const
{
    if (sumWX_ == 0)
        return std::nullopt;
    const double det = sumW_ * sumWXX_ - sumWX_ * sumWX_;
    // Samples of a single size give a determinant near zero: they cannot separate the time per
    // file from the time per KiB.
    if (det >= -1e-12 && det <= 1e-12)
        return std::nullopt;
    double a = (sumWXX_ * sumWT_ - sumWX_ * sumWXT_) / det;
    double b = (sumW_ * sumWXT_ - sumWX_ * sumWT_) / det;
    if (a < 0) {
        a = 0;
        // With the time per file held at 0, this is the sum of the two normal equations solved for
        // b.
        b = (sumWT_ + sumWXT_) / (sumWX_ + sumWXX_);
    }
    return Rates {a, b > 0 ? 1024.0 / b : 16777216.0};
}

std::int64_t RemainingTimeEstimator::timeWithDownloads(const Rates& rates) const
{
    auto local = static_cast<std::int64_t>((copyFiles_ * rates.perFile + copyBytes_ / rates.bytesPerSecond) * 1000);
    std::int64_t sum = 0;
    for (const auto& [feature, record] : downloads_) {
        if (record.state == DownloadState::Finished)
            continue;
        if (record.timeMs < 0)
            return -1;
        sum += record.timeMs;
        const auto install = static_cast<std::int64_t>(
                (static_cast<double>(feature->getEquivalentRequiredSpace()) / rates.bytesPerSecond +
                 feature->getTotalFiles() * rates.perFile) *
                1000);
        // A feature is installed once its download and the earlier local work are both done. With
        // 4000 ms local, downloads of 3000 and 6000 and installs of 1000 each, local becomes 5000,
        // then max(5000, 9000) + 1000 = 10000.
        local = std::max(local, sum) + install;
    }
    return (local + 999) / 1000;
}

void RemainingTimeEstimator::recompute()
{
    const std::optional<Rates> rates = estimateRates();
    if (!rates) {
        report(-1);
        return;
    }
    if (!hasDownloads_) {
        report(static_cast<std::int32_t>(remainingFiles_ * rates->perFile + remainingBytes_ / rates->bytesPerSecond));
        return;
    }
    report(static_cast<std::int32_t>(timeWithDownloads(*rates)));
}

void RemainingTimeEstimator::report(std::int32_t seconds)
{
    const std::uint32_t shown = roundRemainingSeconds(static_cast<std::uint32_t>(seconds));
    if (shown == lastReported_)
        return;
    const std::uint32_t now = clock_();
    if (now - calibrationTick_ < 10000)
        return;
    // lastReported_ starts at the highest value, so the first estimate counts as a fall. A
    // held-back value is not stored, so a later update tries again.
    if (shown > lastReported_ && now - lastReportTick_ < 15000)
        return;  // a rise waits; a fall shows at once
    recordEstimateSample(now, seconds);
    lastReported_ = shown;
    lastReportTick_ = now;
    // The owner must not call back into a locking method from here, as the mutex is not recursive.
    if (owner_)
        owner_->reportRemainingTime(shown, static_cast<std::uint32_t>(seconds));
}
