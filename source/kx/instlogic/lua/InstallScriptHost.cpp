/*
 * Runs a project script in a Lua state of its own and bounds its memory, instructions, time and
 * cancellation. A caller first loads a text, which registers the API and runs the chunk once, and
 * then calls global functions by name; calls are refused until a load has succeeded. Script code
 * and registration run under lua_pcall, and failures end up as an error code and text. The static
 * callbacks get back to their host through the state's extra space or, in the allocator, through
 * its user data.
 */
#include "source/kx/instlogic/lua/InstallScriptHost.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/lua/LuaSandbox.h"
#include "source/kx/instlogic/lua/LuaText.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// How often the bounds are looked at, in virtual-machine instructions.
constexpr int kHookInterval = 1000;
// How often the clock is looked at, in calls of the hook.
constexpr std::uint32_t kClockInterval = 16;

// Lua aborts the process once a panic handler returns, so this does not rescue an error raised
// outside a protected call.
int returnAtOnce(lua_State*)
{
    return 0;
}

InstallScriptHost* hostOf(lua_State* state)
{
    InstallScriptHost* host = nullptr;
    // The extra space is raw memory in front of the state, hence the memcpy. Lua copies the main
    // thread's area into new coroutines, so the lookup works from those too.
    std::memcpy(&host, lua_getextraspace(state), sizeof(host));
    return host;
}

}  // namespace

void InstallScriptHost::StateCloser::operator()(lua_State* state) const
{
    lua_close(state);
}

InstallScriptHost::InstallScriptHost(const ScriptLimits& limits) : limits_(limits)
{
    lua_State* state = lua_newstate(&InstallScriptHost::allocate, this);
    if (!state) {
        fail(ERR_OUT_OF_MEMORY, u"Out of memory");
        return;
    }
    // Ownership is taken before anything else can fail, while state_ stays null until the
    // libraries are open; the other methods test state_.
    stateOwner_.reset(state);
    InstallScriptHost* self = this;
    std::memcpy(lua_getextraspace(state), &self, sizeof(self));
    lua_atpanic(state, &returnAtOnce);
    lua_pushcfunction(state, &openScriptLibraries);
    if (lua_pcall(state, 0, 0, 0) != LUA_OK) {
        stateOwner_.reset();
        fail(ERR_OUT_OF_MEMORY, u"Out of memory");
        return;
    }
    state_ = state;
    // The clock starts here and not at the first load, so time between two steps of the host
    // counts as well.
    deadline_ = std::chrono::steady_clock::now() + limits_.timeBudget;
    if (limits_.cancel || limits_.instructionBudget || limits_.timeBudget.count() > 0)
        lua_sethook(state_, &InstallScriptHost::countHook, LUA_MASKCOUNT, kHookInterval);
}

InstallScriptHost::~InstallScriptHost()
{
    // Closing the state calls allocate for its blocks, which writes to allocated_, so it happens
    // while all members still live.
    stateOwner_.reset();
    state_ = nullptr;
    loaded_ = false;
}

void* InstallScriptHost::allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize)
{
    auto* host = static_cast<InstallScriptHost*>(self);
    // For a new block Lua passes a type tag in oldSize instead of a size, so it must not be
    // counted.
    const std::size_t held = block ? oldSize : 0;
    if (newSize == 0) {
        std::free(block);
        host->allocated_ -= held;
        return nullptr;
    }
    // With a limit of 1000 and 900 held, growing a block from 100 to 250 gives 1050 and is
    // refused. Shrinking is never refused here, and a refused block stays valid and counted.
    if (host->limits_.memoryLimit && newSize > held && host->allocated_ - held + newSize > host->limits_.memoryLimit)
        return nullptr;
    void* moved = std::realloc(block, newSize);
    if (moved)
        host->allocated_ = host->allocated_ - held + newSize;
    return moved;
}

