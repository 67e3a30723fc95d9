/*
 * Gives each merged project its own new install data and installed log, which its getters then
 * share by pointer.
 */
#include "source/kx/instlogic/maintenance/MergedProject.h"

#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

MergedProject::MergedProject(const CString& name)
    : name_(name), installData_(ProjectInstallData::create()), installedLog_(std::make_shared<InstalledLog>())
{
}

MergedProject::~MergedProject() = default;
