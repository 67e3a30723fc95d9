// What the installation page shows of a run: phases as status kinds, progress, downloads,
// redistributables, backups and the end. The installation page logic calls it from the run's
// threads (confirmAbort from the main thread); an implementation that draws stores the values and
// hands them to its own window.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source/kx/instlogic/controller/ObservedPageLogic.h"

// The phase the page shows (the page owns the texts).
enum InstallStatusKind : int {
    INSTALL_STATUS_INSTALLING = 0,  // the range is the run's total
    INSTALL_STATUS_CLEANING_FOLDERS = 1,
    INSTALL_STATUS_DOWNLOADING_INSTALLER = 2,
    INSTALL_STATUS_COPY_STARTING = 3,
    INSTALL_STATUS_REMOVING_FEATURES = 4,
    INSTALL_STATUS_UNINSTALLING = 5,
    INSTALL_STATUS_REDISTRIBUTABLES = 6,  // set by the page itself
    INSTALL_STATUS_REMOVING_OLD_INSTALLATION = 7,
    INSTALL_STATUS_BACKUP = 8,
    INSTALL_STATUS_RESTORE = 9,
    INSTALL_STATUS_ROLLBACK = 10,  // the range is the run's total
    INSTALL_STATUS_CHECKING_PACKAGES = 11,
};

class InstallationObserver : public PageObserver {
public:
    // The range of the progress; the run is under way.
    virtual void setInstallRange(std::uint64_t total) = 0;
    virtual void setInstallProgress(const CString& text, std::uint64_t done) = 0;
    // The run ended. leaveWizard: the wizard ends without its end page (use_config, no_welcome).
    virtual void installEnded(bool succeeded, bool madeChanges, bool leaveWizard) = 0;
    // The user asked to cancel and the run is paused: the page asks, then calls the logic's
    // confirmCancel or resumeInstallation.
    virtual void confirmAbort() = 0;
    virtual void setWaitingForDownload(bool waiting) = 0;
    virtual void setDownloadProgress(const CString& itemName, std::uint32_t bytesDone) = 0;
    virtual void setDownloadSize(std::uint32_t totalBytes) = 0;
    virtual void downloadEnded(bool failed) = 0;
    virtual void setSecondsRemaining(std::uint32_t shownSeconds, std::uint32_t computedSeconds) = 0;
    // A feature is copied again after a failure (begin) until the progress was wound back (end).
    virtual void beginValidation() = 0;
    virtual void beginRedistributables(int count) = 0;
    virtual void redistributableStarted(const CString& name) = 0;
    virtual void redistributableEnded() = 0;
    virtual void refreshInstallProgress() = 0;
    virtual void endValidation() = 0;
    virtual void setStatusKind(int kind) = 0;
    // Other programs ran; the wizard keeps itself on top again.
    virtual void restoreOnTop() = 0;
    virtual void setInstallPosition(const CString& text, std::uint64_t position) = 0;
    virtual void setBackupRange(std::uint64_t total) = 0;
    virtual void setBackupPosition(const CString& text, std::uint64_t position) = 0;
    virtual void backupEnded(bool succeeded) = 0;
};
