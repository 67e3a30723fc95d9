/*
 * Carries calls from Lua scripts to the device access, the application's windows and the Windows
 * shell. A function here checks the count and types of its arguments, turns them into native text
 * or picks a device access, does its work and pushes its results; the number it returns tells Lua
 * how many those are. Wrong arguments are answered with a result value. Two things outlive a call:
 * the custom-action folder, shared by the process under a mutex, and the run bound in the state's
 * registry, which is believed only while a global agrees with it.
 */
#include "source/kx/instlogic/lua/ScriptFunctions.h"

#include <mutex>

#include <lua.hpp>

#include "platform/os/process/ShellApi.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/OsVersionNames.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/core/model/variables/VariableTable.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/lua/HalLuaClass.h"
#include "source/kx/instlogic/lua/InstallScriptHost.h"
#include "source/kx/instlogic/lua/LuaText.h"
#include "source/kx/instlogic/lua/ScriptApplication.h"
#include "source/kx/instlogic/services/InstallerServices.h"

namespace {

// A local static is built on first use, so code running while other statics are still being set up
// can already take the lock.
std::mutex& execFolderLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a bare reference, so the caller must hold execFolderLock() for as long as it uses it.
CString& execFolder()
{
    static CString folder;
    return folder;
}

// The exact type is compared because lua_toboolean takes a value of any type: nil would pass as
// false and the number 0 as true.
bool isBoolean(lua_State* s, int i)
{
    return lua_type(s, i) == LUA_TBOOLEAN;
}

// The device access of HalIn (useIn) or HalOut at the time of the call; null when the global
// holds no working "Hal" object.
HalInterface* chosenHal(lua_State* s, int index)
{
    return hallua::halOfGlobal(s, lua_toboolean(s, index) ? "HalIn" : "HalOut");
}

// The failure answer of the functions with two results: the value, then false. Scripts must look
// at the second result, since a 0 from KX_CheckFileVersion means equal versions when true follows
// it.
int pushFailure(lua_State* s, lua_Integer value)
{
    lua_pushinteger(s, value);
    lua_pushboolean(s, 0);
    return 2;
}

// The version of the device's system: major, minor and third number.
bool deviceOsVersion(HalInterface& hal, VersionNumber& version, BYTE* server)
{
    DWORD major = 0, minor = 0, third = 0;
    BYTE isServer = 0;
    // On failure neither version nor *server is written, so callers keep the values they started
    // with.
    if (!hal.getOSVersion(major, minor, third, isServer))
        return false;
    version = VersionNumber(
            {static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor), static_cast<std::int32_t>(third)});
    if (server)
        *server = isServer;
    return true;
}

int checkFileVersion(lua_State* s)
{
    // Takes exactly three arguments: useIn, path and version. lua_isstring also accepts numbers,
    // so a script may pass 1.5 where the text "1.5" is meant.
    HalInterface* hal = lua_gettop(s) == 3 && isBoolean(s, 1) && lua_isstring(s, 2) && lua_isstring(s, 3)
                                ? chosenHal(s, 1)
                                : nullptr;
    if (!hal)
        return pushFailure(s, 0);
    const CString path = luatext::argument(s, 2);
    const CString given = luatext::argument(s, 3);
    DWORD major = 0, minor = 0, build = 0, revision = 0;
    VersionNumber wanted;
    // The device is asked first and the given text parsed second; either failure leaves the same
    // trace line and the answer 0, false.
    if (!hal->getFileVersion(path, major, minor, build, revision) || !parseVersion(wanted, given)) {
        traceLog(u"Failed comparing file version");
        return pushFailure(s, 0);
    }
    const VersionNumber file = versionFromParts(static_cast<std::int32_t>(major), static_cast<std::int32_t>(minor),
                                                static_cast<std::int32_t>(build), static_cast<std::int32_t>(revision));
    const int comparison = compareVersions(file, wanted);
    CString line;
    line.Format(u"Comparing file %s version (%s) with %s:%d", path.GetString(), versionToString(file).GetString(),
                given.GetString(), comparison);
    traceLog(line);
    lua_pushinteger(s, comparison);
    lua_pushboolean(s, 1);
    return 2;
}

