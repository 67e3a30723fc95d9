/*
 * Checks a shell request and logs it. The order of the checks decides the answer: first the
 * record, then the file, then the verb, so "runas" on a missing file reports the missing file.
 * Every outcome sets hInstApp together with the last error, unless the record itself is null. A
 * log line that cannot be written is only reported on stderr, and the request still succeeds.
 */
#include "platform/os/process/ShellApi.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/base/CaseMapping.h"
#include "platform/base/Utf8.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/HostFile.h"

namespace {

std::string field(LPCWSTR text)
{
    std::string out = text ? platform::utf16ToUtf8Lossy(std::u16string_view(text)) : std::string();
    std::replace(out.begin(), out.end(), '\r', ' ');
    std::replace(out.begin(), out.end(), '\n', ' ');
    // Tabs separate the fields of a log line, so a tab inside a text would shift the ones after
    // it.
    std::replace(out.begin(), out.end(), '\t', ' ');
    return out;
}

bool isRunAs(LPCWSTR verb)
{
    return verb && equalNoCase(verb, u"runas");
}

void recordRequest(const SHELLEXECUTEINFOW& info)
{
    const std::string line = field(info.lpVerb) + '\t' + field(info.lpFile) + '\t' + field(info.lpParameters) + '\t' +
                             field(info.lpDirectory) + '\t' + std::to_string(info.nShow) + '\n';
    std::string reason;
    if (!platform::appendToStateFile(platform::deviceStateFolder() / "shell.log", line, reason))
        std::fprintf(stderr, "shell.log: %s\n", reason.c_str());
}

}  // namespace

BOOL ShellExecuteExW(LPSHELLEXECUTEINFOW info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW) || !info->lpFile || !*info->lpFile) {
        if (info)
            info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_FNF);
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->hProcess = nullptr;
    if (GetFileAttributesW(info->lpFile) == INVALID_FILE_ATTRIBUTES) {
        // Read at once, so that the code handed back is the one the file lookup left.
        const DWORD error = GetLastError();
        info->hInstApp = reinterpret_cast<HINSTANCE>(error == ERROR_ACCESS_DENIED ? SE_ERR_ACCESSDENIED : SE_ERR_FNF);
        SetLastError(error);
        return FALSE;
    }
    if (isRunAs(info->lpVerb)) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(SE_ERR_ACCESSDENIED);
        SetLastError(ERROR_CANCELLED);
        return FALSE;
    }
    recordRequest(*info);
    info->hInstApp = reinterpret_cast<HINSTANCE>(SHELL_EXECUTE_DONE);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}
