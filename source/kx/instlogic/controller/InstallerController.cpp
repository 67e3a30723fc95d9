/*
 * Builds the controller's basic state and answers questions about folders and tokens. The
 * constructor settles the work folder first, then creates the project data, the log and the
 * services, several of which keep a reference to the controller. Token expansion runs through one
 * chain, from solveHalFolder over expandTokens to expandTokensOnHal, which adds the project data,
 * the all-users choice and the context's base folder.
 */
#include "source/kx/instlogic/controller/InstallerController.h"

#include "platform/os/system/SystemApi.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/ProjectInstallData.h"
#include "source/kx/core/model/variables/TokenExpansion.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/EndedRunLeftovers.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/download/Downloader.h"
#include "source/kx/instlogic/download/NoPackageCache.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/engine/SilentInstallerQuestions.h"

// The administrator accesses start as the same objects as the ordinary ones.
InstallerController::InstallerController(std::shared_ptr<HalInterface> halIn, std::shared_ptr<HalInterface> halOut)
    : halIn_(std::move(halIn)), halInAdmin_(halIn_), halOut_(std::move(halOut)), halOutAdmin_(halOut_)
{
    CString temp;
    halIn_->getTempPath(temp);
    const CString prefix = u"TARVENInstaller";
    workFolder_ = joinPath(temp, prefix);
    // The process id directly follows the prefix, for example "TARVENInstaller4711".
    // removeEndedRunFolders reads the id back from this form, so the name and the prefix passed to
    // it must change together.
    workFolder_.AppendFormat(u"%u", static_cast<unsigned>(GetCurrentProcessId()));
    // Leftovers go before this run makes its own folder. The result is kept because other
    // clean-ups are allowed only while no other run is at work.
    otherRunsAtWork_ = removeEndedRunFolders(halIn_, temp, prefix, GetCurrentProcessId());
    halIn_->createDirectory(workFolder_);  // a failure shows where the folder is written to

    installData_ = ProjectInstallData::create();
    installedLog_ = std::make_shared<InstalledLog>();
    // The context expands for the output device and calls back into this controller, which must
    // therefore outlive it.
    pathContext_ = std::make_unique<HalPathContext>(*this, halOut_);
    questions_ = std::make_shared<SilentInstallerQuestions>(this);

    itemMap_ = std::make_unique<ItemMap>();
    packageCache_ = std::make_unique<NoPackageCache>(*this);
    downloader_ = std::make_unique<Downloader>();
    payloadArchive_ = std::make_shared<PayloadArchive>(halIn_);
    createSpineMembers();
}

// Defined here, where the included headers make the types held by unique_ptr complete.
InstallerController::~InstallerController() = default;

void InstallerController::setPackageCache(std::unique_ptr<PackageCache> cache)
{
    packageCache_ = std::move(cache);
}

bool InstallerController::isDailyBuild() const
{
    return installData_->getProperties().isDailyBuild();
}

bool InstallerController::expandTokens(const CString& text, HalInterface& hal, CString& out) const
{
    return expandTokensOnHal(text, *pathContext_, hal, out);
}

bool InstallerController::expandTokensOnHal(const CString& text, const HalPathContext& context, HalInterface& hal,
                                            CString& out) const
{
    return expandTokensForDevice(text, *installData_, forAllUsers_, hal, context.getBaseFolder(), out);
}

CString InstallerController::solveHalFolder(bool inputSide, const CString& text) const
{
    CString out;
    // A failed expansion may leave partial text in out; it is emptied so that callers see either a
    // full path or nothing.
    if (!expandTokens(text, inputSide ? *halIn_ : *halOut_, out))
        out.Empty();
    return out;
}

CString InstallerController::getTargetInstallFolder() const
{
    const auto& properties = installData_->getProperties();
    // The folder is composed for the output device, where the program gets installed, and depends
    // on whether the project is a merge project.
    return composeInstallFolder(*halOut_, properties.isMergeProject(), properties.getProgramUuid());
}
