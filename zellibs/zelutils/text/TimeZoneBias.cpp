/*
 * Takes one reading of the device's time-zone information and derives the bias in force from it; a
 * failed reading counts as all zeros.
 */
#include "zellibs/zelutils/text/TimeZoneBias.h"

#include "platform/os/system/SystemApi.h"

LONG getTimeZoneBias(DWORD* zoneState, LONG* bias, LONG* standardBias, LONG* daylightBias)
{
    TIME_ZONE_INFORMATION info {};
    DWORD state = GetTimeZoneInformation(&info);
    if (state == TIME_ZONE_ID_INVALID)
        info = TIME_ZONE_INFORMATION {};
    if (zoneState)
        *zoneState = state;
    if (bias)
        *bias = info.Bias;
    if (standardBias)
        *standardBias = info.StandardBias;
    if (daylightBias)
        *daylightBias = info.DaylightBias;
    switch (state) {
    case TIME_ZONE_ID_UNKNOWN:
        return info.Bias;
    case TIME_ZONE_ID_STANDARD:
        return info.Bias + info.StandardBias;
    case TIME_ZONE_ID_DAYLIGHT:
        // With Bias -60 and DaylightBias -60 the result is -120: UTC is local time minus two
        // hours.
        return info.Bias + info.DaylightBias;
    default:
        return 0;
    }
}
