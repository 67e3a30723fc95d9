// Power requests of the device. The emulated device never restarts or sleeps: a request is
// recorded, one line each, in "<root>/.device/power.log" ("state=0x00800000 name= flags=0x0")
// and answered as accepted.
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

constexpr DWORD POWER_STATE_ON = 0x00010000u;
constexpr DWORD POWER_STATE_OFF = 0x00020000u;
constexpr DWORD POWER_STATE_CRITICAL = 0x00040000u;
constexpr DWORD POWER_STATE_BOOT = 0x00080000u;
constexpr DWORD POWER_STATE_IDLE = 0x00100000u;
constexpr DWORD POWER_STATE_SUSPEND = 0x00200000u;
constexpr DWORD POWER_STATE_RESET = 0x00800000u;

// Asks the device for a system power state. ERROR_SUCCESS when the request was recorded;
// ERROR_INVALID_PARAMETER when neither a state nor a name is given; ERROR_WRITE_FAULT when the
// record could not be written (also when the log is a link, a pipe or anything but a regular file:
// the call never waits on it).
DWORD SetSystemPowerState(LPCWSTR stateName, DWORD state, DWORD options);
