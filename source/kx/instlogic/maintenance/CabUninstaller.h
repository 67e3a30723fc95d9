// Removal of an earlier CAB installation of the program. The device's removal mechanism runs as a
// separate process that never reports back, so the uninstaller starts it and then watches the
// device: a watched file disappears when the removal is complete, and sampled files of the
// installation disappearing show that it is making progress. A removal that shows no progress for
// six minutes has failed.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/maintenance/MaintenanceOperation.h"

// The indices of the files whose disappearance measures the progress: every index for up to 20
// files, else every (n * 5 / 100)-th index from that step on, about 20 in all.
std::vector<std::size_t> selectSampleFiles(std::size_t fileCount);

class CabUninstaller : public MaintenanceOperation {
public:
    // Creation flags of the device tools' processes.
    static constexpr DWORD kToolProcessFlags = 0x20000;

    // `files` are device paths of the installation; the device access is the output side.
    CabUninstaller(std::shared_ptr<HalInterface> hal, const CString& provider, const CString& programName,
                   std::vector<CString> files);

    // The program folder: that of the first listed ".exe", with its final separator.
    void getDescription(CString& text) const override { text = programFolder_; }
    // Sampled files found removed during the current run.
    DWORD getProgress() const override { return removedCount_; }

    const CString& getProvider() const { return provider_; }
    const CString& getProgramName() const { return programName_; }
    const std::vector<CString>& getFiles() const { return files_; }
    const std::vector<std::size_t>& getSamples() const { return samples_; }

protected:
    HalInterface& hal() const { return *hal_; }
    const std::shared_ptr<HalInterface>& sharedHal() const { return hal_; }
    // True when the device can be reached, after asking the user to reconnect it where needed;
    // false when the user gave up.
    bool waitForDevice(OperationProgress* progress);
    // Starts a device tool with its command line, without waiting for it.
    bool startTool(const CString& program, const CString& commandLine);
    // Watches the removal until `watchedFile` is gone: kDone, kFailed (the device was lost or
    // nothing visibly happened for six minutes) or kStopped (cancelled).
    int monitorCabUninstall(OperationProgress* progress, const CString& watchedFile);
    // Deletes every listed file.
    void deleteListedFiles();

    std::atomic<DWORD> removedCount_ {0};

private:
    void checkSampleFiles(OperationProgress* progress);

    std::shared_ptr<HalInterface> hal_;
    CString provider_;
    CString programName_;
    CString programFolder_;
    std::vector<CString> files_;
    std::vector<std::size_t> samples_;
};
