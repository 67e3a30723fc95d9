/*
 * Works out the folder a desktop installation is proposed to go to and carries the confirmed one
 * from one page object to the next. The constructor prefers the remembered folder and otherwise
 * builds a proposal from the project's properties. canGoNext stores the choice, while
 * runUnattended passes the default on to the path context.
 */
#include "source/kx/instlogic/pages/PageDestinationLogic.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// The folder confirmed last with Next; only the main thread uses it.
CString& rememberedFolder()
{
    static CString folder;
    return folder;
}

}  // namespace

PageDestinationLogic::PageDestinationLogic(InstallerController& controller, std::shared_ptr<HalInterface> halOut)
    : PageDestinationLogicBase(controller), halOut_(std::move(halOut))
{
    if (!rememberedFolder().IsEmpty()) {
        defaultFolder_ = rememberedFolder();
        chosenFolder_ = rememberedFolder();
    } else {
        defaultFolder_ = proposeFolder();
    }
}

void PageDestinationLogic::resetRememberedFolder()
{
    rememberedFolder().Empty();
}

CString PageDestinationLogic::proposeFolder() const
{
    // A base that cannot be expanded is logged and used as it stands. If the join gives
    // C:/Apps/Demo, the result is C:\Apps\Demo\, with a closing backslash.
    const InstallerController& controller = getController();
    const auto& properties = controller.getInstallData()->getProperties();
    CString base = properties.getInstallFolderBaseWindows();
    if (base.IsEmpty())
        base = u"<USERDEP_PROGRAM_FILES>";
    CString expanded;
    if (!controller.expandTokens(base, *halOut_, expanded)) {
        LogPrintf(u"The installation folder %s cannot be expanded", base.GetString());
        expanded = base;
    }
    CString folder = properties.getInstallFolderWindows();
    // Only a copy is trimmed for the test, so a folder name that is not blank keeps its outer
    // spaces.
    if (CString(folder).Trim().IsEmpty())
        folder = controller.getProgramName();
    CString result = joinPath(expanded, folder);
    result.Replace(u'/', u'\\');
    return result + u"\\";
}

bool PageDestinationLogic::canGoNext()
{
    rememberedFolder() = chosenFolder_;
    return true;
}

bool PageDestinationLogic::runUnattended()
{
    chosenFolder_ = defaultFolder_;
    getController().getPathContext().setBaseFolder(chosenFolder_);
    return true;
}
