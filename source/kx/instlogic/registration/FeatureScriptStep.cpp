/*
 * Passes a feature's script name to the run's custom-action runner and returns the runner's
 * answer.
 */
#include "source/kx/instlogic/registration/FeatureScriptStep.h"

#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/services/RunServices.h"

bool runFeatureScriptByName(RunServices& run, const CString& name)
{
    return run.getCustomActionRunner().runByName(name);
}