// Reads no argument and answers false to each call.
int queryProductState(lua_State* s)
{
    lua_pushboolean(s, 0);
    return 1;
}

// -1 below the named system, 0 equal, 1 above; false when the name or the device gives none.
bool compareWithOs(lua_State* s, int& comparison)
{
    HalInterface* hal = lua_gettop(s) == 2 && isBoolean(s, 1) && lua_isstring(s, 2) ? chosenHal(s, 1) : nullptr;
    if (!hal)
        return false;
    const std::int32_t kind = osVersionFromName(luatext::argument(s, 2));
    VersionNumber device;
    // Kind 0 is a name that stands for no known system; testing it first spares the device a
    // needless query.
    if (kind == 0 || !deviceOsVersion(*hal, device, nullptr))
        return false;
    comparison = compareVersions(device, osVersionNumber(kind));
    return true;
}

// On failure the first result is the number 0, which a Lua condition takes as true, so a script
// has to test the second result before it trusts the first.
int isOsNewerThan(lua_State* s)
{
    int comparison = 0;
    if (!compareWithOs(s, comparison))
        return pushFailure(s, 0);
    // An equal system counts as well: comparison 0 or 1 gives true, -1 gives false. A script that
    // wants strictly newer must also ask KX_IsOSEqualTo.
    lua_pushboolean(s, comparison >= 0);
    lua_pushboolean(s, 1);
    return 2;
}

int isOsEqualTo(lua_State* s)
{
    int comparison = 0;
    if (!compareWithOs(s, comparison))
        return pushFailure(s, 0);
    lua_pushboolean(s, comparison == 0);
    lua_pushboolean(s, 1);
    return 2;
}

int isOsServer(lua_State* s)
{
    HalInterface* hal = lua_gettop(s) == 1 && isBoolean(s, 1) ? chosenHal(s, 1) : nullptr;
    VersionNumber version;
    BYTE server = 0;
    // The order of the tests keeps a null hal from being dereferenced. Wrong arguments, a missing
    // device access and a system that is no server all give the same false, with no second result
    // to tell them apart.
    lua_pushboolean(s, hal && deviceOsVersion(*hal, version, &server) && server != 0);
    return 1;
}

int getOsServicePack(lua_State* s)
{
    HalInterface* hal = lua_gettop(s) == 1 && isBoolean(s, 1) ? chosenHal(s, 1) : nullptr;
    VersionNumber version;
    const bool ok = hal && deviceOsVersion(*hal, version, nullptr);
    lua_pushinteger(s, ok ? version.getPart(2) : 0);  // a whole number, written "0" as on the device
    return 1;
}

int getExecFolder(lua_State* s)
{
    // The folder arrives as a copy, so the lock is already released when Lua allocates its string,
    // a step that can raise a Lua error.
    luatext::push(s, getCustomActionExecFolder());
    return 1;
}

// Message-box styles and the button identifier of a box that nobody answers.
constexpr UINT kMbOk = 0;
constexpr UINT kMbOkCancel = 1;
// This value and the next two are the Windows button sets 3, 4 and 5 with 32 added for the
// question icon: 3 + 32 = 35.
constexpr UINT kMbYesNoCancel = 35;
constexpr UINT kMbYesNo = 36;
constexpr UINT kMbRetryCancel = 37;
constexpr int kIdOk = 1;

// Case does not matter, so "mb_yesno" gives 36. A name outside the list, "MB_OK" included, falls
// through to the plain OK box.
UINT messageBoxStyle(const CString& kind)
{
    const struct {
        const WCHAR* name;
        UINT style;
    } kinds[] = {
            {u"MB_YESNO", kMbYesNo},
            {u"MB_YESNOCANCEL", kMbYesNoCancel},
            {u"MB_OKCANCEL", kMbOkCancel},
            {u"MB_RETRYCANCEL", kMbRetryCancel},
    };
    for (const auto& entry : kinds) {
        if (kind.CompareNoCase(entry.name) == 0)
            return entry.style;
    }
    return kMbOk;
}

