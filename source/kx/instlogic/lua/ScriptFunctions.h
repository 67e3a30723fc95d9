// The installer's "KX_" functions that scripts call beside the class "Hal".
#pragma once

#include "platform/base/CString.h"

struct lua_State;
class InstallerServices;

// The folder into which the custom-action runner extracted the current action's packages; one
// process-wide text, empty at start.
void setCustomActionExecFolder(const CString& folder);
CString getCustomActionExecFolder();

namespace hallua {

// Sets every KX_ function as a global.
void registerScriptFunctions(lua_State* state);
// The run the KX_ functions act on (null: none), kept where scripts cannot reach it.
void bindScriptController(lua_State* state, InstallerServices* run);
// The bound run while the global InstallerController holds the address of the object that offers
// it (the controller); else null.
InstallerServices* scriptController(lua_State* state);

// The KX_ functions that act on the run (ControllerFunctions.cpp).
int solveInHalFolder(lua_State* state);
int solveOutHalFolder(lua_State* state);
int formatLanguage(lua_State* state);
int copyFileFromOutToIn(lua_State* state);
int copyFileFromInToOut(lua_State* state);
int getVariableValue(lua_State* state);
int setVariableValue(lua_State* state);
int setRedistLastError(lua_State* state);
int getRedistLastError(lua_State* state);
int isFeatureSelected(lua_State* state);
int overrideLaunchProgram(lua_State* state);
int enableInstallOnFeatSel(lua_State* state);
int installMsi(lua_State* state);
int regAsm(lua_State* state);
int unregAsm(lua_State* state);
int hasMadeChanges(lua_State* state);
int getCustomLanguageFileName(lua_State* state);
// Other installed products.
int installedProductLoad(lua_State* state);
int installedProductIsFeatureInstalled(lua_State* state);
int installedProductInstallerSupport(lua_State* state);
int installedProductSendActions(lua_State* state);
int hideFeature(lua_State* state);

}  // namespace hallua

// Sets the installer variable (found without regard to case, or made and added) to the one value
// `value` for every platform.
class VariableTable;
void setInstallerVariable(VariableTable& table, const CString& name, const CString& value);
