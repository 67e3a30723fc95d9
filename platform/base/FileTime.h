// Device file times: 100 ns units since 1601-01-01 00:00 UTC, as one 64-bit value or as the two
// halves of a FILETIME.
#pragma once

#include "platform/base/WinTypes.h"

namespace platform {

constexpr LONGLONG kFileTimeUnitsPerSecond = 10'000'000;
constexpr LONGLONG kFileTimeUnitsPerMillisecond = 10'000;
constexpr LONGLONG kNanosecondsPerFileTimeUnit = 100;
// 1970-01-01 00:00 UTC, the start of host (Unix) time, as a file time.
constexpr LONGLONG kUnixEpochAsFileTime = 116'444'736'000'000'000;
constexpr LONGLONG kSecondsFrom1601To1970 = kUnixEpochAsFileTime / kFileTimeUnitsPerSecond;
constexpr LONGLONG kDaysFrom1601To1970 = kSecondsFrom1601To1970 / 86'400;

// The 64-bit value of a FILETIME, and back.
constexpr ULONGLONG fileTimeValue(const FILETIME& time)
{
    return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}
constexpr FILETIME makeFileTime(ULONGLONG value)
{
    return FILETIME {static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

}  // namespace platform
