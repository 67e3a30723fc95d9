#include "source/kx/installer/ConsoleLines.h"

#include <cstdio>

#include "platform/base/CString.h"
#include "platform/base/Utf8.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

std::string localClockText()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    const int hour = now.wHour % 12 == 0 ? 12 : now.wHour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02u:%02u %s", hour, now.wMinute % 60u, now.wSecond % 60u,
                  now.wHour < 12 ? "AM" : "PM");
    return text;
}

void writeConsoleLine(const std::string& text)
{
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void reportRunFailure(const CString& text)
{
    LogFailureReason(u"%s", text.GetString());
}

void reportFailureReason()
{
    const CString reason = getFailureReason();
    if (reason.IsEmpty())
        return;
    std::fprintf(stderr, "%s\n", platform::utf16ToUtf8Lossy(reason.str()).c_str());
    std::fflush(stderr);
}

void reportExitCode(std::int32_t code)
{
    const auto bits = static_cast<std::uint32_t>(code);
    LogPrintf(u"Exit code %d (0x%08X)", code, bits);
    std::fprintf(stderr, "Exit code %d (0x%08X)\n", code, bits);
    std::fflush(stderr);
}
