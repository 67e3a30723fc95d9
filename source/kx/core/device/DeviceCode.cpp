/*
 * Turns device codes and detection results into fixed texts, by a table lookup for the codes and a
 * switch for the results.
 */
#include "source/kx/core/device/DeviceCode.h"

#include <array>

CString deviceCodeName(DeviceCode code)
{
    // The position in the table is the numeric value of the code, so the order must follow the
    // enum: Mx71 is 20 and picks the entry at index 20. A new code needs its name at the matching
    // position.
    static constexpr std::array<const char16_t*, 27> names = {
            u"NONE",
            u"INVALID_DEVICE",
            u"VALID_DEVICE",
            u"DV_11",
            u"DV_61",
            u"DV_71",
            u"DV_31",
            u"DV_21",
            u"DV_41",
            u"NVQ4",
            u"VANTA",
            u"VANTA_RTK",
            u"DV_51",
            u"LQD_70",
            u"QUILLON_MX",
            u"TS_ONBOARD",
            u"TS_VR500K",
            u"TS_TSHERON",
            u"GENERIC_WIN_MOBILE6",
            u"NDRS_QLWB",
            u"MX71",
            u"WIN32",
            u"WIN64",
            u"DV81",
            u"NDRS_QLWC",
            u"EMULATED",
            u"Q40",
    };
    const auto index = static_cast<std::int32_t>(code);
    // An enum variable can hold a number cast from elsewhere, so both ends are tested before
    // indexing.
    if (index < 0 || index >= static_cast<std::int32_t>(names.size()))
        return CString();
    return CString(names[static_cast<size_t>(index)]);
}

CString detectionResultName(DetectionResult result)
{
    switch (result) {
    case DetectionResult::DeviceConnected:
        return CString(u"DEVICE_CONNECTED");
    case DetectionResult::DeviceNotFound:
        return CString(u"DEVICE_NOT_FOUND");
    case DetectionResult::AccessDenied:
        return CString(u"ACCESS_DENIED");
    }
    return CString();
}
