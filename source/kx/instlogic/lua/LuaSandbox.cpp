#include "source/kx/instlogic/lua/LuaSandbox.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "platform/base/WinError.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/ProcessApi.h"
#include "source/kx/instlogic/lua/LuaDeviceStream.h"
#include "source/kx/instlogic/lua/InstallScriptHost.h"
#include "source/kx/instlogic/lua/LuaPatterns.h"
#include "source/kx/instlogic/lua/LuaText.h"
#include "source/kx/instlogic/lua/ScriptHandles.h"

namespace {

// The keys under which the io library keeps its default files.
constexpr const char* kDefaultInput = "_IO_input";
constexpr const char* kDefaultOutput = "_IO_output";
// The folder where files written anew are named before they take their place (setScriptStagingFolder).
constexpr const char* kStagingFolder = "_KX_staging";

CString pathArgument(lua_State* state, int index)
{
    size_t length = 0;
    const char* text = luaL_checklstring(state, index, &length);
    return luatext::fromLua(std::string_view(text, length));
}

// nil, "<name>: <reason>", code: the failure triple of the io and os functions.
int pushFailure(lua_State* state, const char* name, DWORD error)
{
    lua_pushnil(state);
    lua_pushfstring(state, "%s: device error %d", name, static_cast<int>(error));
    lua_pushinteger(state, static_cast<lua_Integer>(error));
    return 3;
}

bool validMode(const char* mode)
{
    if (*mode == '\0' || !std::strchr("rwa", *mode++))
        return false;
    if (*mode == '+')
        ++mode;
    return std::strspn(mode, "b") == std::strlen(mode);
}

int closeStream(lua_State* state)
{
    auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(state, 1, LUA_FILEHANDLE));
    const int result = std::fclose(stream->f);
    scripthandles::forgetStream(state);
    return luaL_fileresult(state, result == 0, nullptr);
}

// Gives the new file object on top of the stack its stream, or replaces it with the failure
// triple. Returns the count pushed.
int finishStream(lua_State* state, std::FILE* file, const char* name, DWORD error)
{
    if (!file)
        return pushFailure(state, name, error);
    auto* stream = static_cast<luaL_Stream*>(lua_touserdata(state, -1));
    stream->f = file;
    stream->closef = &closeStream;
    scripthandles::keepStream(state);
    return 1;
}

// Pushes a new file object, closed until finishStream gives it its stream. Raises the script
// error of a state that holds its most handles.
void pushClosedStream(lua_State* state)
{
    scripthandles::admit(state);
    auto* stream = static_cast<luaL_Stream*>(lua_newuserdata(state, sizeof(luaL_Stream)));
    stream->f = nullptr;
    stream->closef = nullptr;
    luaL_setmetatable(state, LUA_FILEHANDLE);
}

// Pushes a new file object for the device path, or the failure triple. Returns the count pushed.
// The device opens the file in one step: no host path is ever opened by name.
int openDeviceFile(lua_State* state, int nameIndex, const char* mode)
{
    const char* name = luaL_checkstring(state, nameIndex);
    pushClosedStream(state);
    lua_getfield(state, LUA_REGISTRYINDEX, kStagingFolder);
    const auto* staging = static_cast<const CString*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    DWORD error = 0;
    std::FILE* file = nullptr;
    {
        const CString path = luatext::fromLua(name);
        file = openDeviceStream(path, mode, error, staging ? *staging : CString());
    }
    return finishStream(state, file, name, error);
}

int ioTmpfile(lua_State* state)
{
    pushClosedStream(state);
    DWORD error = 0;
    std::FILE* file = openTemporaryDeviceStream(error);
    return finishStream(state, file, "tmpfile", error);
}

int ioOpen(lua_State* state)
{
    const char* mode = luaL_optstring(state, 2, "r");
    luaL_argcheck(state, validMode(mode), 2, "invalid mode");
    return openDeviceFile(state, 1, mode);
}

