// The newer installer that the run's bulletin offers, the switch to fetching it, and the report
// "update_info.xml" for an outside caller.
#include <algorithm>

#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/update/UpdateInfo.h"
#include "zellibs/zelutils/log/Log.h"

// The newer installer is searched in two steps: first a version of the bulletin that has an
// installer for this platform, type and target, then the place of that installer within the
// version. The outputs are reset first, and version is filled only when both steps succeed, so
// after false it is empty and index and exact mean nothing.
bool InstallerController::getNewVersionInfo(std::shared_ptr<BulletinVersion>& version, int& index, bool& exact) const
{
    version.reset();
    index = 0;
    exact = false;
    if (!bulletin_ || !bulletin_->hasSeveralVersions())
        return false;
    const auto found = bulletin_->findVersionWithInstaller(installerInfo_.installerPlatform,
                                                           installerInfo_.installerType, targetPlatform_);
    if (!found || !found->findInstaller(installerInfo_.installerPlatform, installerInfo_.installerType, targetPlatform_,
                                        index, exact))
        return false;
    version = found;
    return true;
}

bool InstallerController::getNewInstallerNameAndSize(CString& name, std::uint64_t& size) const
{
    std::shared_ptr<BulletinVersion> version;
    int index = 0;
    bool exact = false;
    if (!getNewVersionInfo(version, index, exact))
        return false;
    const auto& installer = version->getFullInstaller(index);
    // ReverseFind gives -1 for a missing separator, so the larger result is the last separator of
    // either kind. For "a/b\setup.exe" the finds are 1 and 3, and Mid(4) gives "setup.exe"; with
    // no separator the cut is -1 and Mid(0) keeps the whole text.
    const int cut = std::max(installer.url.ReverseFind(u'/'), installer.url.ReverseFind(u'\\'));
    name = installer.url.Mid(cut + 1);
    size = installer.size;
    return true;
}

void InstallerController::prepareInstallerUpdate(const CString& path)
{
    std::shared_ptr<BulletinVersion> version;
    int index = 0;
    bool exact = false;
    // Without a newer installer neither the self-update nor the wizard mode changes, so the run
    // goes on as it was decided.
    if (!getNewVersionInfo(version, index, exact))
        return;
    const auto& installer = version->getFullInstaller(index);
    setSelfUpdate(installer.url, installer.size, path);
    // The wizard follows the sequence's mode: its pages go on to the download and the end page
    // starts the new installer, where the installation alone would fetch it and stop.
    applyWizardMode(WIZARD_MODE_NEWER_INSTALLER);
}

void InstallerController::buildUpdateInfoXml(bool addUpdateManager, std::vector<std::uint8_t>& bytes) const
{
    buildUpdateReport(*this, addUpdateManager, bytes);
}

bool InstallerController::writeUpdateInfo(bool addUpdateManager, const CString& folder) const
{
    std::vector<std::uint8_t> bytes;
    buildUpdateInfoXml(addUpdateManager, bytes);
    const CString path = joinPath(folder, u"update_info.xml");
    // The report is complete in memory before the file is written. A failed write is logged and
    // returned as false, leaving the caller to decide whether the run goes on.
    if (writeWholeFile(halOut_, bytes, path))
        return true;
    LogPrintf(u"Update information %s could not be written", path.GetString());
    return false;
}
