// Time-zone arithmetic at its limits: the largest file times and profile biases far beyond any
// zone. Run in the asan preset, where an overflow of a signed number ends the test program.
#include <gtest/gtest.h>

#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/system/SystemApi.h"

namespace {

// The highest tick count taken as a valid time; one more sets the top bit, which the cases below
// expect to be refused.
constexpr ULONGLONG kLargest = 0x7FFFFFFFFFFFFFFFULL;
constexpr ULONGLONG kDay = 24ULL * 60 * 60 * 10000000;
// The limits of a signed 64-bit number, as text because they go into the profile. Adding two of
// the same sign without a clamp would overflow.
constexpr const char* kMax = "9223372036854775807";
constexpr const char* kMin = "-9223372036854775808";

FILETIME fileTime(ULONGLONG value)
{
    return FILETIME {static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

ULONGLONG value(const FILETIME& t)
{
    return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

TEST(TimeZoneLimits, LocalTimesSaturateAndInvalidTimesFail)
{
    // Local time is UTC minus the active bias, which is held to a day in total: two biases of 1440
    // minutes each still move 10 days only to 9. Results stop at 0 and at kLargest instead of
    // wrapping. A bias of all one bits reads as -1, so local time is one minute ahead, kDay /
    // 1440.
    struct Case {
        const char* name;
        std::string zone;  // the [TimeZone] keys
        ULONGLONG utc;
        bool ok;
        ULONGLONG local;
    } cases[] = {
            {"one hour east", "Bias=-60\n", 1000 * kDay, true, 1000 * kDay + kDay / 24},
            {"largest time, east", "Bias=-60\n", kLargest, true, kLargest},
            {"largest time, west", "Bias=60\n", kLargest, true, kLargest - kDay / 24},
            {"first time, west", "Bias=60\n", 0, true, 0},
            {"top bit set", "Bias=0\n", 0x8000000000000000ULL, false, 0},
            {"all bits set", "Bias=-60\n", 0xFFFFFFFFFFFFFFFFULL, false, 0},
            {"largest biases, daylight", std::string("Bias=") + kMax + "\nDaylightBias=" + kMax + "\nState=2\n",
             10 * kDay, true, 9 * kDay},
            {"smallest biases, standard", std::string("Bias=") + kMin + "\nStandardBias=" + kMin + "\nState=1\n",
             kLargest - kDay / 2, true, kLargest},
            {"biases of opposite extremes", std::string("Bias=") + kMin + "\nDaylightBias=" + kMax + "\nState=2\n",
             10 * kDay, true, 10 * kDay},
            {"all bits as a bias", "Bias=0xFFFFFFFFFFFFFFFF\n", 10 * kDay, true, 10 * kDay + kDay / 1440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot device;
        device.profile("[TimeZone]\n" + c.zone);
        const FILETIME utc = fileTime(c.utc);
        // Starts nonzero, so the 0 expected for the first time in the west has to be written by
        // the call.
        FILETIME local = fileTime(12345);
        SetLastError(0);
        EXPECT_EQ(FileTimeToLocalFileTime(&utc, &local), c.ok ? TRUE : FALSE);
        if (c.ok) {
            EXPECT_EQ(value(local), c.local);
        } else {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        }
        // The current time goes through the same biases; moved by a day at most, it must still
        // give a plausible year.
        SYSTEMTIME now {};
        GetLocalTime(&now);
        EXPECT_GE(now.wYear, 2024);
    }
}

TEST(TimeZoneLimits, ZoneBiasesAreHeldWithinADay)
{
    // Each bias is clamped on its own to -1440..1440. The clamp has to come before narrowing to 32
    // bits: 4294967296 is 2^32, which would be cut to 0 instead of held at 1440.
    struct Case {
        std::string zone;
        LONG bias, standardBias, daylightBias;
    } cases[] = {
            {std::string("Bias=") + kMax + "\nStandardBias=" + kMin + "\nDaylightBias=4294967296\n", 1440, -1440, 1440},
            {"Bias=-1441\nStandardBias=1441\nDaylightBias=-60\n", -1440, 1440, -60},
            {"Bias=-840\nStandardBias=0\nDaylightBias=-60\n", -840, 0, -60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        TempDeviceRoot device;
        device.profile("[TimeZone]\n" + c.zone);
        TIME_ZONE_INFORMATION tz {};
        GetTimeZoneInformation(&tz);
        EXPECT_EQ(tz.Bias, c.bias);
        EXPECT_EQ(tz.StandardBias, c.standardBias);
        EXPECT_EQ(tz.DaylightBias, c.daylightBias);
    }
}

}  // namespace
