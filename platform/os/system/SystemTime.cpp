// Ticks, clocks, FILETIME and SYSTEMTIME conversions and the device's time zone.
#include <time.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/base/FileTime.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/system/SystemApi.h"
#include "platform/os/system/VirtualClock.h"

namespace {

using platform::kDaysFrom1601To1970;
// One tick is 100 nanoseconds, the unit of a FILETIME.
constexpr ULONGLONG kTicksPerMillisecond = platform::kFileTimeUnitsPerMillisecond;
constexpr ULONGLONG kTicksPerMinute = 600000000ULL;
constexpr ULONGLONG kMillisecondsPerDay = 86400000ULL;
constexpr ULONGLONG kLargestFileTime = 0x7FFFFFFFFFFFFFFFULL;  // the device refuses times with the top bit

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
LONGLONG daysFromCivil(LONGLONG y, unsigned m, unsigned d)
{
    // January and February are counted with the year before, which puts the leap day at the very
    // end of the counted year.
    y -= m <= 2;
    // Subtracting 399 first turns the truncating division into a floor: year -1 gives era -1, not
    // 0, so yoe stays within 0 to 399.
    const LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months are renumbered from March = 0 to February = 11, and (153 * month + 2) / 5 is the
    // number of days before that month: 31 for April, 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1970-01-01 counted from 0000-03-01. That date has era 4 and doe
    // 135080, and 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + static_cast<LONGLONG>(doe) - 719468;
}

// The inverse of daysFromCivil, with the same 400-year eras of 146097 days and years that begin in
// March.
void civilFromDays(LONGLONG z, LONGLONG& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const LONGLONG era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take the leap days out before dividing by 365. On the last day of an era,
    // 146096 - 100 + 4 - 1 = 145999 still gives year 399; without the last term it would give 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = static_cast<LONGLONG>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    // Goes back from years that begin in March to calendar years.
    y += m <= 2;
}

bool isLeap(unsigned y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table unchecked.
unsigned daysInMonth(unsigned y, unsigned m)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads the host's wall clock even while the virtual clock is on, so dates do not follow
// VirtualClock.
ULONGLONG nowAsFileTime()
{
    struct timespec ts { };
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return platform::fileTimeFromUnixNanoseconds(static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
}

// Ticks below a whole millisecond are dropped. Up to kLargestFileTime the year is at most 30828,
// which fits a WORD.
SYSTEMTIME toSystemTime(ULONGLONG value)
{
    const ULONGLONG ms = value / kTicksPerMillisecond;
    const auto days = static_cast<LONGLONG>(ms / kMillisecondsPerDay);
    const ULONGLONG msOfDay = ms % kMillisecondsPerDay;
    LONGLONG year = 0;
    unsigned month = 0;
    unsigned day = 0;
    civilFromDays(days - kDaysFrom1601To1970, year, month, day);
    SYSTEMTIME st {};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    // Sunday is 0, so day 0 gives 1. For 1970-01-01, day 134774, the result is 134775 % 7 = 4, a
    // Thursday.
    st.wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = static_cast<WORD>(msOfDay / 3600000);
    st.wMinute = static_cast<WORD>(msOfDay / 60000 % 60);
    st.wSecond = static_cast<WORD>(msOfDay / 1000 % 60);
    st.wMilliseconds = static_cast<WORD>(msOfDay % 1000);
    return st;
}

// A bias of the profile's zone in minutes, held within a day so that sums of biases and their
// shift of a time stay far from overflowing.
LONG zoneBias(const char* key)
{
    constexpr long long kDay = 24 * 60;
    return static_cast<LONG>(std::clamp(platform::profileInt("TimeZone", key, 0), -kDay, kDay));
}

// The state of the profile's zone: what GetTimeZoneInformation answers.
DWORD zoneState()
{
    return static_cast<DWORD>(platform::profileInt("TimeZone", "State", TIME_ZONE_ID_UNKNOWN, 0, 0xFFFFFFFFLL));
}

// Minutes to add to local time to get UTC, as the profile's zone says for now.
LONG currentBias()
{
    // A state other than standard or daylight leaves the base bias alone. With Bias 300 and
    // DaylightBias -60, the daylight state gives 240, so 12:00 UTC is 08:00 local.
    const DWORD state = zoneState();
    LONG bias = zoneBias("Bias");
    if (state == TIME_ZONE_ID_STANDARD)
        bias += zoneBias("StandardBias");
    else if (state == TIME_ZONE_ID_DAYLIGHT)
        bias += zoneBias("DaylightBias");
    // Two biases of up to 1440 minutes can add up to 2880, so the sum is limited again; toLocal
    // relies on a shift of at most one day.
    return std::clamp<LONG>(bias, -24 * 60, 24 * 60);
}

// A valid time (at most kLargestFileTime) moved to local time; the result is held within 0 and
// kLargestFileTime.
ULONGLONG toLocal(ULONGLONG utc)
{
    const LONG bias = currentBias();
    // The size of the shift is kept unsigned and its direction chosen below, so that each limit
    // can be tested before the arithmetic could wrap.
    const ULONGLONG shift = static_cast<ULONGLONG>(bias < 0 ? -bias : bias) * kTicksPerMinute;
    if (bias > 0)
        return utc < shift ? 0 : utc - shift;
    return utc > kLargestFileTime - shift ? kLargestFileTime : utc + shift;
}

// Keeps at most 31 units, so the name always ends in a zero, and clears the rest of the array.
void copyName(const std::u16string& text, WCHAR (&out)[32])
{
    const size_t units = std::min<size_t>(text.size(), 31);
    std::copy_n(text.begin(), units, out);
    std::fill(out + units, out + 32, u'\0');
}

}  // namespace

namespace platform {

ULONGLONG fileTimeFromUnixNanoseconds(LONGLONG nanoseconds)
{
    const LONGLONG ticks = nanoseconds / 100;
    if (ticks < -static_cast<LONGLONG>(kUnixEpochAsFileTime))
        return 0;
    return static_cast<ULONGLONG>(ticks + static_cast<LONGLONG>(kUnixEpochAsFileTime));
}

LONGLONG unixNanosecondsFromFileTime(ULONGLONG fileTime)
{
    // The cap keeps the cast to a signed value from turning negative.
    const LONGLONG ticks =
            static_cast<LONGLONG>(std::min(fileTime, kLargestFileTime)) - static_cast<LONGLONG>(kUnixEpochAsFileTime);
    // Beyond what nanoseconds since 1970 can hold (year 2262) the time is held at that limit.
    constexpr LONGLONG kLimit = 0x7FFFFFFFFFFFFFFFLL / 100;
    // kLimit is rounded down by its division, so multiplying by 100 cannot overflow. The lower
    // limit matters too: times before about 1677, FILETIME 0 among them, are held there.
    return std::clamp(ticks, -kLimit, kLimit) * 100;
}

}  // namespace platform

// The low 32 bits wrap to 0 after about 49.7 days; an unsigned difference of two readings stays
// right across one wrap.
DWORD GetTickCount()
{
    return static_cast<DWORD>(GetTickCount64() & 0xFFFFFFFFu);
}

ULONGLONG GetTickCount64()
{
    if (platform::VirtualClock::isOn())
        return platform::VirtualClock::now();
    // The monotonic clock does not jump when the wall clock is set.
    struct timespec ts { };
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<ULONGLONG>(ts.tv_sec) * 1000ULL + static_cast<ULONGLONG>(ts.tv_nsec) / 1000000ULL;
}

void Sleep(DWORD milliseconds)
{
    // True means that the virtual clock has dealt with the wait, so no real sleep may follow.
    if (platform::VirtualClock::sleep(milliseconds))
        return;
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetSystemTime(SYSTEMTIME* time)
{
    if (time)
        *time = toSystemTime(nowAsFileTime());
}

void GetLocalTime(SYSTEMTIME* time)
{
    if (time)
        *time = toSystemTime(toLocal(nowAsFileTime()));
}

void GetSystemTimeAsFileTime(FILETIME* time)
{
    if (!time)
        return;
    // Both halves come from one reading; two readings could straddle a carry into the high half.
    const ULONGLONG now = nowAsFileTime();
    time->dwLowDateTime = static_cast<DWORD>(now & 0xFFFFFFFFu);
    time->dwHighDateTime = static_cast<DWORD>(now >> 32);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, SYSTEMTIME* systemTime)
{
    if (!fileTime || !systemTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG value = (static_cast<ULONGLONG>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
    if (value > kLargestFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *systemTime = toSystemTime(value);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, FILETIME* fileTime)
{
    if (!systemTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME& st = *systemTime;
    // The month is tested before daysInMonth uses it as an index. 30827 is the last year that ends
    // below kLargestFileTime, so the sums further down need no overflow check. wDayOfWeek is
    // ignored.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 ||
        st.wDay > daysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59 ||
        st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONGLONG days = daysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
    // The ULL factors widen the 16-bit fields before multiplying. 1970-01-01 00:00 has 134774 days
    // and gives 11644473600000 milliseconds.
    const ULONGLONG ms = static_cast<ULONGLONG>(days) * kMillisecondsPerDay + st.wHour * 3600000ULL +
                         st.wMinute * 60000ULL + st.wSecond * 1000ULL + st.wMilliseconds;
    const ULONGLONG value = ms * kTicksPerMillisecond;
    fileTime->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    fileTime->dwHighDateTime = static_cast<DWORD>(value >> 32);
    return TRUE;
}

// Applies the bias in force now, not the one that held at the converted date. The input is read
// completely before the output is written, so both pointers may name the same FILETIME.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local)
{
    if (!utc || !local) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG time = (static_cast<ULONGLONG>(utc->dwHighDateTime) << 32) | utc->dwLowDateTime;
    if (time > kLargestFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const ULONGLONG value = toLocal(time);
    local->dwLowDateTime = static_cast<DWORD>(value & 0xFFFFFFFFu);
    local->dwHighDateTime = static_cast<DWORD>(value >> 32);
    return TRUE;
}

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION information)
{
    if (!information) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *information = TIME_ZONE_INFORMATION {};
    information->Bias = zoneBias("Bias");
    information->StandardBias = zoneBias("StandardBias");
    information->DaylightBias = zoneBias("DaylightBias");
    copyName(platform::profileString("TimeZone", "StandardName", u"UTC"), information->StandardName);
    copyName(platform::profileString("TimeZone", "DaylightName", u""), information->DaylightName);
    return zoneState();
}
