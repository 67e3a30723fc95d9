/*
 * Sends requests to ShellExecuteExW and compares the result, last error and hInstApp with a table,
 * then reads the shell log. Requests for raised rights fail as if the user had cancelled them, and
 * the log holds just the requests that succeeded.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/process/ShellApi.h"

namespace {

struct Outcome {
    BOOL result;
    DWORD error;
    UINT_PTR instApp;
};

Outcome execute(LPCWSTR verb, LPCWSTR file)
{
    SHELLEXECUTEINFOW info {};
    info.cbSize = sizeof(info);
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = u"reboot_as_admin WinCE";
    info.nShow = SW_SHOW;
    const BOOL result = ShellExecuteExW(&info);
    return {result, GetLastError(), reinterpret_cast<UINT_PTR>(info.hInstApp)};
}

}  // namespace

TEST(ShellApi, RaisedRightsAreDeclinedAndOnlyCarriedOutRequestsAreRecorded)
{
    TempDeviceRoot device;
    device.write("Program Files/App/setup.exe", "program");
    struct Case {
        LPCWSTR verb;
        LPCWSTR file;
        BOOL result;
        DWORD error;
        UINT_PTR instApp;
    };
    // The file is looked up before the verb is refused: runas on a missing program reports the
    // missing file, not the cancelled request. The verb is compared without case.
    const Case cases[] = {
            {u"runas", u"\\Program Files\\App\\setup.exe", FALSE, ERROR_CANCELLED, SE_ERR_ACCESSDENIED},
            {u"RunAs", u"\\Program Files\\App\\setup.exe", FALSE, ERROR_CANCELLED, SE_ERR_ACCESSDENIED},
            {u"runas", u"\\Program Files\\App\\missing.exe", FALSE, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
            {u"open", u"\\Program Files\\App\\setup.exe", TRUE, ERROR_SUCCESS, SHELL_EXECUTE_DONE},
            {nullptr, u"\\Program Files\\App\\setup.exe", TRUE, ERROR_SUCCESS, SHELL_EXECUTE_DONE},
    };
    for (const Case& c : cases) {
        const Outcome outcome = execute(c.verb, c.file);
        EXPECT_EQ(outcome.result, c.result);
        // execute() does not clear the last error, so a success right after a failing row must set
        // ERROR_SUCCESS itself.
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.instApp, c.instApp);
    }
    // Two of the five rows appear. A null verb leaves the first field empty, and the closing 5 is
    // SW_SHOW.
    EXPECT_EQ(device.read(".device/shell.log"), "open\t\\Program Files\\App\\setup.exe\treboot_as_admin WinCE\t\t5\n"
                                                "\t\\Program Files\\App\\setup.exe\treboot_as_admin WinCE\t\t5\n");
}
