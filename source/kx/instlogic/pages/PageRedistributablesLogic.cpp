/*
 * Fixes the list of unsatisfied redistributables once, at construction; the later failure check
 * does not use that list but asks the controller's installer again.
 */
#include "source/kx/instlogic/pages/PageRedistributablesLogic.h"

#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/InstallerQuestions.h"
#include "zellibs/zelutils/log/Log.h"

PageRedistributablesLogic::PageRedistributablesLogic(InstallerController& controller) : PageLogic(controller)
{
    const RedistributableInstaller& installer = controller.getRedistributableInstaller();
    for (const CString& name : installer.getRequired()) {
        if (!installer.isSatisfied(name))
            redistributableNames_.push_back(name);
    }
}

bool PageRedistributablesLogic::checkRedistributables()
{
    CString message;
    if (getController().getRedistributableInstaller().checkErrors(message))
        return true;
    LogPrintf(u"A redistributable check failed: %s", message.GetString());
    // Without a questions object the failure reaches only the log, and the false result is what
    // tells the caller to stop.
    if (const auto& questions = getController().getQuestions())
        questions->showError(message);
    return false;
}
