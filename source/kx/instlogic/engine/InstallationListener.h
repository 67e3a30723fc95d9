// What the installation run reports to the page that shows it: phases, progress, messages and
// questions. It may be called from the installation thread and from the download worker; questions
// block the caller until they are answered, and true means yes. The folder walks of the wipe and
// of the removal report through the walk-progress part.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalFolderWalk.h"

class PackageDownload;

class InstallationListener : public HalWalkProgress {
public:
    virtual ~InstallationListener() = default;

    virtual void oldInstallationRemovalStarted() = 0;
    virtual void oldInstallationRemovalFinished() = 0;
    virtual void operationProgress(const CString& text, std::uint32_t position, std::uint32_t range) = 0;
    virtual void packageCheckStarted() = 0;
    virtual void programRemovalStarted() = 0;
    virtual void wipeStarted() = 0;
    virtual void featureRemovalStarted() = 0;
    virtual void installerDownloadStarted() = 0;
    virtual void copyStarted() = 0;
    virtual void installStarted() = 0;
    virtual void rollbackStarted() = 0;
    virtual void featureRetryStarted() = 0;
    virtual void progressRewound(std::uint64_t bytes) = 0;
    virtual void downloadsStarted(std::uint64_t totalBytes) = 0;
    virtual void downloadMessage(const CString& displayName, std::uint64_t bytesDone) = 0;
    virtual void downloadsFinished(int code, const PackageDownload* package) = 0;
    virtual bool askRetryFeatureDownload(const CString& displayName, int code) = 0;
    virtual bool askSkipFeatureDownload(const CString& displayName) = 0;
    virtual void bytesCopied(const CString& text, std::uint64_t bytes) = 0;
    // The run ended well; the page sets the install result from the made-changes flag.
    virtual void installSucceeded() = 0;
    // The run failed; the value is not looked at.
    virtual void installFailed(int ignored) = 0;
    virtual void waitingForDownloads(bool waiting) = 0;
    virtual bool askResumeInstall() = 0;
    virtual bool askSkipFeatureInstall(const CString& featureName) = 0;
    virtual bool askRetryUninstall() = 0;
    virtual bool askForceUninstall() = 0;
    virtual bool askResumeUninstall(std::uint32_t first, std::uint32_t second) = 0;
    virtual bool askRollback() = 0;
    virtual void backupStarted(bool writing, std::uint32_t range, std::uint32_t position) = 0;
    virtual void backupProgress(const CString& text, std::uint32_t percent, std::uint32_t value) = 0;
    virtual void backupFinished(int code, int value) = 0;
    virtual void redistributablesStarted(int count) = 0;
    virtual void redistributableStarted(const CString& shortName) = 0;
    virtual void redistributableSucceeded() = 0;
    virtual void redistributablesFinished() = 0;
    virtual void installError(const CString& name) = 0;
    virtual void remainingTime(std::uint32_t shownSeconds, std::uint32_t computedSeconds) = 0;
    virtual void registrationFailed(const CString& name, bool registering) = 0;
};