int messageBox(lua_State* s)
{
    const int count = lua_gettop(s);
    // Without a text no box is shown and the answer is -1, which cannot be mistaken for a button
    // because Windows numbers its buttons from 1.
    if (count == 0 || !lua_isstring(s, 1)) {
        lua_pushinteger(s, -1);
        return 1;
    }
    const CString text = luatext::argument(s, 1);
    // The second argument counts only when there are exactly two; with three or more the box has
    // just an OK button.
    const UINT style = count == 2 && lua_isstring(s, 2) ? messageBoxStyle(luatext::argument(s, 2)) : kMbOk;
    ScriptApplication* application = getScriptApplication();
    int pressed = kIdOk;
    if (application) {
        // The block limits the wait to the time the box is open: it has ended before the result is
        // pushed.
        const ScriptWait wait(s);
        pressed = application->showMessageBox(text, u"TARVEN Installer", style);
    }
    lua_pushinteger(s, pressed);
    return 1;
}

int shellExecute(lua_State* s)
{
    // Scripts can tell three answers apart: -1 for wrong arguments, 0 when the shell refused the
    // request and 1 when it accepted it.
    if (lua_gettop(s) != 2 || !lua_isstring(s, 1) || !lua_isstring(s, 2)) {
        lua_pushinteger(s, -1);
        return 1;
    }
    const CString verb = luatext::argument(s, 1);
    const CString file = luatext::argument(s, 2);
    ScriptApplication* application = getScriptApplication();
    // The braces zero the fields that are not set below, and Windows checks cbSize before it reads
    // the rest. lpVerb and lpFile only point at the texts of verb and file, so both must live
    // until ShellExecuteExW has returned.
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.hwnd = application ? application->getMainWindow() : nullptr;
    info.lpVerb = verb.GetString();
    info.lpFile = file.GetString();
    info.nShow = SW_SHOW;
    lua_pushinteger(s, ShellExecuteExW(&info) ? 1 : 0);
    return 1;
}

// Stands behind all five KX_Service names in the table below; no argument is read.
int serviceUnsupported(lua_State* s)
{
    lua_pushinteger(s, -1);
    return 1;
}

int compareVersionTexts(lua_State* s)
{
    // A wrong count fails without a trace line, while wrong types and unreadable versions leave
    // one. The value -1 is also the answer for a lower first version, so only the second result
    // marks a failure.
    if (lua_gettop(s) != 2)
        return pushFailure(s, -1);
    const CString first = luatext::argument(s, 1);
    const CString second = luatext::argument(s, 2);
    VersionNumber a, b;
    if (!lua_isstring(s, 1) || !lua_isstring(s, 2) || !parseVersion(a, first) || !parseVersion(b, second)) {
        traceLog(u"Failed comparing values");
        return pushFailure(s, -1);
    }
    const int comparison = compareVersions(a, b);
    CString line;
    line.Format(u"Comparing %s with %s:%d", first.GetString(), second.GetString(), comparison);
    traceLog(line);
    lua_pushinteger(s, comparison);
    lua_pushboolean(s, 1);
    return 2;
}

}  // namespace

void setCustomActionExecFolder(const CString& folder)
{
    std::lock_guard<std::mutex> guard(execFolderLock());
    execFolder() = folder;
}

// The copy is made while the lock is held, so a later change of the folder cannot alter the text a
// caller already has.
CString getCustomActionExecFolder()
{
    std::lock_guard<std::mutex> guard(execFolderLock());
    return execFolder();
}

void setInstallerVariable(VariableTable& table, const CString& name, const CString& value)
{
    std::shared_ptr<InstallerVariable> variable = table.findVariable(name);
    if (!variable) {
        variable = std::make_shared<InstallerVariable>();
        variable->setName(name);
        table.add(variable);
    }
    // Clearing comes first because values held for single platforms would otherwise stay beside
    // the new one.
    variable->clearValues();
    variable->setValue(PLATFORM_ALL, false, value);
}

namespace {

// The registry slot of the bound run; its address is the key.
const char kControllerKey = 0;

}  // namespace

