// The installer language files the update bulletin offers, queued by the translations and
// fetched on the prerequisites page when the user agrees; each file is written straight to its
// place in the language folder through the device access.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/controller/LanguageDownload.h"

class Downloader;
class DownloadListener;

class LanguageDownloads {
public:
    // The downloader and the page's listener are not owned and outlive the list. Files are
    // written through `hal`.
    LanguageDownloads(Downloader* downloader, DownloadListener* listener, std::shared_ptr<HalInterface> hal);
    virtual ~LanguageDownloads();
    LanguageDownloads(const LanguageDownloads&) = delete;
    LanguageDownloads& operator=(const LanguageDownloads&) = delete;

    void add(const CString& targetPath, std::uint16_t languageId, const CString& digest, const CString& url);
    void clear() { records_.clear(); }
    int getCount() const { return static_cast<int>(records_.size()); }
    // The index must be below getCount().
    const LanguageDownload& at(int index) const { return *records_.at(static_cast<size_t>(index)); }

private:
    std::shared_ptr<HalInterface> hal_;
    // For starting and cancelling the transfers, which the prerequisites page does.
    [[maybe_unused]] Downloader* downloader_;
    [[maybe_unused]] DownloadListener* listener_;
    std::vector<std::shared_ptr<LanguageDownload>> records_;
};
