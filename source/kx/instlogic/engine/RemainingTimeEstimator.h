// How long the installation has left: the time per file and per KiB is fitted by weighted least
// squares to every copied file (after a calibration with timing files), pending downloads add
// their time, and the rounded result goes to the owner, at once when it falls and at most every
// 15 seconds when it rises. The installation thread and the download worker both call in; every
// update takes the estimator's lock, and the owner is called with it held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class Feature;

// What the estimator reports to: the rounded seconds shown and the seconds computed, each
// 0xFFFFFFFF when no estimate can be made.
class RemainingTimeReport {
public:
    virtual ~RemainingTimeReport() = default;
    virtual void reportRemainingTime(std::uint32_t shownSeconds, std::uint32_t computedSeconds) = 0;
};

class RemainingTimeEstimator {
public:
    using Clock = std::function<std::uint32_t()>;

    // The owner is not owned. The clock gives millisecond ticks (the system's by default).
    explicit RemainingTimeEstimator(RemainingTimeReport* owner, Clock clock = {});

    // smallCount files took smallMs together; the big files of bigSize bytes each ended at the
    // ticks after ticks[0] (bigCount + 1 values).
    void calibrate(int smallCount, int smallMs, int bigCount, std::uint64_t bigSize,
                   const std::vector<std::uint32_t>& ticks);
    void setWork(const std::vector<std::shared_ptr<Feature>>& toCopy,
                 const std::vector<std::shared_ptr<Feature>>& toDownload);
    void beginFeature();
    void endFeature();
    void fileCopied(std::uint64_t size);
    void downloadStarted(const std::shared_ptr<Feature>& feature);
    void downloadProgress(std::uint64_t rate, std::uint64_t missing);
    void downloadFinished();

    // The weight of a file of that size: small files cost about as much as one of 20000 bytes.
    static double effectiveSize(std::uint64_t size);

private:
    enum class DownloadState { Finished = 0, Downloading = 1, Pending = 2 };
    struct Download {
        DownloadState state = DownloadState::Pending;
        std::int64_t timeMs = -1;  // until the download ends; -1 while no rate is known
        std::uint64_t missing = 0;
    };
    struct Rates {
        double perFile;  // seconds
        double bytesPerSecond;
    };

    void addSample(std::uint32_t elapsedMs, double weight);
    std::optional<Rates> estimateRates() const;
    std::int64_t timeWithDownloads(const Rates& rates) const;
    void recompute();
    void report(std::int32_t seconds);

    std::mutex lock_;
    RemainingTimeReport* owner_;
    Clock clock_;
    int nesting_ = 0;
    std::uint32_t fileStart_ = 0;
    std::uint32_t remainingFiles_ = 0;
    double remainingBytes_ = 0;
    double sumW_ = 0, sumWX_ = 0, sumWXX_ = 0, sumWT_ = 0, sumWXT_ = 0;
    std::map<std::shared_ptr<Feature>, Download> downloads_;
    std::shared_ptr<Feature> current_;
    std::uint32_t copyFiles_ = 0;
    double copyBytes_ = 0;
    bool hasDownloads_ = false;
    std::uint32_t lastReported_ = 0xFFFFFFFFu;
    std::uint32_t lastReportTick_ = 0;
    std::uint32_t calibrationTick_ = 0;
};
