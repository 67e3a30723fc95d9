// The licence page's logic: finds the licence for the installer's language, reads its text from
// the payload, from a package file beside the installer or from a download, and records the
// user's acceptance in the controller (where it outlives the page).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/controller/PageLogic.h"
#include "source/kx/instlogic/download/DownloadJob.h"

class Feature;
class LicenseObserver;

class PageLicenseLogic : public PageLogic, public DownloadListener {
public:
    // A reservation for a download's announced length never exceeds this; the buffer grows as
    // the blocks come.
    static constexpr std::uint64_t kMaxReservation = std::uint64_t(16) << 20;
    // Time-out of the licence download's connection and reads.
    static constexpr DWORD kDownloadTimeoutMs = 8000;

    explicit PageLicenseLogic(InstallerController& controller);
    // Cancels a running download without telling the observer and waits for its end.
    ~PageLicenseLogic() override;

    bool canGoNext() override { return isAccepted(); }
    bool canGoBack() override { return true; }
    // Accepts the licence; a run without windows always goes on.
    bool runUnattended() override;

    // The observer is not owned; the page clears it before it goes.
    void setObserver(LicenseObserver* observer);

    void acceptLicense();
    void declineLicense();
    bool isAccepted() const;

    // Reads the current licence's text from the payload or a package file; true, with the url,
    // when it must be downloaded instead. False without a licence or a place to read it from.
    bool loadLicense(CString& url);
    // Queues the licence's download from the url, checked against the licence's digest.
    void startDownload(const CString& url);
    // True at once without a download. Unless forced, the user is asked first and may refuse
    // (false); otherwise the download is cancelled and its end reported with DOWNLOAD_CANCELLED.
    bool stopDownload(bool force);

    CString getLicenceText() const;
    bool isOnline() const { return online_; }

    // The text of an LZMA package file holding the licence file, read through `hal`; false when
    // no text came out.
    bool decodeTextFile(const std::shared_ptr<HalInterface>& hal, const CString& path, CString& text);
    // The text of the licence's payload entry; false when no text came out.
    bool decodePayloadEntry(const Feature& licence, CString& text);

    void onContentLength(DownloadJob& job, std::uint64_t length) override;
    void onStart(DownloadJob& job) override;
    bool onData(DownloadJob& job, std::uint64_t count, const BYTE* bytes) override;
    void onFinished(DownloadJob& job, int code, bool& retry) override;

private:
    // Writes the downloaded bytes to "license.txt" in the work folder, reads the text from it
    // and deletes it again.
    void takeDownloadedText();
    void notifyAdvanced(std::uint64_t value);

    bool online_ = false;

    // The job, the counts and the text: shared with the download worker.
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::shared_ptr<DownloadJob> job_;  // the job running, if any
    int started_ = 0;                   // jobs queued
    int finished_ = 0;                  // jobs whose end was handled
    CString licenceText_;

    // Only the worker touches the received bytes while a job runs.
    std::vector<std::uint8_t> receivedBytes_;

    // Held around every call of the observer, so that clearing it waits for a call in progress.
    std::mutex observerMutex_;
    LicenseObserver* observer_ = nullptr;
};
