// The time-zone bias that applies now, from the device's time-zone information.
#pragma once

#include "platform/base/WinTypes.h"

// The bias in minutes (UTC = local + bias) that applies now: the base bias without zone
// information, plus the standard or daylight bias when that time is in force, 0 when the device
// reports an error. The zone state (0 unknown, 1 standard, 2 daylight, 0xFFFFFFFF error) and the
// three parts are returned through the pointers that are not null.
LONG getTimeZoneBias(DWORD* zoneState, LONG* bias, LONG* standardBias, LONG* daylightBias);
