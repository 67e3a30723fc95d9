/*
 * Turns a power request into one line of text and appends it to power.log in the device's state
 * folder. The whole line is built before the single append, and a failed append becomes the call's
 * own error.
 */
#include "platform/os/process/PowerApi.h"

#include <cstdio>
#include <string>

#include "platform/base/CodePage.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/HostFile.h"

namespace {

std::string nameUtf8(LPCWSTR name)
{
    if (!name || !*name)
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminating zero because the length passed is -1: "ab" gives 3, and 1
    // means no text.
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), bytes, nullptr, nullptr);
    // Drops the zero the conversion wrote, which would otherwise land in the middle of the log
    // line.
    out.resize(static_cast<size_t>(bytes) - 1);
    // One request per line: a name never breaks the record.
    for (char& c : out) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return out;
}

}  // namespace

DWORD SetSystemPowerState(LPCWSTR stateName, DWORD state, DWORD options)
{
    // State 0 is accepted as long as a name is given.
    if (state == 0 && (!stateName || !*stateName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return ERROR_INVALID_PARAMETER;
    }
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "state=0x%08X", static_cast<unsigned>(state));
    std::string line = numbers;
    line += " name=" + nameUtf8(stateName);
    std::snprintf(numbers, sizeof numbers, " flags=0x%X\n", static_cast<unsigned>(options));
    line += numbers;
    std::string reason;
    if (!platform::appendToStateFile(platform::deviceStateFolder() / "power.log", line, reason)) {
        std::fprintf(stderr, "power request not recorded: %s\n", reason.c_str());
        SetLastError(ERROR_WRITE_FAULT);
        return ERROR_WRITE_FAULT;
    }
    return ERROR_SUCCESS;
}
