// What the copy stage asks of the run it works for: pauses and cancellation, the downloaded
// packages waiting to be installed, progress, the estimator's samples and closing the programs
// that hold a file. The installation process implements it; tests give their own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"

class Feature;
class FileComponent;
class FileList;
class InstallerServices;
class LanguageTemplate;
struct LockingProcess;

class CopyStageHost {
public:
    // The run's device accesses, folders, installed log and state.
    virtual InstallerServices& getServices() = 0;
    // Blocks while the run is paused; false when it was cancelled or stopped.
    virtual bool waitWhilePaused() = 0;
    // Installs every downloaded package already queued; false when one of them failed the run.
    virtual bool drainDownloadQueue() = 0;
    // Bytes of the named file written.
    virtual void reportBytes(const CString& text, std::uint64_t count) = 0;
    // A file is complete: its size in two 32-bit halves.
    virtual void estimatorSample(std::uint32_t low, std::uint32_t high) = 0;
    // Tries to end the programs holding a file; true when they were closed.
    virtual bool closeLockingApps(const std::vector<LockingProcess>& processes) = 0;
    // Hook for the online update data: the language entry of the feature and the platforms it is
    // meant for. Nothing until that data is read by the run.
    virtual std::shared_ptr<LanguageTemplate> findUpdateFeature(const Feature& feature, PlatformMask& platforms)
    {
        (void)feature;
        (void)platforms;
        return nullptr;
    }

protected:
    ~CopyStageHost() = default;
};

// Hook for registering what the copy writes (self-registering files and their folders); the
// registration step installs its implementation.
class CopyRegistrationHook {
public:
    virtual void onFolder(const std::shared_ptr<FileList>& node) = 0;
    virtual void onFile(const std::shared_ptr<FileComponent>& node, const CString& path) = 0;

protected:
    ~CopyRegistrationHook() = default;
};
