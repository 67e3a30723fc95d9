// The methods of the class "Hal" driven from a project script (a UTF-16 file, as projects ship
// them) against an emulated device: what each call returns and what it leaves on the device.
// The fixture is UTF-16LE with a byte-order mark, written from UTF-8 text with
// { printf '\xFF\xFE'; iconv -f UTF-8 -t UTF-16LE hal_methods.utf8.lua; } > hal_methods.lua
#include "common/PeerProgram.h"
#include "kxinstlogic/LogCapture.h"
#include "kxinstlogic/lua/ScriptTestSupport.h"

namespace {

using Strings = std::vector<std::string>;

const char* kFixture = KX_TEST_DATA_DIR "/kxinstlogic/lua/hal_methods.lua";

TEST(HalMethods, FixtureIsValidLua)
{
    const PeerResult result = runPeer({"luac5.3", "-p", "-"}, utf16FixtureAsUtf8(kFixture));
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

class HalMethodsDevice : public ScriptDevice {
public:
    HalMethodsDevice()
    {
        write("Src/a.txt", "hello");
        write("Src/c.txt", "replacement");
        write("Src/d.txt", "doomed");
        write("Tree/x/y.txt", "leaf");
        mkdir("Dst");
        mkdir("Text");
        write("Scripts/hal_methods.lua", readHost(kFixture));
    }
};

TEST(HalMethods, EachMethodFromAScript)
{
    HalMethodsDevice device;
    LogCapture log;
    auto script = device.script();
    ASSERT_TRUE(script->loadScriptFile(device.hal, u"\\Scripts\\hal_methods.lua"))
            << scriptNarrow(script->getErrorText());
    struct Case {
        const char16_t* function;
        Strings results;
    } cases[] = {
            {u"FileCopyMove", {"true", "false", "true", "true", "true"}},
            {u"FileFacts", {"5", "true", "0", "0", "0", "0", "false", "true", "true", "false"}},
            {u"Folders", {"true", "true", "true", "true", "false"}},
            {u"Processes", {"3", "false", "3", "false", "false"}},  // the folder \Windows is missing: its start's error
            {u"System",
             {"true", "true", "6", "0", "0", "false", "true", "false", "GENERIC_WIN_MOBILE6", "DEVICE_CONNECTED"}},
            {u"Paths",
             {"\\Windows\\Start Menu\\Programs\\", "true", "\\Temp\\", "true", "\\Storage Card/Program Files",
              "\\Program Files", "true"}},
            // A script's time is 32 bits, early in 1601; the device keeps no time before 1970, so
            // both land on 1970's start, whose low 32 bits are 0xD53E8000.
            {u"Times", {"true", "0", "3577643008", "3577643008", "true"}},
            {u"Registry",
             {"true", "true",  "true",      "W\xC3\xA9rt", "true",  "4294967295", "true", "false", "true", "Sub", "",
              "true", "Count", "REG_DWORD", "true",        "false", "true",       "true", "true",  "true", "true"}},
            {u"TextFiles", {"ab\r", "true", "", "", "0"}},
            {u"Device", {"false", "true", "true", "true"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(scriptNarrow(c.function));
        std::vector<CString> results(32, CString(u"<none>"));
        ASSERT_TRUE(script->callFunction(c.function, 0, nullptr, 32, results.data()))
                << scriptNarrow(script->getErrorText());
        Strings got;
        for (const CString& result : results)
            if (result != CString(u"<none>"))
                got.push_back(scriptNarrow(result));
        EXPECT_EQ(got, c.results);
    }

    EXPECT_EQ(device.read("Dst/b.txt"), "hello");
    EXPECT_EQ(device.read("Dst/c.txt"), "replacement");
    EXPECT_FALSE(device.exists("Dst/a.txt"));
    EXPECT_FALSE(device.exists("Src/c.txt"));
    EXPECT_FALSE(device.exists("Src/d.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(device.host("Deep/Er/Est")));
    EXPECT_FALSE(device.exists("One"));
    EXPECT_TRUE(device.exists("Tree"));  // emptied and kept
    EXPECT_FALSE(device.exists("Tree/x"));
    EXPECT_EQ(device.read("Text/t.txt"), "ab\r\nc\xE9");  // the ANSI code page (1252)
    EXPECT_NE(device.read(".device/power.log").find("state=0x00800000"), std::string::npos);
    EXPECT_TRUE(log.has("Execute process failed: \\Windows\\absent.exe /quiet @@ exit_code=3"));
}

}  // namespace
