// Every service of the run together, for the installation process that drives all the steps and
// hands each the services it needs. The controller implements it.
#pragma once

#include "source/kx/instlogic/services/DeviceServices.h"
#include "source/kx/instlogic/services/FeatureServices.h"
#include "source/kx/instlogic/services/FolderServices.h"
#include "source/kx/instlogic/services/LanguageServices.h"
#include "source/kx/instlogic/services/RunServices.h"

class InstallerServices : public DeviceServices,
                          public FolderServices,
                          public FeatureServices,
                          public RunServices,
                          public LanguageServices {
protected:
    ~InstallerServices() = default;
};
