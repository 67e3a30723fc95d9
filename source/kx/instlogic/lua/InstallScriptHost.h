// One Lua state that loads one project script and calls its global functions. Every run makes
// its own host; nothing is shared between two hosts. A host belongs to the thread that made it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

struct lua_State;
class HalInterface;

// What bounds a script. Scripts on a worker thread pass that thread's cancel flag; scripts run
// from the wizard, which does not answer while they run, get a time budget instead. Every state
// is capped in memory: a script that allocates past the cap fails (code 4, "not enough memory")
// and the installer goes on.
struct ScriptLimits {
    const std::atomic<bool>* cancel = nullptr;         // a script stops (code 4) once this turns true
    std::uint64_t instructionBudget = 0;               // instructions before the script stops; 0: unbounded
    std::chrono::milliseconds timeBudget {0};          // time from the host's making to its stop; 0: unbounded
    std::size_t memoryLimit = std::size_t(256) << 20;  // bytes the state may hold; 0: unbounded
};

// The time a script run from the wizard may take.
inline constexpr std::chrono::milliseconds kWizardScriptBudget {std::chrono::seconds(10)};

class InstallScriptHost {
public:
    // Error codes of the last step.
    enum Error : int {
        ERR_NONE = 0,
        ERR_OUT_OF_MEMORY = 1,   // "Out of memory": no state could be made
        ERR_NO_SCRIPT = 2,       // "No script defined"
        ERR_FILE_NOT_FOUND = 3,  // "File <path> not found."
        ERR_LUA = 4,             // the Lua error message
        ERR_NO_ENTRY_POINT = 5,  // "<name> entry point missing."
    };

    explicit InstallScriptHost(const ScriptLimits& limits = {});
    virtual ~InstallScriptHost();
    InstallScriptHost(const InstallScriptHost&) = delete;
    InstallScriptHost& operator=(const InstallScriptHost&) = delete;

    // Registers the API afresh, then runs the text (UTF-16, a leading U+FEFF dropped) once.
    // False with code 4 when it does not compile, fails while running, or the API cannot be
    // registered. Binary chunks are refused.
    bool loadScript(const CString& text);
    // Reads the whole file as UTF-16LE text and loads it; code 3 when it cannot be read or is empty.
    bool loadScriptFile(const std::shared_ptr<HalInterface>& hal, const CString& path);
    // Calls the global function `name` ("Main" when null) with texts as arguments and fills up to
    // resultCount texts with what it returns (numbers as decimal text, other non-texts empty);
    // results it does not return keep their contents. Codes 2, 4 and 5.
    bool callFunction(const WCHAR* name, int argCount, const CString* args, int resultCount, CString* results);

    int getErrorCode() const { return errorCode_; }
    const CString& getErrorText() const { return errorText_; }
    bool isLoaded() const { return loaded_; }
    // Values on the Lua stack between steps; stays 0 (tests).
    int stackDepth() const;

protected:
    lua_State* state() const { return state_; }
    // Called inside a protected call before every load: a Lua error raised here fails the load
    // with code 4. Does nothing here.
    virtual void registerApi(lua_State* state, const CString& scriptText);
    // Takes what a caller asked of the value on top of the stack; does nothing here.
    virtual void storeResult(int kind);

private:
    friend class ScriptWait;

    struct StateCloser {
        void operator()(lua_State* state) const;
    };

    static void* allocate(void* self, void* block, std::size_t oldSize, std::size_t newSize);
    static void countHook(lua_State* state, struct lua_Debug* debug);
    static int protectedRegister(lua_State* state);
    void fail(int code, const CString& text);
    void failWithLuaMessage(int base);

    enum class Bound { None, Cancel, Instructions, Time };
    // The bound a script has reached; a time budget is looked at every few calls of the hook.
    Bound reachedBound();

    ScriptLimits limits_;
    std::chrono::steady_clock::time_point deadline_;
    std::size_t allocated_ = 0;
    std::uint64_t executed_ = 0;
    std::uint32_t hookCalls_ = 0;
    bool timedOut_ = false;
    std::unique_ptr<lua_State, StateCloser> stateOwner_;
    lua_State* state_ = nullptr;
    bool loaded_ = false;
    int errorCode_ = ERR_NONE;
    CString errorText_;
    const CString* pendingText_ = nullptr;  // the text registerApi receives
};

// While one lives, the time its script waits for a program it started or for the user's answer
// to a box does not count against the script's time budget: the budget bounds what the script
// itself runs.
class ScriptWait {
public:
    explicit ScriptWait(lua_State* state);
    ~ScriptWait();
    ScriptWait(const ScriptWait&) = delete;
    ScriptWait& operator=(const ScriptWait&) = delete;

private:
    InstallScriptHost* host_;
    std::chrono::steady_clock::time_point start_;
};
