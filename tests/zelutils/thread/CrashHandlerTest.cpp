// The crash filter, the collection of crash data and the registry string reader.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/process/ModuleApi.h"
#include "platform/os/registry/Registry.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/ini/IniFile.h"
#include "zellibs/zelutils/thread/CrashGuard.h"
#include "zellibs/zelutils/thread/CrashHandler.h"
#include "zelutils/text/CStringPrinter.h"
#include "zelutils/thread/CrashTestSupport.h"

namespace {

// Drives the crash filter and the dump collection against a simulated device, then judges them by
// what they leave behind: the log text, the numbered folders under the dump path and the index in
// dumps.ini. A fatal crash runs in a forked child whose files the parent reads afterwards; the
// other cases call the filter, the guard or the collection directly in the test process. Each
// collected crash moves the index on by one, so cases that share a device depend on their order.
// The last test covers the registry string reader with values it writes itself.
const char16_t kDumps[] = u"\\logs\\SupportInfo\\Dumps";

// The two fallbacks keep failures apart: -100 means that dumps.ini could not be loaded, -200 that
// it was loaded but gave no index. Neither can equal a folder number, which runs from 0 to 9.
int lastDumpIndex()
{
    IniSectionMap ini;
    if (!loadIniFile(CString(kDumps) + u"\\dumps.ini", ini, nullptr))
        return -100;
    return ini.getInt(u"Settings", u"LastDumpIndex", -200);
}

// The type is passed through unchanged, so a binary value can be stored with the same bytes as a
// string. A failed ASSERT leaves only this helper; the calling test runs on.
void setRegistryString(const char16_t* subKey, const char16_t* name, DWORD type, std::u16string_view value)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    std::u16string data(value);
    // The size given to the registry is in bytes and includes the terminator: u"ab" becomes three
    // units, so 6 bytes are stored.
    data.push_back(u'\0');
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(data.data()),
                                            static_cast<DWORD>(data.size() * 2)));
    RegCloseKey(key);
}

}  // namespace

TEST(CrashGuard, CrashInsideTheGuardIsLoggedAndItsDataCollected)
{
    CrashTestDevice device;
    EXPECT_EXIT(
            {
                CrashGuard guard(__FILE__, 4242, 0);
                crashNow();
            },
            ::testing::ExitedWithCode(5), "");  // 0xC0000005 leaves as its low byte

    // The child's memory is gone by now, so the checks rest on the files it wrote. The line number
    // 4242 given to the guard serves as a marker that ties the log entry to this guard.
    std::string log = device.logText();
    EXPECT_NE(std::string::npos, log.find("EXCEPTION C0000005 - free Mem: ")) << log;
    EXPECT_NE(std::string::npos, log.find("APPCRASH (C0000005 in THR#")) << log;
    EXPECT_NE(std::string::npos, log.find(std::string(") at ") + __FILE__ + "@4242")) << log;
    EXPECT_NE(std::string::npos, log.find("APPCRASH: CaptureDumpFileOnDevice not found")) << log;
    // The dump folder holds a copy of the child's log.
    EXPECT_EQ(0, lastDumpIndex());
    bool logCopied = false;
    for (const auto& entry : std::filesystem::directory_iterator(device.host(u"\\logs\\SupportInfo\\Dumps\\0")))
        logCopied |= entry.path().filename().string().find(".log.txt") != std::string::npos;
    EXPECT_TRUE(logCopied);
}

TEST(CrashGuard, CppExceptionInRunGuardedIsHandledByTheFilter)
{
    CrashTestDevice device;
    // Set after the throw, this flag would show that the body ran on past the exception. The
    // second call below sets it from a body that returns, the case in which runGuarded answers
    // true.
    bool after = false;
    EXPECT_FALSE(CrashGuard::runGuarded(__FILE__, 77, 0, [&] {
        throw std::runtime_error("escaped");
        after = true;
    }));
    EXPECT_FALSE(after);
    EXPECT_TRUE(CrashGuard::runGuarded(__FILE__, 78, 0, [&] { after = true; }));
    EXPECT_TRUE(after);
    // Mode 1 passes the exception on to the caller.
    EXPECT_THROW(CrashGuard::runGuarded(__FILE__, 79, 1, [] { throw std::runtime_error("on"); }), std::runtime_error);
    std::string log = device.logText();
    // The C++ exception is logged with a code of its own, E06D7363, and not with the C0000005 of
    // an access violation.
    EXPECT_NE(std::string::npos, log.find("APPCRASH (E06D7363 in THR#")) << log;
    EXPECT_NE(std::string::npos, log.find(std::string(__FILE__) + "@77")) << log;
}

