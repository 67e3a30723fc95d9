// Platforms the project's features, variables and registry values are meant for. A platform is a
// PlatformId; sets of platforms are 32-bit masks with bit n for platform n, -1 meaning every
// platform (also those not listed). The project files name platforms by text ("Wm6", "Win32", ...).
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source/kx/core/device/DeviceCode.h"

using PlatformId = std::int32_t;
using PlatformMask = std::int32_t;

// Platforms 0 to 8.
constexpr PlatformId PLATFORM_WM6 = 0;
constexpr PlatformId PLATFORM_HA1JW1 = 1;
constexpr PlatformId PLATFORM_VR500K = 2;
constexpr PlatformId PLATFORM_K7WINCE = 3;
constexpr PlatformId PLATFORM_WIN32 = 4;
constexpr PlatformId PLATFORM_WIN64 = 5;
constexpr PlatformId PLATFORM_QLWB = 6;
constexpr PlatformId PLATFORM_MX71 = 7;
constexpr PlatformId PLATFORM_QLWC = 8;
constexpr PlatformId PLATFORM_COUNT = 9;
// Groups: every platform, the Windows desktop platforms (4 and 5), the controller platforms.
constexpr PlatformId PLATFORM_ALL = 1000;
constexpr PlatformId PLATFORM_WINDOWS = 1100;
constexpr PlatformId PLATFORM_CONTROLLERS = 1200;
// No platform.
constexpr PlatformId PLATFORM_UNKNOWN = 1201;

constexpr PlatformMask PLATFORM_MASK_ALL = -1;

// 1 << id for the platforms 0 to 8, -1 for PLATFORM_ALL, 0 for anything else (groups included).
PlatformMask platformMaskFromId(PlatformId id);
// The first platform 0 to 8 whose mask equals `mask` (exact) or shares a bit with it. `id` is
// PLATFORM_UNKNOWN when there is none; an exact search for -1 finds none.
bool platformIdFromMask(PlatformMask mask, bool exact, PlatformId& id);
// True for PLATFORM_ALL, for mask -1 and when the mask has the platform's bit.
bool platformMaskMatches(PlatformMask mask, PlatformId id);
bool isWindowsPlatformId(PlatformId id);
// At least two bits set. Without `strict` Win32, Win64 and both together count as one platform.
bool isMultiPlatformMask(PlatformMask mask, bool strict);

// Names compare without regard to case; anything unknown is PLATFORM_UNKNOWN.
PlatformId platformIdFromName(const CString& name);
// The platform's name; group names only without `platformsOnly`; empty for anything else.
CString platformName(PlatformId id, bool platformsOnly);
// "All" is -1, empty is 0, otherwise the names cut at ','. The pieces are taken as they stand
// (not trimmed): " Win64" names nothing and adds no bit.
PlatformMask platformMaskFromNames(const CString& names);
// "All" for -1, otherwise the names of the bits 0 to 8 joined by ",".
CString platformMaskToNames(PlatformMask mask);

// The platform of a detected device; PLATFORM_UNKNOWN for codes outside 3 to 26.
PlatformId deviceCodeToPlatformId(DeviceCode code);
bool isDesktopDeviceCode(DeviceCode code);
// Process-wide switch by which Mx71 devices report the Vr500k platform: set by a project that
// asks for it and never cleared while the process runs (a false value leaves it as it is).
// Returns the value given.
bool setTreatMx71AsVr500k(bool value);
bool isTreatMx71AsVr500kSet();
// Clears the switch so that tests start from the state of a new process.
void resetTreatMx71AsVr500kForTests();