int linesStep(lua_State* state)
{
    lua_settop(state, 0);
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_call(state, 0, LUA_MULTRET);
    if (lua_isnoneornil(state, 1)) {
        // The end of a file that io.lines opened by name: close it, as the library does.
        lua_getfield(state, lua_upvalueindex(1), "close");
        lua_pushvalue(state, lua_upvalueindex(1));
        lua_call(state, 1, 0);
    }
    return lua_gettop(state);
}

int ioLines(lua_State* state)
{
    if (lua_isnoneornil(state, 1)) {
        const int count = lua_gettop(state) < 1 ? 1 : lua_gettop(state);
        lua_settop(state, count);
        lua_getfield(state, LUA_REGISTRYINDEX, kDefaultInput);
        lua_replace(state, 1);
        lua_getfield(state, 1, "lines");
        lua_insert(state, 1);
        lua_call(state, count, 1);  // input:lines(formats...)
        return 1;
    }
    const int count = lua_gettop(state);
    if (openDeviceFile(state, 1, "r") != 1)
        return luaL_error(state, "%s", lua_tostring(state, -2));
    lua_replace(state, 1);  // the file stands where its name was
    lua_pushvalue(state, 1);
    lua_insert(state, 1);
    lua_getfield(state, 2, "lines");
    lua_insert(state, 2);
    lua_call(state, count, 1);  // file:lines(formats...)
    lua_pushcclosure(state, &linesStep, 2);
    return 1;
}

int defaultFile(lua_State* state, const char* key, const char* mode)
{
    if (!lua_isnoneornil(state, 1)) {
        if (lua_type(state, 1) == LUA_TSTRING || lua_type(state, 1) == LUA_TNUMBER) {
            if (openDeviceFile(state, 1, mode) != 1)
                return luaL_error(state, "cannot open file '%s' (%s)", lua_tostring(state, 1), lua_tostring(state, -2));
        } else {
            auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(state, 1, LUA_FILEHANDLE));
            if (!stream->closef)
                return luaL_error(state, "attempt to use a closed file");
            lua_pushvalue(state, 1);
        }
        lua_setfield(state, LUA_REGISTRYINDEX, key);
    }
    lua_getfield(state, LUA_REGISTRYINDEX, key);
    return 1;
}

int ioInput(lua_State* state)
{
    return defaultFile(state, kDefaultInput, "r");
}
int ioOutput(lua_State* state)
{
    return defaultFile(state, kDefaultOutput, "w");
}

int ioPopen(lua_State* state)
{
    return luaL_error(state, "'popen' not supported");
}

int osRemove(lua_State* state)
{
    const char* name = luaL_checkstring(state, 1);
    DWORD error = 0;
    {
        const CString path = pathArgument(state, 1);
        if (!DeleteFileW(path.GetString())) {
            error = GetLastError();
            if (error == ERROR_ACCESS_DENIED && RemoveDirectoryW(path.GetString()))
                error = 0;
            else if (error == ERROR_ACCESS_DENIED)
                error = GetLastError();
        }
    }
    if (error)
        return pushFailure(state, name, error);
    lua_pushboolean(state, 1);
    return 1;
}

int osRename(lua_State* state)
{
    const char* from = luaL_checkstring(state, 1);
    luaL_checkstring(state, 2);
    DWORD error = 0;
    {
        const CString source = pathArgument(state, 1);
        const CString target = pathArgument(state, 2);
        // Renaming onto an existing file replaces it, as the C library does.
        bool moved = MoveFileW(source.GetString(), target.GetString());
        if (!moved && GetLastError() == ERROR_ALREADY_EXISTS && DeleteFileW(target.GetString()))
            moved = MoveFileW(source.GetString(), target.GetString());
        if (!moved)
            error = GetLastError();
    }
    if (error)
        return pushFailure(state, from, error);
    lua_pushboolean(state, 1);
    return 1;
}

int osTmpname(lua_State* state)
{
    char name[4 * MAX_PATH] = {};
    {
        CString path;
        DWORD error = 0;
        if (makeTemporaryDeviceFile(path, error)) {
            const std::string text = luatext::toLua(path);
            if (text.size() < sizeof(name))
                std::memcpy(name, text.data(), text.size());
        }
    }
    if (name[0] == '\0')
        return luaL_error(state, "unable to generate a unique filename");
    lua_pushstring(state, name);
    return 1;
}

