// Removes an earlier CAB installation that the device lists by a ".unload" file in its Windows
// folder: the device's remover "unload.exe" removes it and deletes that file last.
#pragma once

#include "source/kx/instlogic/maintenance/CabUninstaller.h"

class AppsCabUninstaller : public CabUninstaller {
public:
    AppsCabUninstaller(std::shared_ptr<HalInterface> hal, const CString& provider, const CString& programName,
                       const CString& unloadPath, std::vector<CString> files);

    const CString& getUnloadPath() const { return unloadPath_; }

    // Starts "unload.exe" and watches the ".unload" file: kFailed when it cannot be started.
    int run(const MaintenanceRun& run, OperationProgress* progress) override;
    // Deletes the listed files, the ".unload" file and the installation's registry key.
    int force(const MaintenanceRun& run, OperationProgress* progress) override;

private:
    CString unloadPath_;
};