// Mode 1 lets the search go on, modes 0 and 2 take the access violation. The floating-point stack
// check is passed on even in mode 0, yet it is logged as a stack overflow and its data is
// collected.
TEST(CrashExceptionFilter, AnswersByCodeAndMode)
{
    CrashTestDevice device;
    struct Case {
        DWORD code;  // 0: no crash information
        int mode;
        int result;
        bool stackOverflow;
    } cases[] = {
            {0, 0, CRASH_CONTINUE_SEARCH, false},
            {platform::EXCEPTION_ACCESS_VIOLATION, 0, CRASH_EXECUTE_HANDLER, false},
            {platform::EXCEPTION_ACCESS_VIOLATION, 1, CRASH_CONTINUE_SEARCH, false},
            {platform::EXCEPTION_ACCESS_VIOLATION, 2, CRASH_EXECUTE_HANDLER, false},
            {platform::EXCEPTION_STACK_OVERFLOW, 0, CRASH_EXECUTE_HANDLER, true},
            {platform::EXCEPTION_FLT_STACK_CHECK, 0, CRASH_CONTINUE_SEARCH, true},
    };
    // Counts the crashes whose data was collected. It gives both the expected dump index and the
    // line number, so the five rows with a code use 100 to 104 and dump folders 0 to 4.
    int collected = 0;
    for (const auto& c : cases) {
        platform::CrashInfo crash {c.code, 1, nullptr};
        const std::string place = "place.cpp@" + std::to_string(100 + collected);
        EXPECT_EQ(c.result, CrashExceptionFilter(c.code ? &crash : nullptr, "place.cpp", 100 + collected, c.mode))
                << std::hex << c.code << " mode " << c.mode;
        std::string log = device.logText();
        EXPECT_EQ(c.stackOverflow, log.find("STACKOVERFLOW at " + place) != std::string::npos) << std::hex << c.code;
        // This row has to stay first: the log is shared by all rows, and a later one leaves an
        // APPCRASH entry that would fail the check.
        if (c.code == 0) {
            EXPECT_EQ(std::string::npos, log.find("APPCRASH")) << "no crash data without a code";
            continue;
        }
        EXPECT_NE(std::string::npos, log.find(") at " + place)) << std::hex << c.code;
        // Each crash takes the next dump folder, also with mode 1.
        EXPECT_EQ(collected, lastDumpIndex());
        ++collected;
    }
}

// The next folder is the last index plus one, with 9 followed by 0. A missing, damaged,
// non-numeric or out-of-range index starts again at 0.
TEST(CaptureCrashDump, RotatesOverTenDumpFolders)
{
    CrashTestDevice device;
    struct Case {
        const char* name;
        std::string dumpsIni;  // empty: no file
        int index;
    } cases[] = {
            {"no dumps.ini", "", 0},
            {"after 3", "[Settings]\r\nLastDumpIndex=3\r\n", 4},
            {"after 9", "[Settings]\r\nLastDumpIndex=9\r\n", 0},
            {"index out of range", "[Settings]\r\nLastDumpIndex=-5\r\n", 0},
            {"index far out of range", "[Settings]\r\nLastDumpIndex=2000000\r\n", 0},
            {"no number", "[Settings]\r\nLastDumpIndex=x\r\n", 0},
            {"damaged file", "!!!\r\n", 0},
    };
    for (const auto& c : cases) {
        // Without this the dumps.ini of the previous row would choose the folder, and the row
        // without a file would not test a first run.
        std::filesystem::remove_all(device.host(kDumps));
        if (!c.dumpsIni.empty())
            device.write(u"\\logs\\SupportInfo\\Dumps\\dumps.ini", c.dumpsIni);
        // Builds the folder name from one digit, which works only for 0 to 9: index 4 gives
        // "\logs\SupportInfo\Dumps\4".
        CString folder = CString(kDumps) + u"\\" + CString(std::u16string(1, char16_t(u'0' + c.index)));
        device.write((folder + u"\\stale.txt").GetString(), "from an older crash");

        EXPECT_FALSE(CaptureCrashDump()) << c.name << ": the device has no dump service";
        EXPECT_EQ(c.index, lastDumpIndex()) << c.name;
        EXPECT_FALSE(device.exists((folder + u"\\stale.txt").GetString())) << c.name << ": the folder is emptied";
        CString logCopy = folder + u"\\" + getFileName(getLogFilePath());
        EXPECT_TRUE(device.exists(logCopy.GetString())) << c.name;
    }
    std::string log = device.logText();
    EXPECT_NE(std::string::npos, log.find("APPCRASH: CaptureDumpFileOnDevice not found"));
}

