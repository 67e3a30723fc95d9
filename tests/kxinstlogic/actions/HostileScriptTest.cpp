// Custom-action scripts written to break the installer, run as an installation runs its events.
// Each must end its action with a script error within a time and a memory bound; the installer
// goes on. Every row runs in a forked child, so a crash, an exit or a runaway fails the row
// instead of ending the test program.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/actions/ActionTestSupport.h"
#include "source/kx/instlogic/actions/CustomActionRunner.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"

namespace {

// How the child reports the action's end.
constexpr int kActionFailed = 40;
constexpr int kActionExecuted = 41;
constexpr int kNeither = 42;

// More than the state's cap and what the sanitizers add to it; far less than an unbounded bomb.
constexpr long kMemoryBoundKiB = 1024 * 1024;

struct HostileCase {
    const char* name;
    std::string exec;        // the body of the action's exec()
    int seconds;             // time bound of the whole action
    bool cancelled = false;  // the run has been cancelled before the action starts
};

long residentKiB(pid_t child)
{
    std::ifstream status("/proc/" + std::to_string(child) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// Waits for the child within the bounds; what ended it, as a sentence for the failure message.
std::string watch(pid_t child, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    long peak = 0;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            if (WIFSIGNALED(status))
                return "the process died of signal " + std::to_string(WTERMSIG(status));
            const int code = WEXITSTATUS(status);
            if (code == kActionFailed)
                return "failed";
            if (code == kActionExecuted)
                return "the action succeeded";
            return code == kNeither ? "the action neither failed nor ran"
                                    : "the process exited " + std::to_string(code);
        }
        peak = std::max(peak, residentKiB(child));
        const bool late = std::chrono::steady_clock::now() > deadline;
        if (late || peak > kMemoryBoundKiB) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return late ? "still running after " + std::to_string(seconds) + " s"
                        : "past the memory bound (" + std::to_string(peak / 1024) + " MiB)";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Adds the custom action "<name>" whose exec() runs the body, run at "[INSTALL-COPYFILES]".
CString addAction(ActionDevice& device, const std::string& name, const std::string& body)
{
    device.controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
    device.controller.setTargetPlatform(PLATFORM_WM6);
    const CString named = scriptText(name);
    auto action = CustomAction::create();
    action->setName(named);
    action->setCommand(scriptText("function exec() " + body + " end"));
    device.project()->addCustomAction(action);
    device.project()->setCustomActionsSequence(u"[INSTALL-COPYFILES]" + named.str() + u";");
    return named;
}

// Fires the event that runs the action; the child's exit code for how the action ended.
int runEvent(ActionDevice& device, const CString& name, const LogCapture& log)
{
    InstallationSteps steps;
    steps.setServices(&device.controller);
    steps.fireEvent(u"INSTALL-COPYFILES");
    const std::string named = "Custom action " + scriptNarrow(name);
    return log.has(named + " failed") ? kActionFailed : log.has(named + " executed") ? kActionExecuted : kNeither;
}

TEST(HostileScripts, EndTheirActionWithAScriptErrorWithinBounds)
{
    const std::vector<HostileCase> cases = {
            {"the loader behind load, through its upvalue",
             "local _, raw = debug.getupvalue(load, 1) assert(raw(string.dump(function() end), '=dump', 'b'))", 10},
            {"a binary chunk", "assert(load(string.dump(function() end), '=dump', 'b'))", 10},
            {"the host's own function from the stack", "debug.getinfo(2, 'f').func(nil)", 10},
            {"the registry", "assert(debug.getregistry())", 10},
            {"a local of the host's frame", "debug.setlocal(2, 1, nil)", 10},
            {"a metatable for every number", "debug.setmetatable(1, {__index = math}) assert((1).pi)", 10},
            {"the run's cancel lifted", "debug.sethook() while true do end", 10, true},
            {"Hal's __index with a number", "HalOut.__index(1, 'copyFile')", 10},
            {"Hal's __index with a file", "HalOut.__index(io.stdout, 'copyFile')", 10},
            {"Hal's __newindex with a number", "HalOut.__newindex(1, 'copyFile', 2)", 10},
            {"a file method on a Hal object", "io.stdout.read(HalOut)", 10},
            {"a file's __gc on a Hal object", "getmetatable(io.stdout).__gc(HalOut)", 10},
            {"os.exit", "os.exit(0)", 10},
            {"the host's environment", "if os.getenv('PATH') == nil then error('no environment') end", 10},
            {"io.popen", "io.popen('true')", 10},
            {"a table bomb", "local t = {} for i = 1, math.maxinteger do t[i] = {i, tostring(i)} end", 60},
            {"a string bomb", "local s = 'x' while true do s = s .. s end", 60},
            {"string.rep past the memory", "local s = string.rep('x', 1 << 40)", 60},
            {"a coroutine bomb",
             "local t = {} for i = 1, math.maxinteger do t[i] = coroutine.create(function() end) end", 60},
            {"endless recursion", "local function f() return 1 + f() end f()", 60},
            {"recursion through the string library", "local function f(s) return (s:gsub('.', f)) end f('x')", 10},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const HostileCase& c = cases[i];
        SCOPED_TRACE(c.name);
        ActionDevice device;
        const CString name = addAction(device, "Hostile" + std::to_string(i), c.exec);
        if (c.cancelled)
            device.controller.cancelScripts();
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            LogCapture log;
            _exit(runEvent(device, name, log));
        }
        EXPECT_EQ(watch(child, c.seconds), "failed");
    }
}

// The end of one action cancelled 0.2 s into its run, from another thread, as the wizard's Cancel
// does: what watch() tells of the child and the milliseconds from the cancel to the action's end.
// The child's standard input is a pipe that never ends, as a terminal that nobody types into.
struct CancelledRun {
    std::string outcome;
    std::int64_t late = -1;
};

CancelledRun runCancelled(const std::string& exec, size_t row)
{
    using Clock = std::chrono::steady_clock;
    ActionDevice device;
    device.write("big.txt", "");
    std::filesystem::resize_file(device.host("big.txt"), std::uintmax_t(1) << 30);
    const CString name = addAction(device, "Cancelled" + std::to_string(row), exec);
    int input[2] = {-1, -1};
    int report[2] = {-1, -1};
    if (pipe(input) != 0 || pipe(report) != 0)
        return {"no pipe", -1};
    const pid_t child = fork();
    if (child == -1)
        return {"no child", -1};
    if (child == 0) {
        dup2(input[0], STDIN_FILENO);
        LogCapture log;
        const Clock::time_point cancelAt = Clock::now() + std::chrono::milliseconds(200);
        std::thread canceller([&device, cancelAt] {
            std::this_thread::sleep_until(cancelAt);
            device.controller.cancelScripts();
        });
        const int code = runEvent(device, name, log);
        const auto late = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelAt).count();
        canceller.join();
        const std::int64_t reported = std::max<std::int64_t>(late, 0);
        _exit(write(report[1], &reported, sizeof(reported)) == sizeof(reported) ? code : kNeither);
    }
    close(report[1]);
    CancelledRun run;
    run.outcome = watch(child, 10);
    if (read(report[0], &run.late, sizeof(run.late)) != static_cast<ssize_t>(sizeof(run.late)))
        run.late = -1;
    close(report[0]);
    close(input[0]);
    close(input[1]);
    return run;
}

// What the interpreter cannot interrupt by itself (a finalizer runs with its hook off; a pattern
// function, a Hal read or a read of the standard input is one long C call) stops at the run's
// cancel like any loop of the script: every row ends within a second of it. A row late once is
// run again, up to three times, so that a loaded machine's pause is not taken for a script that
// went on; one that does not stop is late every time.
TEST(HostileScripts, StopWithinASecondOfTheRunsCancel)
{
    struct CancelCase {
        const char* name;
        std::string exec;
        const char* outcome;  // as watch() tells it
    };
    const std::string loop = "function() while true do end end";
    const std::vector<CancelCase> cases = {
            {"a finalizer that loops, collected during the call",
             "setmetatable({}, {__gc = " + loop + "}) collectgarbage() while true do end", "failed"},
            {"a finalizer that loops, left for the state's close", "keep = setmetatable({}, {__gc = " + loop + "})",
             "failed"},
            {"a finalizer given as a placeholder, a loop put there afterwards",
             "local mt = {__gc = true} keep = setmetatable({}, mt) mt.__gc = " + loop, "failed"},
            {"a finalizer put into a metatable after it was given (never runs)",
             "local mt = {} keep = setmetatable({}, mt) mt.__gc = " + loop + " collectgarbage()",
             "the action succeeded"},
            {"the files' finalizer", "getmetatable(io.stdout).__gc = " + loop, "failed"},
            {"the files' finalizer through their methods", "io.stdout.__index.__gc = " + loop, "failed"},
            {"Hal's finalizer", "getmetatable(HalOut).__gc = " + loop, "failed"},
            {"a backtracking find", "(('a'):rep(40)):find(('a*'):rep(40) .. 'b')", "failed"},
            {"a backtracking match", "string.match(('a'):rep(40), ('a-'):rep(40) .. 'b')", "failed"},
            {"a backtracking gmatch", "for _ in string.gmatch(('a'):rep(40), ('a?'):rep(40) .. 'b') do end", "failed"},
            {"a backtracking gsub", "string.gsub(('a'):rep(40), ('a*'):rep(40) .. 'b', '')", "failed"},
            {"a balance scan from every position", "(('('):rep(1 << 20)):find('%b()')", "failed"},
            {"readTextFile on a sparse file of 1 GiB without line ends",
             "HalOut.readTextFile(HalOut.openFile('\\\\big.txt', true))", "failed"},
            {"the standard input",
             "assert(io.read() == nil and io.read('a') == '' and io.stdin:read(1) == nil) "
             "for _ in io.lines() do error('a line') end assert(io.input():read('l') == nil) "
             "assert(loadfile())() dofile()",
             "the action succeeded"},
    };
    constexpr int kTries = 3;
    for (size_t i = 0; i < cases.size(); ++i) {
        const CancelCase& c = cases[i];
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> lates;
        for (int attempt = 0; attempt < kTries; ++attempt) {
            const CancelledRun run = runCancelled(c.exec, i);
            ASSERT_EQ(run.outcome, c.outcome);
            ASSERT_GE(run.late, 0) << "the child reported no time";
            lates.push_back(run.late);
            if (run.late < 1000)
                break;
        }
        EXPECT_LT(lates.back(), 1000) << "milliseconds after the cancel, in " << kTries
                                      << " tries: " << testing::PrintToString(lates);
    }
}

}  // namespace
