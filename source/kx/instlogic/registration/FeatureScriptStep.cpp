#include "source/kx/instlogic/registration/FeatureScriptStep.h"

#include "zellibs/zelutils/log/Log.h"

bool runFeatureScriptByName(InstallerController& controller, const CString& name)
{
    (void)controller;
    LogPrintf(u"Feature script %s: no custom-action runner", name.GetString());
    return false;
}
