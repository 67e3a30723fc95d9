// Texts of the environment-variable enumerations in the project files. Reading compares without
// regard to case; a text that is not in the list reads as the value named last.
#pragma once

#include "platform/base/CString.h"

// "Auto", "System", "User" ("Auto" for any other value).
CString envVarTypeName(int type);
int envVarTypeFromName(const CString& name);
// "Create", "Set", "Remove" ("Set" for any other value).
CString envVarAddModeName(int mode);
int envVarAddModeFromName(const CString& name);
// "Append", "Prefix", "Replace" ("Replace" for any other value).
CString envVarPlacementName(int placement);
int envVarPlacementFromName(const CString& name);
