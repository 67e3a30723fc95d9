#include "source/kx/instlogic/registration/FeatureScriptStep.h"

#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/controller/InstallerController.h"

bool runFeatureScriptByName(InstallerController& controller, const CString& name)
{
    return controller.getCustomActionRunner().runByName(name);
}
