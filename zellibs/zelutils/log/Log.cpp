// Placeholder writers until the Logger lands: format and write to standard error.
#include "zellibs/zelutils/log/Log.h"

#include <cstdio>
#include <vector>

#include "platform/base/Format.h"

void formatStringVA(std::string& out, const char* format, va_list args)
{
    out = platform::formatV(format, args);
}

void formatStringA(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatStringVA(out, format, args);
    va_end(args);
}

void LogPrintf(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string text = platform::formatV(format, args);
    va_end(args);
    std::string narrow;
    for (char16_t c : text)
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    std::fprintf(stderr, "%s\n", narrow.c_str());
}

void LogPrintfA(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text;
    formatStringVA(text, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", text.c_str());
}

void LogFlush() {}

CString getLogFilePath() { return CString(); }

void reportDbgChk(const char* file, int line, const char* message)
{
    LogPrintfA("DBGCHK %s %s:%d", message ? message : "", file, line);
    LogFlush();
}
