/*
 * Gives the script host the globals and functions an installer script works with. The base class
 * calls registerApi under lua_pcall before each text runs, so globals a former script overwrote
 * are set again. What it publishes comes from the members the constructors fill.
 */
#include "source/kx/instlogic/lua/InstallerScript.h"

#include <lua.hpp>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/lua/HalLuaClass.h"
#include "source/kx/instlogic/lua/LuaSandbox.h"
#include "source/kx/instlogic/lua/ScriptFunctions.h"
#include "source/kx/instlogic/services/InstallerServices.h"

InstallerScript::InstallerScript(void* controller, const ScriptDeviceAccesses& devices, const ScriptLimits& limits)
    : InstallScriptHost(limits), controller_(controller), devices_(devices)
{
}

// Holds plain pointers, so the services must outlive the scripts using them. The cast to void*
// yields the address of the complete object, which can differ from &run under multiple
// inheritance.
InstallerScript::InstallerScript(InstallerServices& run, const ScriptLimits& limits)
    : InstallScriptHost(limits),
      controller_(dynamic_cast<void*>(&run)),
      run_(&run),
      devices_ {run.getHalIn().get(), run.getHalInAdmin().get(), run.getHalOut().get(), run.getHalOutAdmin().get()},
      stagingFolder_(run.getWorkFolder())
{
}

InstallerScript::~InstallerScript() = default;

void InstallerScript::storeResult(int kind)
{
    lua_State* script = state();
    if (kind != 1 || !script || lua_gettop(script) == 0) {
        result_ = -1;
        return;
    }
    // A value that does not convert gives 0, while a refused request gives -1 and leaves the stack
    // alone.
    result_ = static_cast<int>(lua_tointeger(script, -1));
    lua_pop(script, 1);
}

void InstallerScript::registerApi(lua_State* script, const CString&)
{
    hallua::registerEnumerators(script);
    hallua::registerHalClass(script);
    lua_pushlightuserdata(script, controller_);
    lua_setglobal(script, "InstallerController");
    hallua::bindScriptController(script, run_);
    // useAdminInput_ is read here, so changing it affects HalIn only from the next load.
    const struct {
        const char* name;
        HalInterface* hal;
    } objects[] = {
            {"HalIn", useAdminInput_ ? devices_.inputAdmin : devices_.input},
            {"HalInAdmin", devices_.inputAdmin},
            {"HalOut", devices_.output},
            {"HalOutBase", devices_.output},
            {"HalOutAdmin", devices_.outputAdmin},
    };
    for (const auto& object : objects) {
        hallua::pushHalObject(script, object.hal);
        lua_setglobal(script, object.name);
    }
    hallua::registerScriptFunctions(script);
    setScriptStagingFolder(script, stagingFolder_.IsEmpty() ? nullptr : &stagingFolder_);
}
