/*
 * Checks the host that loads a Lua text and calls its functions: conversion of arguments and
 * results, the code and text left by each failure, and the limits that stop a script. Loading runs
 * the chunk once, so an error or an endless loop can already end loadScript; callFunction then
 * runs a named function, or Main when the name is null. The limits are handed over when the host
 * is created and cover both steps. The last tests also need a registered ScriptApplication, since
 * the time a message box is open must not count.
 */
#include <atomic>
#include <chrono>
#include <thread>

#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"
#include "source/kx/instlogic/lua/ScriptApplication.h"

namespace {

using Strings = std::vector<std::string>;

TEST(InstallScriptHost, LoadsAndCallsScripts)
{
    ScriptDevice device;
    const std::vector<ScriptCase> cases = {
            {"byte-order mark dropped",
             "\xEF\xBB\xBF"
             "function Main() return 'ok' end",
             {"ok"}},
            {"number as decimal text", "function Main() return 1, 2.5 end", {"1", "2.5"}},
            {"nil and boolean as empty text", "function Main() return nil, true, 'x' end", {"", "", "x"}},
            {"fewer results keep the rest", "function Main() return 'a' end", {"a"}},
            {"UTF-8 result", "function Main() return '\xC3\xA9t\xC3\xA9' end", {"\xC3\xA9t\xC3\xA9"}},
            {"not UTF-8: the ANSI code page", "function Main() return 'caf\\xE9' end", {"caf\xC3\xA9"}},
            {"compile error",
             "function Main(",
             {"error: [string \"function Main(\"]:1: <name> or '...' expected near <eof>"}},
            {"runtime error",
             "function Main() error('broken') end",
             {"error: [string \"function Main() error('broken') end\"]:1: broken"}},
            {"error while loading", "error('at load')", {"error: [string \"error('at load')\"]:1: at load"}},
            {"missing entry point", "x = 1", {"error: Main entry point missing."}},
            {"binary chunk refused",
             "function Main() return load(string.dump(function() end)) end",
             {"", "attempt to load a binary chunk (mode is 't')"}},
    };
    // With false the texts are loaded as they stand; the cases for a missing entry point and for
    // errors at load could not be written as bodies of Main.
    expectScriptResults(device, cases, false);
}

TEST(InstallScriptHost, ReportsCodesOfEachFailure)
{
    ScriptDevice device;
    auto host = device.script();
    EXPECT_FALSE(host->callFunction(nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_NO_SCRIPT);
    EXPECT_EQ(scriptNarrow(host->getErrorText()), "No script defined");

    ASSERT_TRUE(host->loadScript(CString()));  // an empty text runs an empty chunk
    EXPECT_FALSE(host->callFunction(u"Absent", 0, nullptr, 0, nullptr));
    EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_NO_ENTRY_POINT);
    EXPECT_EQ(scriptNarrow(host->getErrorText()), "Absent entry point missing.");

    // A failed load also drops the script loaded before it. The call below therefore reports
    // ERR_NO_SCRIPT, not the ERR_NO_ENTRY_POINT that the empty chunk gave above.
    EXPECT_FALSE(host->loadScript(u"error('x')"));
    EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_LUA);
    EXPECT_FALSE(host->isLoaded());
    EXPECT_FALSE(host->callFunction(nullptr, 0, nullptr, 0, nullptr));
    EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_NO_SCRIPT);
}

TEST(InstallScriptHost, PassesArgumentsAsTexts)
{
    ScriptDevice device;
    auto host = device.script();
    // type(a) in the result tells a text "7" from a number 7, which would join to the same
    // characters.
    ASSERT_TRUE(host->loadScript(u"function Join(a, b) return type(a) .. ':' .. a .. b end"));
    const CString args[] = {CString(u"7"), CString(u"\u00FC")};
    CString result;
    ASSERT_TRUE(host->callFunction(u"Join", 2, args, 1, &result));
    EXPECT_EQ(scriptNarrow(result), "string:7\xC3\xBC");
}