// Once a bound is reached the hook fires at every instruction, so a script that catches the
// error with pcall cannot run on: each frame fails in turn up to the host's own call.
void InstallScriptHost::countHook(lua_State* state, lua_Debug*)
{
    InstallScriptHost* host = hostOf(state);
    host->executed_ += kHookInterval;
    const Bound bound = host->reachedBound();
    if (bound == Bound::None)
        return;
    lua_sethook(state, &InstallScriptHost::countHook, LUA_MASKCOUNT, 1);
    // luaL_error does not return, so the time case never reaches the second message.
    if (bound == Bound::Time)
        luaL_error(state, "Script ran past its time budget of %d ms", static_cast<int>(host->limits_.timeBudget.count()));
    luaL_error(state, bound == Bound::Cancel ? "Script cancelled" : "Script ran too long");
}

InstallScriptHost::Bound InstallScriptHost::reachedBound()
{
    if (limits_.cancel && limits_.cancel->load())
        return Bound::Cancel;
    // The count covers the host's whole life and grows in steps of 1000: a budget of 2500 stops
    // the script at 3000.
    if (limits_.instructionBudget && executed_ > limits_.instructionBudget)
        return Bound::Instructions;
    if (limits_.timeBudget.count() <= 0)
        return Bound::None;
    if (!timedOut_) {
        // The clock is read on every 16th call, about every 16000 instructions. After timedOut_ is
        // set it is not read again, so the answer stays Time and the log gets one line.
        if (++hookCalls_ % kClockInterval != 0 || std::chrono::steady_clock::now() < deadline_)
            return Bound::None;
        timedOut_ = true;
        LogPrintf(u"A script ran past its time budget of %d ms and was stopped",
                  static_cast<int>(limits_.timeBudget.count()));
    }
    return Bound::Time;
}

ScriptWait::ScriptWait(lua_State* state) : host_(hostOf(state)), start_(std::chrono::steady_clock::now()) { }

ScriptWait::~ScriptWait()
{
    // With a 10 s budget and a box open from second 3 to second 8, the deadline moves from 10 to
    // 15 and 7 s remain.
    if (host_)
        host_->deadline_ += std::chrono::steady_clock::now() - start_;
}

void InstallScriptHost::registerApi(lua_State*, const CString&) { }

void InstallScriptHost::storeResult(int) { }

int InstallScriptHost::protectedRegister(lua_State* state)
{
    InstallScriptHost* host = hostOf(state);
    host->registerApi(state, *host->pendingText_);
    return 0;
}

int InstallScriptHost::stackDepth() const
{
    return state_ ? lua_gettop(state_) : 0;
}

void InstallScriptHost::fail(int code, const CString& text)
{
    errorCode_ = code;
    errorText_ = text;
}

void InstallScriptHost::failWithLuaMessage(int base)
{
    // Only a string is read as it is: converting a number here would allocate outside any
    // protected call.
    size_t length = 0;
    // The bytes belong to the Lua value on the stack, so the text is built before lua_settop drops
    // it.
    const char* message = lua_type(state_, -1) == LUA_TSTRING ? lua_tolstring(state_, -1, &length) : nullptr;
    fail(ERR_LUA,
         message ? luatext::fromLua(std::string_view(message, length)) : CString(u"(error object is not a string)"));
    lua_settop(state_, base);
}

