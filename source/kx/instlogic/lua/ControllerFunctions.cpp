// The KX_ functions that act on the run: its device accesses, folders, features, state and
// language. Each finds the run afresh at every call; without one it answers as on bad arguments.
#include <cmath>
#include <cstdint>

#include <lua.hpp>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/lua/InstallScriptHost.h"
#include "source/kx/instlogic/lua/LuaText.h"
#include "source/kx/instlogic/lua/ScriptFunctions.h"
#include "source/kx/instlogic/lua/ScriptProductTable.h"
#include "source/kx/instlogic/services/InstallerServices.h"

namespace {

// lua_isstring also accepts numbers, so a script may pass 7 where a text is expected; it arrives
// as the text "7".
bool isText(lua_State* s, int index)
{
    return lua_isstring(s, index) != 0;
}

// Compares the exact type, so nil, 0 and "true" are refused here although Lua could treat them as
// conditions.
bool isBoolean(lua_State* s, int index)
{
    return lua_type(s, index) == LUA_TBOOLEAN;
}

// The count must match exactly. A surplus argument makes the call as invalid as a missing one, and
// a trailing nil written by the script counts too.
bool argsAre(lua_State* s, int count)
{
    return lua_gettop(s) == count;
}

// A Lua number cut to 32 bits as the device holds it; a float is truncated first, and one that
// no 64-bit integer holds gives 0.
std::int32_t toInt32(lua_State* s, int index)
{
    lua_Integer whole = 0;
    if (lua_isinteger(s, index)) {
        whole = lua_tointeger(s, index);
    } else {
        const lua_Number number = lua_tonumber(s, index);
        // The bound lies just under 2^63 (about 9.223e18), the largest magnitude the cast below
        // can take; NaN and infinities are refused first because casting them is undefined. A
        // value that is no number reads as 0.0 and so gives 0.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return 0;
        whole = static_cast<lua_Integer>(number);
    }
    // Going through unsigned types keeps the low 32 bits and reads them as signed: 2147942405
    // (0x80070005) becomes -2147024891, and 4294967295 becomes -1.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)));
}

int pushText(lua_State* s, const CString& text)
{
    luatext::push(s, text);
    return 1;
}

int pushInteger(lua_State* s, lua_Integer value)
{
    lua_pushinteger(s, value);
    return 1;
}

int pushBoolean(lua_State* s, bool value)
{
    lua_pushboolean(s, value ? 1 : 0);
    return 1;
}

// Bad arguments and a missing run both answer with an empty text, so the script gets exactly one
// string in every case.
int solveFolder(lua_State* s, bool inputSide)
{
    InstallerServices* run = hallua::scriptController(s);
    if (!run || !argsAre(s, 1) || !isText(s, 1))
        return pushText(s, CString());
    return pushText(s, run->solveHalFolder(inputSide, luatext::argument(s, 1)));
}

// The result has three values: -1 for a call that could not be tried, 0 for a copy that failed and
// 1 for a finished one. A script testing only for "not 0" would take -1 for success.
int copyBetweenSides(lua_State* s, bool outToIn)
{
    InstallerServices* run = hallua::scriptController(s);
    if (!run || !argsAre(s, 2) || !isText(s, 1) || !isText(s, 2))
        return pushInteger(s, -1);
    const auto in = run->getHalIn();
    const auto out = run->getHalOut();
    // The first argument is the source path and the second the target path in both directions; the
    // flag only decides which side each path belongs to.
    const bool copied = outToIn ? copyFileBetweenHals(out, luatext::argument(s, 1), in, luatext::argument(s, 2))
                                : copyFileBetweenHals(in, luatext::argument(s, 1), out, luatext::argument(s, 2));
    return pushInteger(s, copied ? 1 : 0);
}

// The node a "/"-separated feature path names; empty without a run or such a node.
std::shared_ptr<Feature> featureAt(lua_State* s, InstallerServices* run)
{
    if (!run || !argsAre(s, 1) || !isText(s, 1))
        return nullptr;
    return run->getInstallData()->findNode(luatext::argument(s, 1));
}

// The RegAsm of that bitness and framework, as an output-side path; empty for other values.
CString regAsmProgram(InstallerServices& run, lua_Integer bits, lua_Integer framework)
{
    // Only 32 and 64 select a folder and only 2 and 4 a version. Bits 64 with framework 4 give
    // <WINDOWS>\Microsoft.NET\Framework64\v4.0.30319\RegAsm.exe, which is then solved for the
    // output side.
    const WCHAR* folder = bits == 32   ? u"<WINDOWS>\\Microsoft.NET\\Framework\\"
                          : bits == 64 ? u"<WINDOWS>\\Microsoft.NET\\Framework64\\"
                                       : nullptr;
    const WCHAR* version = framework == 4   ? u"v4.0.30319\\RegAsm.exe"
                           : framework == 2 ? u"v2.0.50727\\RegAsm.exe"
                                            : nullptr;
    if (!folder || !version)
        return CString();
    return run.solveHalFolder(false, CString(folder) + version);
}

// Shared by regAsm and unregAsm. Expects the assembly path, the bitness, the framework and
// optionally an argument text; the two numbers must be Lua integers, so 4.0 and "4" are both
// refused.
int runRegAsm(lua_State* s, const WCHAR* defaultArguments)
{
    InstallerServices* run = hallua::scriptController(s);
    const int count = lua_gettop(s);
    if (!run || count < 3 || !isText(s, 1) || !lua_isinteger(s, 2) || !lua_isinteger(s, 3))
        return pushBoolean(s, false);
    const CString program = regAsmProgram(*run, lua_tointeger(s, 2), lua_tointeger(s, 3));
    if (program.IsEmpty())
        return pushBoolean(s, false);
    // The solved path is quoted so that blanks in it do not split it into several arguments; the
    // blank after the closing quote parts it from the options.
    CString arguments = CString(u"\"") + run->solveHalFolder(false, luatext::argument(s, 1)) + u"\" ";
    // A fourth argument replaces the default options entirely, even when it is an empty text. One
    // that is not text, such as nil, leaves the defaults in force.
    arguments += count >= 4 && isText(s, 4) ? luatext::argument(s, 4) : CString(defaultArguments);
    DWORD exitCode = static_cast<DWORD>(-1);
    bool ran = false;
    {
        // The block ends the ScriptWait as soon as the process call returns, before anything is
        // logged.
        const ScriptWait wait(s);
        ran = run->getHalOut()->executeProcess(program, arguments, 0, exitCode);
    }
    const CString line = CString(u"REGASM: ") + program + u" " + arguments;
    // Success needs both a process that ran and an exit code of 0; any other outcome is logged
    // together with the code and answers false.
    if (ran && exitCode == 0) {
        traceLog(line);
        return pushBoolean(s, true);
    }
    traceApiFailure(line, exitCode);
    return pushBoolean(s, false);
}

// The products table and the log of the product whose handle is the first argument.
std::shared_ptr<InstalledLog> productLog(lua_State* s, int count, ScriptProductTable*& table)
{
    // The table is handed out even when the result is null. Callers look at it only after a log
    // was found, which implies that the table exists.
    InstallerServices* run = hallua::scriptController(s);
    table = run ? run->getScriptProducts() : nullptr;
    if (!table || !argsAre(s, count) || !lua_isnumber(s, 1))
        return nullptr;
    // Arguments after the handle must all be text. The count includes the handle, so a count of 3
    // checks arguments 2 and 3.
    for (int i = 2; i <= count; ++i) {
        if (!isText(s, i))
            return nullptr;
    }
    return table->getLog(toInt32(s, 1));
}

// Tests the lowest bit alone: capabilities of 3 allow the actions, 2 does not.
bool allowsProductActions(const InstalledLog& log)
{
    return (log.getCapabilities() & 1) != 0;
}

}  // namespace

