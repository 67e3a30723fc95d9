/*
 * Formats and writes a run's console lines and wraps the program's body in the crash guard. Each
 * exit code goes through formatExitLine, which works in the caller's fixed buffer so that the
 * crash path can use it too. The normal reports write through stdio and flush at once, while the
 * crash report hands its bytes to writeCrashText.
 */
#include "source/kx/installer/ConsoleLines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <string_view>

#include "platform/base/CString.h"
#include "platform/base/Utf8.h"
#include "platform/os/process/CrashSignals.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/thread/CrashGuard.h"
#include "zellibs/zelutils/thread/CrashHandler.h"

std::string localClockText()
{
    SYSTEMTIME now {};
    GetLocalTime(&now);
    // Hour 0 becomes 12 AM, 12 stays 12 PM and 13 becomes 01 PM. The remainders below keep minutes
    // and seconds to two digits, so the text needs 12 of the 16 bytes with its zero.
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

namespace {

// "Exit code %d (0x%08X)" in the buffer, ended by a zero, without allocating or touching the
// locale; its length.
size_t formatExitLine(std::uint32_t bits, std::array<char, 48>& line)
{
    // The longest line has 10 characters of prefix, 11 for -2147483648, 4 for the bracket and 0x,
    // 8 digits and the closing bracket: 34, or 35 with the zero, within the 48 bytes.
    static constexpr std::string_view kPrefix = "Exit code ";
    char* out = std::copy(kPrefix.begin(), kPrefix.end(), line.data());
    out = std::to_chars(out, line.data() + line.size(), static_cast<std::int32_t>(bits)).ptr;
    out = std::copy_n(" (0x", 4, out);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Takes four bits at a time from the top, so there are eight digits with leading zeros: 5
    // gives 00000005 and -1 gives FFFFFFFF.
    for (int shift = 28; shift >= 0; shift -= 4)
        *out++ = kDigits[(bits >> shift) & 0xF];
    *out++ = ')';
    *out = '\0';
    return static_cast<size_t>(out - line.data());
}

}  // namespace

void reportExitCode(std::int32_t code, bool recorded)
{
    std::array<char, 48> line {};
    formatExitLine(static_cast<std::uint32_t>(code), line);
    LogPrintfA(recorded ? "%s" : "%s: the run records no code, the process status is 0", line.data());
    std::fprintf(stderr, "%s\n", line.data());
    std::fflush(stderr);
}

void reportRunWithoutDevice(const std::string& reason, std::int32_t code)
{
    writeConsoleLine("An error occurred during installation process.\n");
    std::array<char, 48> line {};
    formatExitLine(static_cast<std::uint32_t>(code), line);
    std::fprintf(stderr, "%s\n%s\n", reason.c_str(), line.data());
    std::fflush(stderr);
}

void reportCrashExitCode(DWORD code)
{
    std::array<char, 48> line {};
    size_t length = formatExitLine(code, line);
    LogPrintfA("%s", line.data());
    LogFlush();
    // The newline overwrites the ending zero, so this must come after the log call, which needs
    // the zero. From here on only the length marks the end.
    line[length++] = '\n';
    platform::writeCrashText(line.data(), length);
}

int runGuardedMain(const std::function<int()>& body)
{
    installCrashHandling();
    setCrashExitReport(&reportCrashExitCode);
    int code = 0;
    // When an exception escapes, the assignment never happens and code is still 0, which would
    // read as success; the false result replaces it.
    if (!CrashGuard::runGuarded(__FILE__, __LINE__, 0, [&] { code = body(); }))
        code = static_cast<int>(CRASH_CODE_CPP_EXCEPTION);
    return code;
}