TEST(InstallScriptHost, LoadsUtf16FilesAndRefusesEmptyOrMissingOnes)
{
    ScriptDevice device;
    const std::string text = "function Main() return '\xC3\xA4' end";
    std::u16string units;
    // The UTF-8 mark EF BB BF becomes the single unit FEFF, which the loop below writes as FF FE,
    // the UTF-16LE byte-order mark.
    platform::utf8ToUtf16("\xEF\xBB\xBF" + text, units);
    std::string bytes;
    for (char16_t unit : units) {
        // Low byte first: U+00E4 is stored as E4 00.
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    device.write("Scripts/ok.lua", bytes);
    device.write("Scripts/empty.lua", "");

    auto host = device.script();
    ASSERT_TRUE(host->loadScriptFile(device.hal, u"\\Scripts\\ok.lua"));
    CString result;
    ASSERT_TRUE(host->callFunction(nullptr, 0, nullptr, 1, &result));
    EXPECT_EQ(scriptNarrow(result), "\xC3\xA4");

    // An empty file is reported just like an absent one, unlike the empty text that loadScript
    // accepts.
    for (const char16_t* path : {u"\\Scripts\\empty.lua", u"\\Scripts\\absent.lua"}) {
        EXPECT_FALSE(host->loadScriptFile(device.hal, path));
        EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_FILE_NOT_FOUND);
        EXPECT_EQ(host->getErrorText(), CString(u"File ") + path + u" not found.");
    }
}

TEST(InstallScriptHost, KeepsTheStackFlatOverManyFailures)
{
    ScriptDevice device;
    auto host = device.script();
    CString results[2];
    // Each round takes a call that raises a table instead of a text, a missing function, a call
    // returning three values where two are asked, and a load that fails to compile. One value left
    // behind by any of them would add up to 1000 by the end.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(host->loadScript(u"function Fail() error({}) end function Main() return 1, 2, 3 end"));
        EXPECT_FALSE(host->callFunction(u"Fail", 0, nullptr, 2, results));
        EXPECT_FALSE(host->callFunction(u"Absent", 0, nullptr, 2, results));
        EXPECT_TRUE(host->callFunction(nullptr, 0, nullptr, 2, results));
        EXPECT_FALSE(host->loadScript(u"syntax error here"));
    }
    EXPECT_EQ(host->stackDepth(), 0);
}

TEST(InstallScriptHost, StopsAnEndlessScriptAtTheRunsCancel)
{
    ScriptDevice device;
    // Atomic because the canceller thread sets it while the script runs on this one.
    std::atomic<bool> cancel {false};
    ScriptLimits limits;
    limits.cancel = &cancel;
    auto host = device.script(limits);
    // The inner pcall catches the error that stops the script, and the outer loop starts over. A
    // stop raised just once would be swallowed and the call would never return.
    ASSERT_TRUE(host->loadScript(u"function Main() while true do pcall(function() while true do end end) end end"));
    std::thread canceller([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        cancel = true;
    });
    EXPECT_FALSE(host->callFunction(nullptr, 0, nullptr, 0, nullptr));
    // Joined before the checks, as the thread holds a reference to the local cancel flag.
    canceller.join();
    EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_LUA);
    EXPECT_NE(scriptNarrow(host->getErrorText()).find("Script cancelled"), std::string::npos);
}

TEST(InstallScriptHost, BoundsInstructionsAndMemoryWhenAsked)
{
    ScriptDevice device;
    ScriptLimits limits;
    limits.instructionBudget = 100000;
    // 8u << 20 is 8388608 bytes, half of the 16777216 that string.rep asks for below.
    limits.memoryLimit = 8u << 20;
    auto host = device.script(limits);
    EXPECT_FALSE(host->loadScript(u"while true do end"));
    EXPECT_NE(scriptNarrow(host->getErrorText()).find("Script ran too long"), std::string::npos);

    auto hungry = device.script(limits);
    // One library call does all the work, so the memory limit is met long before 100000
    // instructions are used.
    EXPECT_FALSE(hungry->loadScript(u"local s = string.rep('x', 16 * 1024 * 1024)"));
    EXPECT_EQ(hungry->getErrorCode(), InstallScriptHost::ERR_LUA);
    EXPECT_NE(scriptNarrow(hungry->getErrorText()).find("not enough memory"), std::string::npos);
    EXPECT_TRUE(hungry->loadScript(u"x = 1"));  // the state stays usable
}

