// The device shell's "open this with its program" request. The emulated shell starts nothing: it
// checks that the file is there and records the request as one line in
// "<root>/.device/shell.log": verb, file, parameters, folder and show command, separated by tabs
// (a missing text is empty; line breaks become blanks). The device cannot start a program with
// raised rights: the verb "runas" (any case) fails as if the user had declined, and is not recorded.
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/os/system/DeviceInfoApi.h"

// hInstApp after a request: above 32 when it was carried out, else the shell's error value.
constexpr UINT_PTR SE_ERR_FNF = 2;
constexpr UINT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr UINT_PTR SHELL_EXECUTE_DONE = 42;

struct SHELLEXECUTEINFOW {
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCWSTR lpVerb;
    LPCWSTR lpFile;
    LPCWSTR lpParameters;
    LPCWSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp;
    HANDLE hProcess;  // never set: the emulated shell starts no process
};
using LPSHELLEXECUTEINFOW = SHELLEXECUTEINFOW*;

// TRUE when the file exists under the device root (the request is then recorded). Errors:
// ERROR_INVALID_PARAMETER (no record, a wrong cbSize or no file), ERROR_FILE_NOT_FOUND and
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED (a path that leaves the root), ERROR_INVALID_NAME,
// ERROR_CANCELLED (the verb "runas").
BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info);