bool InstallScriptHost::loadScript(const CString& text)
{
    fail(ERR_NONE, CString());
    // Cleared first, so a failed reload also bars calls into the script loaded before.
    loaded_ = false;
    if (!state_)
        return false;
    const int base = lua_gettop(state_);
    CString body = text;
    if (!body.IsEmpty() && body[0] == u'\xFEFF')
        body = CString(body.str().substr(1));
    // Points at a local, so it is reset as soon as lua_pcall returns, on success or failure.
    pendingText_ = &body;
    lua_pushcfunction(state_, &InstallScriptHost::protectedRegister);
    const int registered = lua_pcall(state_, 0, 0, 0);
    pendingText_ = nullptr;
    if (registered != LUA_OK) {
        failWithLuaMessage(base);
        return false;
    }
    const std::string chunk = luatext::toLua(body);
    // The second call runs only if the first pushed a compiled function; either failure leaves one
    // error object on top. The text doubles as chunk name, so Lua quotes its start in messages.
    if (luaL_loadbufferx(state_, chunk.data(), chunk.size(), chunk.c_str(), "t") != LUA_OK ||
        lua_pcall(state_, 0, 0, 0) != LUA_OK) {
        failWithLuaMessage(base);
        return false;
    }
    lua_settop(state_, base);
    loaded_ = true;
    return true;
}

bool InstallScriptHost::loadScriptFile(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    fail(ERR_NONE, CString());
    std::vector<std::uint8_t> bytes;
    if (!hal || !readWholeFile(hal, bytes, path) || bytes.size() < 2) {
        loaded_ = false;
        fail(ERR_FILE_NOT_FOUND, CString(u"File ") + path + u" not found.");
        return false;
    }
    std::u16string text(bytes.size() / 2, u'\0');
    // Low byte first whatever the machine's byte order: FF FE becomes U+FEFF, which loadScript
    // drops. An odd last byte is ignored, so 5 bytes give 2 units.
    for (size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return loadScript(CString(std::move(text)));
}

namespace {

// What one protected call of a script function needs and gives back.
struct CallRequest {
    const char* entry;
    int argCount;
    const CString* args;
    int wanted;
    CString* results;
    // Kept apart from Lua errors so that callFunction can report code 5 instead of 4.
    bool missing;
};

// Runs inside lua_pcall, so that every allocation failure and script error lands there.
int protectedCall(lua_State* state)
{
    auto* request = static_cast<CallRequest*>(lua_touserdata(state, 1));
    if (lua_getglobal(state, request->entry) != LUA_TFUNCTION) {
        request->missing = true;
        return 0;
    }
    luaL_checkstack(state, request->argCount, nullptr);
    for (int i = 0; request->args && i < request->argCount; ++i)
        luatext::push(state, request->args[i]);
    lua_call(state, request->args ? request->argCount : 0, LUA_MULTRET);
    // Slot 1 still holds the request and the call consumed function and arguments, so results
    // start at slot 2: a top of 4 means three results.
    const int returned = lua_gettop(state) - 1;
    for (int i = 0; i < request->wanted && i < returned; ++i) {
        const int type = lua_type(state, 2 + i);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            size_t length = 0;
            // Turns a number into a string in place, which may allocate and is therefore done
            // under lua_pcall.
            const char* text = lua_tolstring(state, 2 + i, &length);
            request->results[i] = luatext::fromLua(std::string_view(text, length));
        } else {
            request->results[i] = CString();
        }
    }
    return 0;
}

}  // namespace

bool InstallScriptHost::callFunction(const WCHAR* name, int argCount, const CString* args, int resultCount,
                                     CString* results)
{
    if (!state_ || !loaded_) {
        fail(ERR_NO_SCRIPT, u"No script defined");
        return false;
    }
    fail(ERR_NONE, CString());
    const CString entry = name ? CString(name) : CString(u"Main");
    const std::string entryName = luatext::toLua(entry);
    // A null array forces its count to 0, so protectedCall never indexes it.
    CallRequest request {entryName.c_str(), args ? argCount : 0, args, results ? resultCount : 0, results, false};
    const int base = lua_gettop(state_);
    lua_pushcfunction(state_, &protectedCall);
    lua_pushlightuserdata(state_, &request);
    if (lua_pcall(state_, 1, 0, 0) != LUA_OK) {
        failWithLuaMessage(base);
        return false;
    }
    lua_settop(state_, base);
    if (request.missing) {
        fail(ERR_NO_ENTRY_POINT, entry + u" entry point missing.");
        return false;
    }
    return true;
}
