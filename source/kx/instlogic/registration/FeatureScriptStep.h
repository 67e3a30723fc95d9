// Runs a feature's install script by its name through the custom actions of the project.
#pragma once

#include "platform/base/CString.h"

class RunServices;

// True when the script ran. Until the custom-action runner takes this step over, nothing runs
// and the skipped script is logged.
bool runFeatureScriptByName(RunServices& run, const CString& name);
