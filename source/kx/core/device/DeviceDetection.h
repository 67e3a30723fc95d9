// Which device the installer runs on, found by probing marker libraries and folders, registry
// values of the device's own software, the OS version, the platform texts and the screen size.
#pragma once

#include "source/kx/core/device/DeviceCode.h"

// The device type code of the running system; DeviceCode::InvalidDevice when nothing matches.
// The results of the probes that cannot change while the device runs (marker libraries, the
// register read, the platform name keys) are found once per process and kept; the other steps
// are evaluated again on every call.
DeviceCode DetectDeviceType();

// The device kind of the user-interface toolkit: -1 when none is recognised, else 0 to 11 or 15.
// Found once per process; later calls give the same answer.
int ProbeDeviceKind();

// Forgets every kept probe result, so that a test can present another device.
void resetDeviceDetectionForTests();
