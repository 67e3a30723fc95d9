/*
 * Keeps one text for the whole process behind a lock. LogFailureReason formats once, logs the
 * result and hands it to keepFailureReason, which stores it only while nothing is kept.
 */
#include "zellibs/zelutils/log/FailureReason.h"

#include <cstdarg>
#include <mutex>
#include <string>

#include "platform/base/Format.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

std::mutex reasonLock;
std::u16string keptReason;

}  // namespace

void LogFailureReason(const WCHAR* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    std::u16string text = platform::formatV(format, args);
    va_end(args);
    LogPrintf(u"%s", text.c_str());
    keepFailureReason(CString(std::move(text)));
}

void keepFailureReason(const CString& text)
{
    std::lock_guard<std::mutex> lock(reasonLock);
    // An empty text does not take the place, so a later reason can still be kept.
    if (keptReason.empty())
        keptReason = text.str();
}

CString getFailureReason()
{
    std::lock_guard<std::mutex> lock(reasonLock);
    return CString(keptReason.c_str());
}

void clearFailureReason()
{
    std::lock_guard<std::mutex> lock(reasonLock);
    keptReason.clear();
}
