/*
 * Checks how LocalHal starts programs on the emulated device: which path it resolves, what the
 * child is given, and what the caller gets back. Each test fills the root of a DeviceFixture and
 * then passes device paths to executeProcess or createProcess. The helper kxcore_child closes the
 * loop, since its exit code and its report file show what really reached it.
 */
#include <gtest/gtest.h>

#include "kxcore/DeviceFixture.h"

TEST(LocalHalProcess, ExecuteProcessReturnsTheProgramsExitCode)
{
    DeviceFixture device;
    device.installHelper("kxcore_child", "Program Files/Tools/child.exe");
    LocalHal hal;
    // The status of a Linux process carries the low 8 bits of the code.
    struct Case {
        const char16_t* arguments;
        DWORD code;
    } cases[] = {
            {u"0", 0}, {u"1", 1}, {u"42", 42}, {u"255", 255}, {u"256", 0}, {u"300", 44},
    };
    // For 300, which is 0x12C, the low byte 0x2C gives 44; 256 leaves 0.
    for (const auto& c : cases) {
        DWORD code = 0xDEADBEEF;
        // The path differs in case from the installed one, so the lookup has to ignore case.
        ASSERT_TRUE(hal.executeProcess(u"\\program files\\tools\\CHILD.EXE", c.arguments, 0, code));
        EXPECT_EQ(code, c.code);
    }
    DWORD code = 0xDEADBEEF;
    // With an empty program the quoted first piece of the command line names it, and 7 is its
    // argument.
    ASSERT_TRUE(hal.executeProcess(u"", u"\"\\Program Files\\Tools\\child.exe\" 7", 0, code));
    EXPECT_EQ(code, 7u);
}

TEST(LocalHalProcess, ProgramsThatCannotStartLeaveTheExitCodeAlone)
{
    DeviceFixture device;
    device.write("Docs/readme.exe", "MZ not a program of this system");
    device.mkdir("Folder.exe");
    LocalHal hal;
    struct Case {
        const char16_t* program;
        DWORD error;
    } cases[] = {
            {u"\\Docs\\missing.exe", ERROR_FILE_NOT_FOUND}, {u"\\NoFolder\\missing.exe", ERROR_PATH_NOT_FOUND},
            {u"\\Docs\\readme.exe", ERROR_BAD_EXE_FORMAT},  {u"\\Folder.exe", ERROR_ACCESS_DENIED},
            {u"\\..\\outside.exe", ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        DWORD code = 0xDEADBEEF;
        EXPECT_FALSE(hal.executeProcess(c.program, u"1", 0, code));
        EXPECT_EQ(hal.getLastError(), c.error);
        EXPECT_EQ(code, 0xDEADBEEFu);
    }
}

TEST(LocalHalProcess, TheChildSeesTheDeviceRootAndItsArguments)
{
    DeviceFixture device;
    device.installHelper("kxcore_child", "Windows/child.exe");
    const std::filesystem::path report = device.root().parent_path() / (device.root().filename().string() + ".report");
    LocalHal hal;
    const std::string reportPath = report.string();
    const CString commandLine = CString(u"5 \"") + CString(std::u16string(reportPath.begin(), reportPath.end())) +
                                u"\" plain \"two words\" a\\\"b \"\" c:\\dir\\";
    PROCESS_INFORMATION info {};
    ASSERT_TRUE(hal.createProcess(u"\\Windows\\child.exe", commandLine, 0x20000, info));
    EXPECT_NE(info.hProcess, nullptr);
    EXPECT_NE(info.hThread, nullptr);
    EXPECT_NE(info.dwProcessId, 0u);
    // The exit code is read only after this wait, because a process still running has none yet.
    EXPECT_EQ(WaitForSingleObject(info.hThread, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 5u);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // Quotes group words, \" gives a plain quote, "" gives an empty line, and a backslash before
    // no quote stays as it is.
    EXPECT_EQ(DeviceFixture::readHost(report), device.root().string() + "\nplain\ntwo words\na\"b\n\nc:\\dir\\\n");
    std::filesystem::remove(report);
}
