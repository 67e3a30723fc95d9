// Removes an earlier CAB installation that the application manager keeps: an uninstaller CAB from
// the payload is installed through the device's CAB installer "wceload.exe", and deletes the done
// marker in the removal folder when its work is finished.
#pragma once

#include "source/kx/instlogic/maintenance/CabUninstaller.h"

class WceloadCabUninstaller : public CabUninstaller {
public:
    using CabUninstaller::CabUninstaller;

    // The payload entry of the uninstaller CAB: "Signed..." for the application manager's platform,
    // "...New" when the names are the project's own, "...Legacy" for the names of an older release.
    static CString uninstallerEntryName(const DeviceServices& device, const FeatureServices& features,
                                        const CString& provider, const CString& programName);

    // Writes the done marker and the uninstaller CAB, starts "wceload.exe" and watches the marker:
    // kFailed when any of that fails (a missing payload entry among them).
    int run(const MaintenanceRun& run, OperationProgress* progress) override;
    // Deletes the listed files.
    int force(const MaintenanceRun& run, OperationProgress* progress) override;
};
