// Finding an earlier CAB installation of the program on the target, and the uninstaller that
// removes it; also the uninstaller of the program's own CAB registration for the uninstall run.
// The mechanism depends on the target platform: the application manager's provisioning documents
// on the Wm6 platform, a ".unload" file on the other device platforms, nothing on desktops.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/instlogic/maintenance/CabUninstaller.h"

// Empties the list, then appends the uninstaller of an earlier installation when the target has
// one; true when it did. With `compareWithCurrent`, an installation under the project's own CAB
// names is not an earlier one.
bool findEarlierCabInstallation(const std::shared_ptr<HalInterface>& hal, const DeviceServices& device,
                                const FeatureServices& features, bool compareWithCurrent,
                                std::vector<std::shared_ptr<MaintenanceOperation>>& operations);

// The earlier installation under the project's mobile CAB names, by its ".unload" file or by its
// application manager folder; null when there is none.
std::shared_ptr<CabUninstaller> findUnloadInstallation(const std::shared_ptr<HalInterface>& hal,
                                                       const FeatureServices& features, bool compareWithCurrent);
std::shared_ptr<CabUninstaller> findAppMgrInstallation(const std::shared_ptr<HalInterface>& hal,
                                                       const FeatureServices& features, bool compareWithCurrent);

// The uninstaller of the program's own CAB registration (the project's CAB names, no file list);
// false and null on a platform without CAB installations.
bool makeOwnCabUninstaller(const std::shared_ptr<HalInterface>& hal, const DeviceServices& device,
                           const FeatureServices& features, std::shared_ptr<CabUninstaller>& uninstaller);
