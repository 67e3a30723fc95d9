// The log's printf-style writers over the process-wide Logger.
#include "zellibs/zelutils/log/Log.h"

#include <initializer_list>

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/WinError.h"
#include "zellibs/zelutils/log/Logger.h"

namespace {

// Sizes of the narrow formatter's attempts after the first, scratch one.
constexpr size_t kScratchSize = 2048;
constexpr size_t kLargestAttempt = 131072;

// Writing a line must not disturb the reason of a failure the caller is about to report: making
// the logger, the sequence file and the file writes all touch the thread's last error.
class LastErrorKeeper {
public:
    LastErrorKeeper() : error_(GetLastError()) { }
    ~LastErrorKeeper() { SetLastError(error_); }
    LastErrorKeeper(const LastErrorKeeper&) = delete;
    LastErrorKeeper& operator=(const LastErrorKeeper&) = delete;

private:
    DWORD error_;
};

}  // namespace

void formatStringVA(std::string& out, const char* format, va_list args)
{
    out.clear();
    if (!format)
        return;
    char scratch[kScratchSize];
    va_list attempt;
    va_copy(attempt, args);
    int length = vsnprintfDevice(scratch, sizeof scratch, format, attempt);
    va_end(attempt);
    if (length >= 0) {
        out.assign(scratch, static_cast<size_t>(length));
        return;
    }
    for (size_t size : {size_t(8192), size_t(32768), kLargestAttempt}) {
        out.resize(size);
        va_copy(attempt, args);
        length = vsnprintfDevice(out.data(), size, format, attempt);
        va_end(attempt);
        if (length >= 0) {
            out.resize(static_cast<size_t>(length));
            return;
        }
    }
    // Even the largest attempt was too small: keep what it holds, without the NUL.
    out.resize(kLargestAttempt - 1);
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
    if (!format)
        return;
    LastErrorKeeper keeper;
    va_list args;
    va_start(args, format);
    std::u16string text = platform::formatV(format, args);
    va_end(args);
    if (std::shared_ptr<Logger> logger = Logger::instance())
        logger->log(LOG_CHANNELS_ALL, static_cast<int>(text.size()), text.c_str());
}

void LogPrintfA(const char* format, ...)
{
    if (!format)
        return;
    LastErrorKeeper keeper;
    va_list args;
    va_start(args, format);
    std::string narrow;
    formatStringVA(narrow, format, args);
    va_end(args);
    if (narrow.empty())
        return;
    const int bytes = static_cast<int>(narrow.size());
    const int units = MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, nullptr, 0);
    if (units <= 0)
        return;
    std::u16string text(static_cast<size_t>(units), u'\0');
    const int done = MultiByteToWideChar(CP_ACP, 0, narrow.data(), bytes, text.data(), units);
    if (done <= 0)
        return;
    if (std::shared_ptr<Logger> logger = Logger::instance())
        logger->log(LOG_CHANNELS_ALL, done, text.c_str());
}

void LogFlush()
{
    LastErrorKeeper keeper;
    if (std::shared_ptr<Logger> logger = Logger::instance())
        logger->flush();
}

CString getLogFilePath()
{
    LastErrorKeeper keeper;
    std::shared_ptr<Logger> logger = Logger::instance();
    return logger ? logger->filePath() : CString();
}

void reportDbgChk(const char* file, int line, const char* message)
{
    LogPrintfA("DBGCHK %s %s:%d", message ? message : "", file ? file : "", line);
    LogFlush();
}
