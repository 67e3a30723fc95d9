/*
 * Checks how a command line is split into arguments, and how a child process is started, waited
 * for, terminated and asked for its exit code. The process tests run against a temporary device
 * root, into which a helper program or unsuitable files are put first. The handles in
 * PROCESS_INFORMATION carry the rest of the sequence, from the first wait to the calls that must
 * fail once they are closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TempDeviceRoot.h"
#include "platform/os/internal/HandleTable.h"
#include "platform/os/process/ProcessApi.h"

TEST(ProcessCommandLine, SplitsAsTheDevicesRuntimeDoes)
{
    // Before a quote, each pair of backslashes gives one and an odd one left over makes the quote
    // literal. Inside quotes, a doubled quote gives one: in the row ending in three quotes after
    // hi, the first two give a literal quote and the third closes the argument.
    struct Case {
        const char16_t* line;
        std::vector<std::u16string> args;
    } cases[] = {
            {u"", {}},
            {u"  a \t b  ", {u"a", u"b"}},
            {u"\"two words\" x", {u"two words", u"x"}},
            {u"a\\\\b c\\d", {u"a\\\\b", u"c\\d"}},    // backslashes before no quote stay
            {u"a\\\"b", {u"a\"b"}},                    // 1 backslash + quote: literal quote
            {u"a\\\\\"b c\"", {u"a\\b c"}},            // 2 backslashes + quote: one backslash, quote acts
            {u"\"\" x", {u"", u"x"}},                  // an empty quoted argument
            {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},  // doubled quotes inside quotes
            {u"/noui \"\\Storage Card\\a b.cab\"", {u"/noui", u"\\Storage Card\\a b.cab"}},
            {u"\"unterminated arg", {u"unterminated arg"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::splitCommandLine(c.line), c.args);
}

TEST(ProcessApi, WaitTerminateAndExitCodes)
{
    TempDeviceRoot device;
    device.installHelper("kxcore_child", "bin/child");
    PROCESS_INFORMATION info {};
    // An array and not a literal, because CreateProcessW takes the command line as writable text.
    WCHAR sleepLine[] = u"sleep";
    ASSERT_TRUE(
            CreateProcessW(u"\\bin\\child", sleepLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(info.hProcess, 0x1234));
    // The thread handle is signalled by the end of the process as well. Waiting here also makes
    // sure the exit code read next is the final one.
    EXPECT_EQ(WaitForSingleObject(info.hThread, INFINITE), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0x1234u);
    EXPECT_FALSE(TerminateProcess(info.hProcess, 1));  // already ended
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(GetExitCodeProcess(info.hThread, &code));  // a thread is not a process
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(ProcessApi, StartFailuresCarryTheDevicesCodes)
{
    // Each file is there for one kind of refusal: a script is not run although the host could, and
    // a folder is denied in spite of its .exe name.
    TempDeviceRoot device;
    device.write("docs/note.exe", "#!/bin/sh\necho not ours\n");
    device.mkdir("folder.exe");
    struct Case {
        const char16_t* program;
        DWORD error;
    } cases[] = {
            {u"\\docs\\missing.exe", ERROR_FILE_NOT_FOUND}, {u"\\nowhere\\missing.exe", ERROR_PATH_NOT_FOUND},
            {u"\\docs\\note.exe", ERROR_BAD_EXE_FORMAT},    {u"\\folder.exe", ERROR_ACCESS_DENIED},
            {u"\\..\\escape.exe", ERROR_ACCESS_DENIED},     {u"\\docs\\bad|name.exe", ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        PROCESS_INFORMATION info {};
        SetLastError(0);
        EXPECT_FALSE(CreateProcessW(c.program, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
        EXPECT_EQ(GetLastError(), c.error);
        // A failed start must leave the caller no handle to close.
        EXPECT_EQ(info.hProcess, nullptr);
    }
    PROCESS_INFORMATION info {};
    EXPECT_FALSE(CreateProcessW(nullptr, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}
