#include "source/kx/instlogic/controller/PageLogic.h"

#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/ObservedPageLogic.h"
#include "source/kx/instlogic/lua/InstallerScript.h"
#include "zellibs/zelutils/text/Formats.h"

PageLogic::~PageLogic() = default;

PageObserver::~PageObserver() = default;

bool PageLogic::runPageScript(const CString& script, CString& message)
{
    // A script of the run: its KX_ functions read and set the controller's variables. It runs on
    // the wizard's thread, within the wizard's time budget.
    InstallerScript host(getController(), currentScriptLimits());
    message = u"Script not loaded";
    if (!host.loadScript(script))
        return false;
    // A script that runs "exec" keeps this message: only "execEx" reports one.
    message = u"Script not executed";
    if (host.callFunction(u"exec", 0, nullptr, 0, nullptr))
        return true;
    CString results[2];
    if (!host.callFunction(u"execEx", 0, nullptr, 2, results))
        return false;
    int code = 0;
    if (!parseInt(results[0].GetString(), code) || code != 0) {
        message = results[1];
        return false;
    }
    message = u"Ok";
    return true;
}