// A script ends by returning: ending the process would end the installation as if it were done.
int osExit(lua_State* state)
{
    return luaL_error(state, "'exit' not supported");
}

// The device has no environment for scripts; the host's is never shown.
int osGetenv(lua_State* state)
{
    luaL_checkstring(state, 1);
    lua_pushnil(state);
    return 1;
}

// Starts a device program with the command line and waits for it. No shell exists on the device.
int osExecute(lua_State* state)
{
    if (lua_isnoneornil(state, 1)) {
        lua_pushboolean(state, 0);
        return 1;
    }
    luaL_checkstring(state, 1);
    DWORD exitCode = 0;
    DWORD error = 0;
    {
        std::u16string commandLine = pathArgument(state, 1).str();
        PROCESS_INFORMATION info {};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr,
                            &info)) {
            error = GetLastError();
        } else {
            const ScriptWait wait(state);
            WaitForSingleObject(info.hProcess, INFINITE);
            GetExitCodeProcess(info.hProcess, &exitCode);
            CloseHandle(info.hThread);
            CloseHandle(info.hProcess);
        }
    }
    if (error)
        return pushFailure(state, lua_tostring(state, 1), error);
    if (exitCode == 0)
        lua_pushboolean(state, 1);
    else
        lua_pushnil(state);
    lua_pushliteral(state, "exit");
    lua_pushinteger(state, static_cast<lua_Integer>(exitCode));
    return 3;
}

// The stack slot where the reader of load() keeps the piece it hands out.
constexpr int kReaderSlot = 5;

// Hands out the pieces that load()'s function argument returns, up to nil or an empty string.
const char* pieceReader(lua_State* state, void*, size_t* size)
{
    luaL_checkstack(state, 2, "too many nested functions");
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        *size = 0;
        return nullptr;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    lua_replace(state, kReaderSlot);
    return lua_tolstring(state, kReaderSlot, size);
}

// The loaded chunk with its environment (1 value), or nil and the message (2 values).
int finishLoad(lua_State* state, int status, int environment)
{
    if (status != LUA_OK) {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    if (environment) {
        lua_pushvalue(state, environment);
        if (!lua_setupvalue(state, -2, 1))
            lua_pop(state, 1);
    }
    return 1;
}

// load() with text chunks only, whatever mode is asked: a crafted binary chunk can break the
// interpreter. Written out whole, so that no loader of binary chunks is left anywhere a script
// could find it.
int baseLoadText(lua_State* state)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, 1, &length);
    luaL_optstring(state, 3, "bt");
    const int environment = lua_isnone(state, 4) ? 0 : 4;
    int status = LUA_OK;
    if (text) {
        const char* chunkName = luaL_optstring(state, 2, text);
        status = luaL_loadbufferx(state, text, length, chunkName, "t");
    } else {
        const char* chunkName = luaL_optstring(state, 2, "=(load)");
        luaL_checktype(state, 1, LUA_TFUNCTION);
        lua_settop(state, kReaderSlot);
        status = lua_load(state, &pieceReader, nullptr, chunkName, "t");
    }
    return finishLoad(state, status, environment);
}

