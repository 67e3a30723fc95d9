// The installer language files the update bulletin offers, queued by the translations and
// fetched on the prerequisites page when the user agrees; each file is written straight to its
// place in the language folder through the device access. The page hears the files as one
// download: a length of 10240 bytes per file, 10240 bytes of progress for each file that arrived,
// and the end with the code of the last file.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/controller/LanguageDownload.h"

class Downloader;
class DownloadJob;
class DownloadListener;

class LanguageDownloads {
public:
    // The progress one file is worth, whatever its real size.
    static constexpr std::uint64_t kProgressPerFile = 10240;
    static constexpr DWORD kDownloadTimeoutMs = 8000;

    // The downloader and the page's listener are not owned and outlive the list; either may be
    // null (nothing is then downloaded, or nobody told). Files are written through `hal`.
    LanguageDownloads(Downloader* downloader, DownloadListener* listener, std::shared_ptr<HalInterface> hal);
    // Cancels the downloads still running without telling the listener, and waits for their end.
    virtual ~LanguageDownloads();
    LanguageDownloads(const LanguageDownloads&) = delete;
    LanguageDownloads& operator=(const LanguageDownloads&) = delete;

    // Only while no download runs (before startAll, or after the end was reported).
    void add(const CString& targetPath, std::uint16_t languageId, const CString& digest, const CString& url);
    // Removes every record; downloads still running are first cancelled as by the destructor.
    void clear();
    int getCount() const { return static_cast<int>(records_.size()); }
    // The index must be below getCount().
    const LanguageDownload& at(int index) const { return *records_.at(static_cast<size_t>(index)); }

    // Queues every record's download in order; nothing for an empty list.
    void startAll();
    // Cancels every record's download; each failed file is deleted and the end is reported.
    void cancelAll();

private:
    friend class LanguageDownload;

    // A record's download ended (on the worker, or on the thread that cancelled it).
    void fileFinished(const LanguageDownload& record, DownloadJob& job, int code);
    // Cancels what runs with the listener silenced, and waits until every queued job has ended;
    // the listener it silenced.
    DownloadListener* stopQuietly();

    std::shared_ptr<HalInterface> hal_;
    Downloader* downloader_;
    std::vector<std::shared_ptr<LanguageDownload>> records_;

    // Held around every call of the page's listener, so that calls never overlap and silencing
    // it waits for a call in progress.
    std::mutex listenerMutex_;
    DownloadListener* listener_;

    std::mutex mutex_;
    std::condition_variable ended_;
    int started_ = 0;   // jobs queued
    int finished_ = 0;  // jobs whose end was handled
};
