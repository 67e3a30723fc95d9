// Device type codes: which handheld controller or total station the installer runs on. Scripts
// see the codes by the names of deviceCodeName.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

enum class DeviceCode : std::int32_t {
    None = 0,
    InvalidDevice = 1,  // no device recognised
    ValidDevice = 2,
    Dv11 = 3,
    Dv61 = 4,
    Dv71 = 5,
    Dv31 = 6,
    Dv21 = 7,
    Dv41 = 8,
    Nvq4 = 9,
    Vanta = 10,
    VantaRtk = 11,
    Dv51 = 12,
    Lqd70 = 13,
    QuillonMx = 14,
    TsOnboard = 15,
    TsVr500k = 16,
    TsTsheron = 17,
    GenericWinMobile6 = 18,
    NdrsQlwb = 19,
    Mx71 = 20,
    Win32 = 21,
    Win64 = 22,
    Dv81 = 23,
    NdrsQlwc = 24,
    Emulated = 25,
    Q40 = 26,
};

// The result of a detection, reported beside the code.
enum class DetectionResult : std::int32_t {
    DeviceConnected = 0,  // the code is valid
    DeviceNotFound = 1,
    AccessDenied = 2,
};

// "NONE", "INVALID_DEVICE", ... "Q40"; empty text for a value outside the table.
CString deviceCodeName(DeviceCode code);
// "DEVICE_CONNECTED", "DEVICE_NOT_FOUND", "ACCESS_DENIED"; empty text otherwise.
CString detectionResultName(DetectionResult result);
