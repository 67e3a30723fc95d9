/*
 * Runs short Lua scripts against an emulated device to pin how the script class Hal behaves as an
 * object: assignment, comparison, wrapping and creation from an address. An address gives a
 * working object when it belongs to an access the script was given; otherwise the object is empty
 * and its methods return nothing. Each test builds its own ScriptDevice and reads the outcome from
 * the returned texts, the log or the device's folders.
 */
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

TEST(HalClass, BehavesAsAClassWithoutProperties)
{
    ScriptDevice device;
    const std::vector<ScriptCase> cases = {
            {"setting a method",
             "HalOut.copyFile = nil",
             {"error: [string \"function Main() HalOut.copyFile = nil end\"]:1: Trying to set the method [copyFile] of "
              "class [Hal]"}},
            {"other keys are not stored", "HalOut.anything = 1 return tostring(HalOut.anything)", {"nil"}},
            {"text form", "return (string.match(tostring(HalOut), '^Hal %(.+%)$') ~= nil) and 'yes'", {"yes"}},
            {"one object equals itself only",
             "return tostring(HalOut == HalOut), tostring(HalOut == HalOutBase)",
             {"true", "false"}},
            {"HalWrapper makes a new object over the same access",
             "local h = HalWrapper(HalOut) return tostring(h == HalOut), tostring(h.exists('\\\\'))",
             {"false", "true"}},
            {"HalWrapper of anything else gives nothing",
             "return select('#', HalWrapper(1)), select('#', HalWrapper())",
             {"0", "0"}},
            {"methods take no self",
             "return tostring(HalOut.exists('\\\\')), tostring(HalOut:exists('\\\\'))",
             {"true", "false"}},
            {"Enumerators",
             "return Enumerators.REG_SZ, Enumerators.CSIDL_PROGRAMS, Enumerators.FORCE_64, Enumerators.Q40",
             {"1", "2", "2", "26"}},
    };
    // With true, each body is wrapped in "function Main() ... end", as the chunk name in the first
    // expected error shows.
    expectScriptResults(device, cases, true);
}

TEST(HalClass, AnObjectOverAnUnknownAddressHoldsNothing)
{
    ScriptDevice device;
    LogCapture log;
    // InstallerController is the address of a plain integer here: no device access.
    EXPECT_EQ(device.run(
                      mainScript("local h = Hal(InstallerController) return tostring(h), select('#', h.exists('\\\\')),"
                                 " select('#', h.openFile('\\\\x', true)), tostring(Hal(42))")),
              (Strings {"Empty object", "0", "0", "Empty object"}));
    // The method call on the empty object raises no script error; its name in the log is the only
    // trace.
    EXPECT_TRUE(log.has("DBGCHK exists"));
    // Assigning to an empty object does raise an error, whose text arrives as the first result.
    EXPECT_NE(device.run(mainScript("Hal(nil).x = 1"))[0].find("Internal error, no object given!"), std::string::npos);
}

TEST(HalClass, AnObjectOverARegisteredAccessWorks)
{
    ScriptDevice device;
    // Built directly, so that InstallerController is the address of device.hal, which Hal() can
    // find among the accesses.
    InstallerScript script(device.hal.get(), device.accesses());
    ASSERT_TRUE(script.loadScript(
            u"function Main() return tostring(Hal(InstallerController).createDirectory('\\\\Made')) end"));
    CString result;
    ASSERT_TRUE(script.callFunction(nullptr, 0, nullptr, 1, &result));
    EXPECT_EQ(scriptNarrow(result), "true");
    EXPECT_TRUE(device.exists("Made"));
}

TEST(HalClass, ResolvesRegistryNamesThroughEnumeratorsAtEachCall)
{
    ScriptDevice device;
    // The write names HKEY_USERS after its entry became 3, and the value is then read back under
    // HKEY_LOCAL_MACHINE: names are looked up when a method runs. For the last two calls
    // select('#') gives 0, so they return no value at all rather than nil.
    EXPECT_EQ(device.run(mainScript(
                      "Enumerators.HKEY_USERS = 3"
                      " local w = HalOut.writeRegistryStringValue('HKEY_USERS', 'Software\\\\T', 'DEFAULT', 'v', 'x')"
                      " local r, ok = HalOut.readRegistryStringValue('HKEY_LOCAL_MACHINE', 'Software\\\\T', 'DEFAULT', "
                      "'v')"
                      " return tostring(w), r, tostring(ok),"
                      " select('#', HalOut.regOpenKey('DV_71', 'Software', 'DEFAULT', 'READ_ONLY')),"
                      " select('#', HalOut.getSpecialFolderPath('CSIDL_NOTHING'))")),
              (Strings {"true", "x", "true", "0", "0"}));
}

}  // namespace