// Answers every box after the user's time to read it.
class SlowReader : public ScriptApplication {
public:
    // Registers itself for its lifetime, so an instance must exist before a script opens a box and
    // outlive the call.
    SlowReader() { setScriptApplication(this); }
    ~SlowReader() override { setScriptApplication(nullptr); }
    int showMessageBox(const CString&, const CString&, UINT) override
    {
        // Blocks the script's thread as an open box would; three boxes take at least 450 ms
        // against a budget of 200 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        return 1;
    }
    HWND getMainWindow() override { return nullptr; }
};

TEST(InstallScriptHost, StopsAScriptPastItsTimeBudget)
{
    constexpr auto kBudget = std::chrono::milliseconds(200);
    // inLoad marks the text whose loop runs while the chunk is loaded, so loadScript itself fails
    // and there is no function to call. In the allocating loop the index #t % 1000 + 1 grows the
    // table to 1000 entries and then keeps replacing slot 1: memory stays bounded while garbage is
    // made without end.
    const struct {
        const char* name;
        const char16_t* text;
        bool inLoad;
    } cases[] = {
            {"a loop in the chunk", u"while true do end", true},
            {"a loop in the call", u"function Main() while true do end end", false},
            {"a loop that catches the stop", u"function Main() while true do pcall(function() while true do end end) end end",
             false},
            {"a loop that allocates", u"function Main() local t = {} while true do t[#t % 1000 + 1] = {} end end", false},
    };
    ScriptDevice device;
    ScriptLimits limits;
    limits.timeBudget = kBudget;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so that the message of an earlier case cannot satisfy the
        // check below.
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        auto host = device.script(limits);
        const bool loaded = host->loadScript(c.text);
        EXPECT_EQ(loaded, !c.inLoad);
        if (loaded) {
            EXPECT_FALSE(host->callFunction(nullptr, 0, nullptr, 0, nullptr));
        }
        // The budget is no exact deadline; one second of slack, 1200 ms in all, allows for a slow
        // machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kBudget + std::chrono::seconds(1));
        EXPECT_EQ(host->getErrorCode(), InstallScriptHost::ERR_LUA);
        EXPECT_NE(scriptNarrow(host->getErrorText()).find("Script ran past its time budget of 200 ms"),
                  std::string::npos);
        EXPECT_TRUE(log.has("A script ran past its time budget of 200 ms and was stopped"));
        // A further call of the same run has no time left: it stops at once.
        if (loaded) {
            const auto again = std::chrono::steady_clock::now();
            EXPECT_FALSE(host->callFunction(nullptr, 0, nullptr, 0, nullptr));
            // 100 ms is half the budget: a call that was granted a new 200 ms would fail here.
            EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100));
        }
    }
}

TEST(InstallScriptHost, TheTimeBudgetLeavesOutWaitsForTheUser)
{
    ScriptDevice device;
    SlowReader reader;
    ScriptLimits limits;
    limits.timeBudget = std::chrono::milliseconds(200);
    auto host = device.script(limits);
    // Three boxes read for longer than the budget, then work enough to look at the clock.
    ASSERT_TRUE(host->loadScript(u"function Main() for i = 1, 3 do KX_MessageBox('Read me') end\n"
                                 "  local n = 0 for i = 1, 200000 do n = n + i end return 1 end"));
    CString result;
    // Success needs both parts: the waits are left out of the budget, and the loop of 200000 steps
    // fits in what remains of it.
    EXPECT_TRUE(host->callFunction(nullptr, 0, nullptr, 1, &result)) << scriptNarrow(host->getErrorText());
    EXPECT_EQ(result, u"1");
    // Pins the budget constant itself, which the short limits used in these tests would not
    // exercise.
    EXPECT_EQ(kWizardScriptBudget, std::chrono::seconds(10));
}

}  // namespace