// Lua stores only the address and neither owns nor frees the run. Binding null makes
// scriptController answer null, so do that before a bound run is destroyed.
void hallua::bindScriptController(lua_State* state, InstallerServices* run)
{
    lua_pushlightuserdata(state, run);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kControllerKey);
}

InstallerServices* hallua::scriptController(lua_State* state)
{
    // Before the first binding the slot is nil, for which lua_touserdata gives null. The cast is
    // right only because the pointer was stored as an InstallerServices*.
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kControllerKey);
    auto* bound = static_cast<InstallerServices*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    if (!bound)
        return nullptr;
    lua_getglobal(state, "InstallerController");
    // dynamic_cast<void*> yields the start of the whole object, which can differ from the address
    // of its InstallerServices part. If the controller lies at 0x1000 and that part at 0x1010, the
    // global must hold 0x1000. The cast reads the object, so the bound run must still be alive;
    // the global's own value is only compared, never followed.
    const bool same = lua_islightuserdata(state, -1) && lua_touserdata(state, -1) == dynamic_cast<void*>(bound);
    lua_pop(state, 1);
    return same ? bound : nullptr;
}

void hallua::registerScriptFunctions(lua_State* state)
{
    // The quoted names are what scripts call, so renaming one breaks the scripts that use it. The
    // null pair must stay last, as luaL_setfuncs stops there.
    const luaL_Reg functions[] = {
            {"KX_SolveInHalFolder", &solveInHalFolder},
            {"KX_SolveOutHalFolder", &solveOutHalFolder},
            {"KX_CheckFileVersion", &checkFileVersion},
            {"KX_QueryProductState", &queryProductState},
            {"KX_IsOSNewerThan", &isOsNewerThan},
            {"KX_IsOSEqualTo", &isOsEqualTo},
            {"KX_IsOSServer", &isOsServer},
            {"KX_GetOSServicePack", &getOsServicePack},
            {"KX_MessageBox", &messageBox},
            {"KX_FormatLanguage", &formatLanguage},
            {"KX_GetCustomActionExecFolder", &getExecFolder},
            {"KX_ServiceCreate", &serviceUnsupported},
            {"KX_ServiceDelete", &serviceUnsupported},
            {"KX_ServiceStart", &serviceUnsupported},
            {"KX_ServiceStop", &serviceUnsupported},
            {"KX_ServiceQueryStatus", &serviceUnsupported},
            {"KX_ShellExecuteEx", &shellExecute},
            {"KX_CopyFileFromOutToInHal", &copyFileFromOutToIn},
            {"KX_CopyFileFromInToOutHal", &copyFileFromInToOut},
            {"KX_GetVariableValue", &getVariableValue},
            {"KX_SetVariableValue", &setVariableValue},
            {"KX_SetRedistLastError", &setRedistLastError},
            {"KX_GetRedistLastError", &getRedistLastError},
            {"KX_IsFeatureSelected", &isFeatureSelected},
            {"KX_OverrideLaunchProgram", &overrideLaunchProgram},
            {"KX_EnableInstallOnFeatSel", &enableInstallOnFeatSel},
            {"KX_InstallMsi", &installMsi},
            {"KX_RegAsm", &regAsm},
            {"KX_UnregAsm", &unregAsm},
            {"KX_HasMadeChanges", &hasMadeChanges},
            {"KX_GetCustomLanguageFileName", &getCustomLanguageFileName},
            {"KX_CompareVersions", &compareVersionTexts},
            {"KX_InstalledProductLoad", &installedProductLoad},
            {"KX_InstalledProductIsFeatureInstalled", &installedProductIsFeatureInstalled},
            {"KX_InstalledProductInstallerSupport", &installedProductInstallerSupport},
            {"KX_InstalledProductSendActions", &installedProductSendActions},
            {"KX_HideFeature", &hideFeature},
            {nullptr, nullptr},
    };
    // luaL_setfuncs fills the table on top of the stack and replaces globals of the same names;
    // the pop leaves the stack as it was found.
    lua_pushglobaltable(state);
    luaL_setfuncs(state, functions, 0);
    lua_pop(state, 1);
}