namespace hallua {

int solveInHalFolder(lua_State* s)
{
    return solveFolder(s, true);
}

int solveOutHalFolder(lua_State* s)
{
    return solveFolder(s, false);
}

int formatLanguage(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    if (!run || !argsAre(s, 1) || !isText(s, 1))
        return pushText(s, CString());
    const CString format = luatext::argument(s, 1);
    const std::uint16_t language = run->getLanguageId();
    CString text;
    // "d" or "D" gives the decimal identifier, such as 1033, and "5" the culture name. Other
    // formats leave the text empty, as does a language without a culture name.
    if (format.CompareNoCase(u"d") == 0)
        text.Format(u"%u", static_cast<unsigned>(language));
    else if (format == CString(u"5") && !getCultureName(language, text))
        text.Empty();
    return pushText(s, text);
}

int copyFileFromOutToIn(lua_State* s)
{
    return copyBetweenSides(s, true);
}

int copyFileFromInToOut(lua_State* s)
{
    return copyBetweenSides(s, false);
}

int getVariableValue(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    if (!run || !argsAre(s, 1) || !isText(s, 1))
        return pushText(s, CString());
    CString text = luatext::argument(s, 1);
    // A bare name gets its brackets here, so WINDOWS and <WINDOWS> ask for the same token. The
    // test for an empty text has to come first, because the two index accesses need at least one
    // character.
    if (text.IsEmpty() || text[0] != u'<' || text[text.GetLength() - 1] != u'>')
        text = CString(u"<") + text + u">";
    CString expanded;
    // Tokens are expanded for the output side. On failure the text is emptied, so no half-expanded
    // value reaches the script.
    if (!run->expandTokens(text, *run->getHalOut(), expanded))
        expanded.Empty();
    return pushText(s, expanded);
}

// Answers 1 once the value is handed over and -1 on bad arguments. Unlike getVariableValue it
// passes the name on as written and adds no brackets.
int setVariableValue(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    if (!run || !argsAre(s, 2) || !isText(s, 1) || !isText(s, 2))
        return pushInteger(s, -1);
    setInstallerVariable(*run->getInstallData(), luatext::argument(s, 1), luatext::argument(s, 2));
    return pushInteger(s, 1);
}

int setRedistLastError(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    if (!run || !argsAre(s, 2) || !isBoolean(s, 1) || !lua_isnumber(s, 2))
        return 0;
    // True stores the number given, cut to 32 bits; false stores the last error of the input side
    // instead. The number must be present in both cases, or the call does nothing.
    if (lua_toboolean(s, 1))
        run->setRedistLastError(toInt32(s, 2));
    else
        run->setRedistLastError(static_cast<std::int32_t>(run->getHalIn()->getLastError()));
    return 0;
}

// Without a run the answer is 0, which a script cannot tell from a stored error of 0.
int getRedistLastError(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    return pushInteger(s, run ? run->getRedistLastError() : 0);
}

int isFeatureSelected(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    const std::shared_ptr<Feature> feature = featureAt(s, run);
    // featureAt returns null without a run, so the test of the feature also guards the use of the
    // run behind it.
    return pushBoolean(s, feature && run->isFeatureSelected(feature));
}

int overrideLaunchProgram(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    if (run && argsAre(s, 2) && isText(s, 1) && isText(s, 2))
        run->setLaunchProgramOverride(luatext::argument(s, 1), luatext::argument(s, 2));
    return 0;
}

int enableInstallOnFeatSel(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    if (run && argsAre(s, 1) && isBoolean(s, 1))
        run->setFeaturePageCanGoNext(lua_toboolean(s, 1) != 0);
    return 0;
}

// Takes the package and two optional booleans, install (true by default) and quiet (false by
// default). Returns two values in every case, the exit code and whether the process call
// succeeded.
int installMsi(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    const int count = lua_gettop(s);
    // An optional argument that is present must be a real boolean, so nil as a placeholder makes
    // the call invalid. Arguments beyond the third are ignored.
    const bool argumentsFit =
            count >= 1 && isText(s, 1) && (count < 2 || isBoolean(s, 2)) && (count < 3 || isBoolean(s, 3));
    if (!run || !argumentsFit) {
        lua_pushinteger(s, -1);
        lua_pushboolean(s, 0);
        return 2;
    }
    const bool install = count < 2 || lua_toboolean(s, 2);
    const bool quiet = count >= 3 && lua_toboolean(s, 3);
    // The package is looked up under the folder of the custom actions, and forward slashes are
    // turned so that the command line holds one kind of separator.
    CString package = joinPath(getCustomActionExecFolder(), luatext::argument(s, 1));
    package.Replace(u'/', u'\\');
    const CString program = run->solveHalFolder(false, u"<SYSTEM>\\msiexec.exe");
    // For "sub/a.msi", true, true the command line becomes /i "<folder>\sub\a.msi" /q; with false
    // as second argument it starts with /x.
    CString commandLine = CString(install ? u"/i " : u"/x ") + u"\"" + package + u"\"";
    if (quiet)
        commandLine += u" /q";
    DWORD exitCode = static_cast<DWORD>(-1);
    bool ok = false;
    {
        const ScriptWait wait(s);
        ok = run->getHalOut()->executeProcess(program, commandLine, 0, exitCode);
    }
    // The signed cast turns the preset 0xFFFFFFFF into -1, the same code as for bad arguments. The
    // exit code is not folded into the boolean: a process that ran and returned 1603 gives 1603
    // and true.
    lua_pushinteger(s, static_cast<std::int32_t>(exitCode));
    lua_pushboolean(s, ok ? 1 : 0);
    return 2;
}

int regAsm(lua_State* s)
{
    return runRegAsm(s, u"/tlb /codebase /silent");
}

int unregAsm(lua_State* s)
{
    return runRegAsm(s, u"/unregister /silent");
}

int hasMadeChanges(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    return pushBoolean(s, run && run->hasMadeChanges());
}

// The argument count is not looked at; without a run the name stays empty.
int getCustomLanguageFileName(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    CString name;
    if (run)
        run->getCustomLanguageFileName(name);
    return pushText(s, name);
}

// The number returned is the handle that the other installedProduct functions expect as their
// first argument; -1 stands for a call that could not be tried.
int installedProductLoad(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    ScriptProductTable* table = run ? run->getScriptProducts() : nullptr;
    if (!table || !argsAre(s, 1) || !isText(s, 1))
        return pushInteger(s, -1);
    return pushInteger(s, table->load(luatext::argument(s, 1)));
}

int installedProductIsFeatureInstalled(lua_State* s)
{
    ScriptProductTable* table = nullptr;
    const std::shared_ptr<InstalledLog> log = productLog(s, 2, table);
    if (!log)
        return pushBoolean(s, false);
    const CString name = luatext::argument(s, 2);
    for (int i = 0; i < log->getFeatureCount(); ++i) {
        // Names are compared without regard to case, and empty entries of the log are skipped
        // before their name is read.
        if (log->getFeature(i) && log->getFeature(i)->getName().CompareNoCase(name) == 0)
            return pushBoolean(s, true);
    }
    return pushBoolean(s, false);
}

int installedProductInstallerSupport(lua_State* s)
{
    ScriptProductTable* table = nullptr;
    const std::shared_ptr<InstalledLog> log = productLog(s, 2, table);
    if (!log)
        return pushBoolean(s, false);
    // Only the name "RoboActions" depends on the product's capabilities. Any other name answers
    // true once the handle leads to a log.
    const bool roboActions = luatext::argument(s, 2).CompareNoCase(u"RoboActions") == 0;
    return pushBoolean(s, !roboActions || allowsProductActions(*log));
}

int installedProductSendActions(lua_State* s)
{
    ScriptProductTable* table = nullptr;
    const std::shared_ptr<InstalledLog> log = productLog(s, 3, table);
    // An action is queued only for a known product that allows actions, and only when the second
    // argument is "remove" in any case. The script gets no result, so a refused request stays
    // silent.
    if (log && allowsProductActions(*log) && luatext::argument(s, 2).CompareNoCase(u"remove") == 0)
        table->addAction(toInt32(s, 1), 1, luatext::argument(s, 3));
    return 0;
}

int hideFeature(lua_State* s)
{
    InstallerServices* run = scriptController(s);
    const std::shared_ptr<Feature> feature = featureAt(s, run);
    // A node without a parent cannot be detached and stays as it is. The local pointer keeps the
    // feature alive while its parent lets go of it.
    const std::shared_ptr<Feature> parent = feature ? feature->getParent() : nullptr;
    if (parent)
        parent->removeSubFeature(feature);
    return 0;
}

}  // namespace hallua