// Reads a whole device file; false with the device's error code.
bool readDeviceFile(const CString& path, std::string& bytes, DWORD& error)
{
    HANDLE file = CreateFileW(path.GetString(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    char buffer[16384];
    DWORD got = 0;
    bool ok = true;
    while ((ok = ReadFile(file, buffer, sizeof(buffer), &got, nullptr)) && got > 0)
        bytes.append(buffer, got);
    if (!ok)
        error = GetLastError();
    CloseHandle(file);
    return ok;
}

// Loads a device file as a text chunk: 1 value (the function) or nil and a message (2 values).
int loadDeviceChunk(lua_State* state, int nameIndex)
{
    if (lua_isnoneornil(state, nameIndex)) {
        // No name: the standard input, which is empty for scripts (an empty chunk, as read from
        // an empty input). The installer's own input is never read.
        luaL_loadbufferx(state, "", 0, "=stdin", "t");
        return 1;
    }
    const char* name = luaL_checkstring(state, nameIndex);
    DWORD error = 0;
    int status = LUA_OK;
    {
        std::string bytes;
        if (readDeviceFile(luatext::fromLua(name), bytes, error)) {
            const std::string chunkName = std::string("@") + name;
            status = luaL_loadbufferx(state, bytes.data(), bytes.size(), chunkName.c_str(), "t");
        }
    }
    if (error) {
        lua_pushnil(state);
        lua_pushfstring(state, "cannot open %s (device error %d)", name, static_cast<int>(error));
        return 2;
    }
    if (status != LUA_OK) {
        lua_pushnil(state);
        lua_insert(state, -2);
        return 2;
    }
    return 1;
}

int baseLoadfile(lua_State* state)
{
    const int environment = lua_isnone(state, 3) ? 0 : 3;
    if (loadDeviceChunk(state, 1) != 1)
        return 2;
    return finishLoad(state, LUA_OK, environment);
}

int baseDofile(lua_State* state)
{
    lua_settop(state, 1);
    if (loadDeviceChunk(state, 1) != 1)
        return lua_error(state);
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - 1;
}

// debug.getinfo without the "f" option: the functions running on the stack include the host's
// own, which a script must not call. A level of the running thread counts from the script, past
// this function.
int debugGetinfo(lua_State* state)
{
    const bool otherThread = lua_type(state, 1) == LUA_TTHREAD;
    const int optionIndex = otherThread ? 3 : 2;
    const char* options = luaL_optstring(state, optionIndex, "lnStu");
    char kept[16] = {};
    size_t length = 0;
    for (; *options; ++options) {
        if (length + 1 >= sizeof(kept))
            return luaL_argerror(state, optionIndex, "invalid option");
        if (*options != 'f')
            kept[length++] = *options;
    }
    if (lua_gettop(state) < optionIndex)
        lua_settop(state, optionIndex);
    lua_pushstring(state, kept);
    lua_replace(state, optionIndex);
    if (!otherThread && lua_isinteger(state, 1) && lua_tointeger(state, 1) >= 0 &&
        lua_tointeger(state, 1) < LUA_MAXINTEGER) {
        lua_pushinteger(state, lua_tointeger(state, 1) + 1);
        lua_replace(state, 1);
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// The debug library keeps what scripts log with (traceback, getinfo); what reaches into the
// interpreter's internals (upvalues, locals, the registry, metatables of any value, user values,
// hooks, the interactive prompt) goes.
void restrictDebug(lua_State* state)
{
    static const char* const kRemoved[] = {"debug",      "gethook",      "getlocal",  "getmetatable", "getregistry",
                                           "getupvalue", "getuservalue", "sethook",   "setlocal",     "setmetatable",
                                           "setupvalue", "setuservalue", "upvalueid", "upvaluejoin"};
    lua_getglobal(state, "debug");
    for (const char* name : kRemoved) {
        lua_pushnil(state);
        lua_setfield(state, -2, name);
    }
    lua_getfield(state, -1, "getinfo");
    lua_pushcclosure(state, &debugGetinfo, 1);
    lua_setfield(state, -2, "getinfo");
    lua_pop(state, 1);
}

// setmetatable without finalizers. The interpreter marks a table for finalization when the
// metatable it is given holds "__gc" (any value: a function put there later would run), and
// only then: a "__gc" added to the metatable afterwards never runs. So the metatable's own field
// is looked at, without metamethods, as the interpreter looks at it.
int baseSetmetatable(lua_State* state)
{
    if (lua_type(state, 2) == LUA_TTABLE) {
        lua_pushliteral(state, "__gc");
        const bool finalizer = lua_rawget(state, 2) != LUA_TNIL;
        lua_pop(state, 1);
        if (finalizer)
            return luaL_argerror(state, 2, "a finalizer (__gc) is not supported");
    }
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// A script cannot reach the files' metatable: its "__gc" is looked up when a file is collected,
// so a function put there would run as a finalizer. The file methods move to a table of their
// own (the library's files index their metatable itself), and getmetatable answers false.
void hideFileMetatable(lua_State* state)
{
    luaL_getmetatable(state, LUA_FILEHANDLE);
    lua_newtable(state);
    lua_pushnil(state);
    while (lua_next(state, -3)) {
        if (lua_type(state, -2) == LUA_TSTRING && std::strncmp(lua_tostring(state, -2), "__", 2) != 0) {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_rawset(state, -4);
        } else {
            lua_pop(state, 1);
        }
    }
    lua_setfield(state, -2, "__index");
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    lua_pop(state, 1);
}

// io.stdin (the default input) reads an empty stream of its own: the installer's standard input
// is not the script's.
void emptyStandardInput(lua_State* state)
{
    lua_getglobal(state, "io");
    lua_getfield(state, -1, "stdin");
    auto* stream = static_cast<luaL_Stream*>(luaL_checkudata(state, -1, LUA_FILEHANDLE));
    DWORD error = 0;
    std::FILE* empty = openEmptyStream(error);
    if (!empty)
        luaL_error(state, "not enough memory");
    stream->f = empty;
    stream->closef = &closeStream;
    lua_pop(state, 2);
}

int packageRefused(lua_State* state)
{
    lua_pushnil(state);
    lua_pushliteral(state, "loading host libraries is not supported");
    lua_pushliteral(state, "absent");
    return 3;
}

void replace(lua_State* state, const char* table, const char* name, lua_CFunction function)
{
    lua_getglobal(state, table);
    lua_pushcfunction(state, function);
    lua_setfield(state, -2, name);
    lua_pop(state, 1);
}

}  // namespace

int openScriptLibraries(lua_State* state)
{
    luaL_openlibs(state);
    replace(state, "io", "open", &ioOpen);
    replace(state, "io", "lines", &ioLines);
    replace(state, "io", "input", &ioInput);
    replace(state, "io", "output", &ioOutput);
    replace(state, "io", "popen", &ioPopen);
    replace(state, "io", "tmpfile", &ioTmpfile);
    replace(state, "os", "exit", &osExit);
    replace(state, "os", "getenv", &osGetenv);
    replace(state, "os", "remove", &osRemove);
    replace(state, "os", "rename", &osRename);
    replace(state, "os", "tmpname", &osTmpname);
    replace(state, "os", "execute", &osExecute);
    replace(state, "package", "loadlib", &packageRefused);
    replace(state, "package", "searchpath", &packageRefused);
    lua_pushcfunction(state, &baseDofile);
    lua_setglobal(state, "dofile");
    lua_pushcfunction(state, &baseLoadfile);
    lua_setglobal(state, "loadfile");
    lua_pushcfunction(state, &baseLoadText);
    lua_setglobal(state, "load");
    restrictDebug(state);
    lua_getglobal(state, "setmetatable");
    lua_pushcclosure(state, &baseSetmetatable, 1);
    lua_setglobal(state, "setmetatable");
    hideFileMetatable(state);
    emptyStandardInput(state);
    openPatternFunctions(state);
    // require finds only what package.preload holds: its other searchers read host files.
    lua_getglobal(state, "package");
    lua_getfield(state, -1, "searchers");
    for (lua_Integer i = luaL_len(state, -1); i > 1; --i) {
        lua_pushnil(state);
        lua_seti(state, -2, i);
    }
    lua_pop(state, 2);
    return 0;
}

void chargeScriptWork(lua_State* state)
{
    const lua_Hook hook = lua_gethook(state);
    if (!hook || !(lua_gethookmask(state) & LUA_MASKCOUNT))
        return;
    lua_Debug debug {};
    debug.event = LUA_HOOKCOUNT;
    hook(state, &debug);
}

void setScriptStagingFolder(lua_State* state, const CString* folder)
{
    lua_pushlightuserdata(state, const_cast<CString*>(folder));
    lua_setfield(state, LUA_REGISTRYINDEX, kStagingFolder);
}
