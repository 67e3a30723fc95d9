// The start-up modes that end the registrations an installation left pending: the program's
// per-user start-up entries are removed, pending paths are finished with administrator rights,
// and without them the installed "setup.exe" is started again elevated to do it.
#pragma once

#include <functional>

#include "platform/base/CString.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/Offers.h"

// Starts a program elevated through the shell with these parameters; true when it started. The
// application installs the shell's; until then nothing starts and the answer is false.
using ElevatedStarter = std::function<bool(const CString& program, const CString& parameters)>;
void setElevatedStarter(ElevatedStarter starter);

// The Active Setup keys of the program under HKEY_CURRENT_USER; with administrator rights the
// pending paths are finished, the keys under HKEY_LOCAL_MACHINE go once none is left, and the
// installed log is written again. Without them only the elevated restart happens.
void finalizeRegistrations(DeviceServices& device, FolderServices& folders, FeatureServices& features);
template <Offers<DeviceServices, FolderServices, FeatureServices> Run> void finalizeRegistrations(Run& run)
{
    finalizeRegistrations(run, run, run);
}
// The Active Setup keys of the program under HKEY_CURRENT_USER.
void validateRegistrations(DeviceServices& device, FeatureServices& features);
template <Offers<DeviceServices, FeatureServices> Run> void validateRegistrations(Run& run)
{
    validateRegistrations(run, run);
}
