// One installer language file to fetch: where it comes from, what its digest must be and where
// it goes in the language folder. Made by LanguageDownloads::add.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalFile.h"
#include "source/kx/core/hal/HalInterface.h"

class DownloadJob;
class LanguageDownloads;

class LanguageDownload {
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

private:
    std::uint16_t languageId_;
    CString digest_;
    CString url_;
    CString targetPath_;
    std::shared_ptr<DownloadJob> job_;
    // For the transfer itself, which the prerequisites page starts.
    [[maybe_unused]] LanguageDownloads& owner_;
    [[maybe_unused]] std::shared_ptr<HalInterface> hal_;
    [[maybe_unused]] HalFile file_;  // closed until the first bytes arrive
};
