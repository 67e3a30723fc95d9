#include "source/kx/instlogic/controller/LanguageDownloads.h"

#include <utility>

#include "source/kx/instlogic/download/DownloadJob.h"

LanguageDownload::LanguageDownload(LanguageDownloads& owner, std::shared_ptr<HalInterface> hal,
                                   const CString& targetPath, std::uint16_t languageId, const CString& digest,
                                   const CString& url)
    : languageId_(languageId), digest_(digest), url_(url), targetPath_(targetPath), owner_(owner), hal_(std::move(hal))
{
}

LanguageDownload::~LanguageDownload() = default;

LanguageDownloads::LanguageDownloads(Downloader* downloader, DownloadListener* listener,
                                     std::shared_ptr<HalInterface> hal)
    : hal_(std::move(hal)), downloader_(downloader), listener_(listener)
{
}

LanguageDownloads::~LanguageDownloads() = default;

void LanguageDownloads::add(const CString& targetPath, std::uint16_t languageId, const CString& digest,
                            const CString& url)
{
    records_.push_back(std::make_shared<LanguageDownload>(*this, hal_, targetPath, languageId, digest, url));
}
