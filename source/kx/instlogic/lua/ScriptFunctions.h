// The installer's "KX_" functions that scripts call beside the class "Hal".
#pragma once

#include "platform/base/CString.h"

struct lua_State;

// The folder into which the custom-action runner extracted the current action's packages; one
// process-wide text, empty at start.
void setCustomActionExecFolder(const CString& folder);
CString getCustomActionExecFolder();

namespace hallua {

// Sets the KX_ functions that need no controller as globals.
void registerScriptFunctions(lua_State* state);

}  // namespace hallua
