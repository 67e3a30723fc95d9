// One feature package fetched by the package stage. It is its job's download listener: the body
// goes to a temporary file beside the package path, which takes the package's name only after the
// downloader checked the size and the digest and the received size is the package's.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/instlogic/download/DownloadJob.h"

class FeaturePackages;
class PayloadEntry;

class PackageDownload : public DownloadListener {
public:
    PackageDownload(FeaturePackages& owner, std::shared_ptr<PayloadEntry> entry, CString url, std::uint64_t size,
                    CString path);
    PackageDownload(const PackageDownload&) = delete;
    PackageDownload& operator=(const PackageDownload&) = delete;
    virtual ~PackageDownload() = default;

    const std::shared_ptr<PayloadEntry>& getEntry() const { return entry_; }
    const CString& getUrl() const { return url_; }
    // The entry's digest, given to the downloader as the expected SHA-1 (empty: not compared).
    const CString& getDigest() const { return digest_; }
    std::uint64_t getSize() const { return size_; }
    const CString& getPath() const { return path_; }
    // Where the body is written until it is verified.
    CString getPartialPath() const { return path_ + u".part"; }
    // The bytes received so far, at most the expected size.
    std::uint64_t getDone() const;
    // The entry's display name, or its parent feature's for a platform-restricted feature.
    CString getDisplayName() const;

    void onContentLength(DownloadJob& job, std::uint64_t length) override;
    void onStart(DownloadJob& job) override;
    bool onData(DownloadJob& job, std::uint64_t count, const BYTE* bytes) override;
    void onFinished(DownloadJob& job, int code, bool& retry) override;

private:
    friend class FeaturePackages;

    // Puts the verified file in place; false leaves no file under either name.
    bool moveIntoPlace();

    FeaturePackages& owner_;
    const std::shared_ptr<PayloadEntry> entry_;
    const CString url_;
    const CString digest_;
    const std::uint64_t size_;
    const CString path_;
    // Set by the caller once the job is queued, dropped by the worker at its end: either may come
    // first.
    void setJob(std::shared_ptr<DownloadJob> job);

    std::mutex jobMutex_;
    std::shared_ptr<DownloadJob> job_;  // while the download runs
    HalFile file_;
    std::atomic<std::uint64_t> received_ {0};
};
