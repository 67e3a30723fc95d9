// One installer language file to fetch: where it comes from, what its digest must be and where
// it goes in the language folder. Made by LanguageDownloads::add; it is its job's download
// listener and writes the body straight to its target path.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/download/DownloadListener.h"

class DownloadJob;
class LanguageDownloads;

class LanguageDownload : public DownloadListener {
public:
    LanguageDownload(LanguageDownloads& owner, std::shared_ptr<HalInterface> hal, const CString& targetPath,
                     std::uint16_t languageId, const CString& digest, const CString& url);
    virtual ~LanguageDownload();
    LanguageDownload(const LanguageDownload&) = delete;
    LanguageDownload& operator=(const LanguageDownload&) = delete;

    std::uint16_t getLanguageId() const { return languageId_; }
    const CString& getDigest() const { return digest_; }  // the expected SHA-1, 40 hexadecimal digits
    const CString& getUrl() const { return url_; }
    const CString& getTargetPath() const { return targetPath_; }
    const std::shared_ptr<DownloadJob>& getJob() const { return job_; }

    // On the download worker. The target file is opened when the length is announced, or at the
    // start of a body that comes without one.
    void onContentLength(DownloadJob& job, std::uint64_t length) override;
    void onStart(DownloadJob& job) override;
    // False when the block cannot be written whole.
    bool onData(DownloadJob& job, std::uint64_t count, const BYTE* bytes) override;
    // Closes the file and deletes it unless the download succeeded; never asks for a retry.
    void onFinished(DownloadJob& job, int code, bool& retry) override;

private:
    friend class LanguageDownloads;

    void openTarget();

    std::uint16_t languageId_;
    CString digest_;
    CString url_;
    CString targetPath_;
    std::shared_ptr<DownloadJob> job_;  // set and read on the main thread only
    LanguageDownloads& owner_;
    std::shared_ptr<HalInterface> hal_;
    HalFile file_;  // closed until the body comes
};
