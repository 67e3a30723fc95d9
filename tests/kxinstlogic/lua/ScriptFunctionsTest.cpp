/*
 * Runs short Lua bodies that call the KX_ functions on one ScriptDevice and compares every
 * returned value, turned to text, with a table of expected strings. The loop rewrites each body so
 * that its results pass through a Lua helper, runs it, then looks for log text where a case names
 * some. The plain text file and the exec folder are set before the loop because two of the cases
 * read them.
 */
#include "source/kx/instlogic/lua/ScriptFunctions.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// The functions that answer without the controller, on the default device (version 6.0.0).
TEST(ScriptFunctions, AnswerFromTheDeviceAndTheirArguments)
{
    ScriptDevice device;
    device.write("Src/plain.txt", "no version");
    setCustomActionExecFolder(u"\\Temp\\Action");
    LogCapture log;
    struct Case {
        const char* name;
        std::string body;
        Strings results;
        // Null skips the log check for that case; it does not demand a silent log.
        const char* logged;
    } cases[] = {
            {"equal versions",
             "return KX_CompareVersions('1.2', '1.2.0')",
             {"0", "true"},
             "Comparing 1.2 with 1.2.0:0"},
            {"a number as a version", "return KX_CompareVersions(2, '1.9')", {"1", "true"}, "Comparing 2 with 1.9:1"},
            {"not a version", "return KX_CompareVersions('1.a', '1')", {"-1", "false"}, "Failed comparing values"},
            {"one argument", "return KX_CompareVersions('1')", {"-1", "false"}, nullptr},
            {"newer than an older system", "return KX_IsOSNewerThan(false, 'windows xp')", {"true", "true"}, nullptr},
            {"not newer than a later system", "return KX_IsOSNewerThan(true, 'Windows 7')", {"false", "true"}, nullptr},
            {"equal to its own system", "return KX_IsOSEqualTo(false, 'Windows Vista')", {"true", "true"}, nullptr},
            {"an unknown system", "return KX_IsOSEqualTo(false, 'Plan 9')", {"0", "false"}, nullptr},
            {"useIn must be a boolean", "return KX_IsOSServer('x'), KX_IsOSServer(false)", {"false", "false"}, nullptr},
            {"service pack", "return KX_GetOSServicePack(false), KX_GetOSServicePack(1)", {"0", "0"}, nullptr},
            {"a file without a version",
             "return KX_CheckFileVersion(false, '\\\\Src\\\\plain.txt', '1.0')",
             {"0", "false"},
             "Failed comparing file version"},
            {"HalOut replaced by a script",
             "HalOut = {} return KX_IsOSEqualTo(false, 'Windows Vista')",
             {"0", "false"},
             nullptr},
            {"fixed answers",
             "return KX_QueryProductState(1), KX_ServiceStart('x', 2), KX_ServiceQueryStatus()",
             {"false", "-1", "-1"},
             nullptr},
            {"exec folder", "return KX_GetCustomActionExecFolder()", {"\\Temp\\Action"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a message logged by an earlier case could satisfy the check of this one.
        log.clear();
        // Every result as text: booleans would otherwise come back empty.
        const std::string shown = "local function shown(...) local t = {} for i = 1, select('#', ...) do"
                                  " t[i] = tostring((select(i, ...))) end return table.unpack(t) end ";
        const size_t at = c.body.find("return ");
        // The 7 is the length of "return ". Statements before it stay in front, so the HalOut case
        // becomes "HalOut = {} return shown(...)". A body therefore needs a "return " whose list
        // runs to its end.
        const std::string body = c.body.substr(0, at) + "return shown(" + c.body.substr(at + 7) + ")";
        EXPECT_EQ(device.run(mainScript(shown + body)), c.results);
        if (c.logged) {
            EXPECT_TRUE(log.has(c.logged));
        }
    }
    // The folder is set through a free function and not on the device, so it is emptied here for
    // whatever runs next in this process.
    setCustomActionExecFolder(CString());
}

}  // namespace