TEST(CaptureCrashDump, KeepsTheTextFormatOfDumpsIni)
{
    CrashTestDevice device;
    IniSectionMap ini;
    ini.setInt(u"Settings", u"LastDumpIndex", 5);
    ASSERT_TRUE(saveIniFile(CString(kDumps) + u"\\dumps.ini", ini, TEXT_FILE_UTF16LE));
    CaptureCrashDump();
    // Starts with a value other than the expected one, so a load that left the format untouched
    // would fail the check.
    TextFileFormat format = TEXT_FILE_OTHER;
    ASSERT_TRUE(loadIniFile(CString(kDumps) + u"\\dumps.ini", ini, &format));
    EXPECT_EQ(TEXT_FILE_UTF16LE, format);
    EXPECT_EQ(6, ini.getInt(u"Settings", u"LastDumpIndex", -1));
}

namespace {

// A plain function pointer cannot capture the test's device, so the fake finds it here. The
// pointer does not own the device and is set only while that test runs.
TestDevice* g_dumpDevice = nullptr;

// Accepts only zero ids and no extra files; other arguments give FALSE and so fail the test. The
// file in "sub" makes the test cover nested folders too.
BOOL fakeCaptureDump(DWORD processId, DWORD threadId, LPCWSTR extraFiles)
{
    if (processId != 0 || threadId != 0 || extraFiles != nullptr)
        return FALSE;
    g_dumpDevice->write(u"\\DumpFiles\\crash.kdmp", "dump");
    g_dumpDevice->write(u"\\DumpFiles\\sub\\extra.txt", "more");
    return TRUE;
}

}  // namespace

TEST(CaptureCrashDump, CopiesWhatTheDeviceDumpServiceWrote)
{
    CrashTestDevice device;
    g_dumpDevice = &device;
    device.profile("[Modules]\nCoredllExports=CaptureDumpFileOnDevice\n");
    platform::registerCoredllExport("CaptureDumpFileOnDevice", reinterpret_cast<FARPROC>(&fakeCaptureDump));
    // The collection has to look where the fake writes, so this value must name the same folder as
    // the paths in fakeCaptureDump.
    setRegistryString(u"System\\ErrorReporting\\DumpSettings", u"DumpDirectory", REG_SZ, u"\\DumpFiles");
    device.makeFolder(u"\\DumpFiles");

    EXPECT_TRUE(CaptureCrashDump());
    EXPECT_EQ("dump", device.read(u"\\logs\\SupportInfo\\Dumps\\0\\crash.kdmp"));
    EXPECT_EQ("more", device.read(u"\\logs\\SupportInfo\\Dumps\\0\\sub\\extra.txt"));
    // The folder itself must remain, because is_empty throws for a path that does not exist.
    EXPECT_TRUE(std::filesystem::is_empty(device.host(u"\\DumpFiles"))) << "the device's dump folder is emptied";
    g_dumpDevice = nullptr;
}

TEST(RegReadString, ReadsOnlyStringValues)
{
    TestDevice device;
    setRegistryString(u"Software\\Test", u"Plain", REG_SZ, u"text \u00e9");
    setRegistryString(u"Software\\Test", u"Expand", REG_EXPAND_SZ, u"%TEMP%\\x");
    setRegistryString(u"Software\\Test", u"Empty", REG_SZ, u"");
    setRegistryString(u"Software\\Test", u"Binary", REG_BINARY, u"ab");
    // The lower-case row shows that key and value names match without regard to case. An empty
    // string counts as found, unlike a value that is missing or binary, or an empty or null key.
    struct Case {
        const char16_t* subKey;
        const char16_t* name;
        bool found;
        const char16_t* value;
    } cases[] = {
            {u"Software\\Test", u"Plain", true, u"text \u00e9"},
            {u"software\\test", u"plain", true, u"text \u00e9"},
            {u"Software\\Test", u"Expand", true, u"%TEMP%\\x"},
            {u"Software\\Test", u"Empty", true, u""},
            {u"Software\\Test", u"Binary", false, u""},
            {u"Software\\Test", u"Missing", false, u""},
            {u"Software\\Missing", u"Plain", false, u""},
            {u"", u"Plain", false, u""},
            {nullptr, u"Plain", false, u""},
    };
    for (const auto& c : cases) {
        // The old content proves that a failed read empties the output instead of leaving it
        // alone.
        CString value = u"before";
        EXPECT_EQ(c.found, regReadString(HKEY_LOCAL_MACHINE, c.subKey, c.name, value)) << toUtf8(CString(c.name));
        EXPECT_EQ(CString(c.value), value) << toUtf8(CString(c.name));
    }
}
