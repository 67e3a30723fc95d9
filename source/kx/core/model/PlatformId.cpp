/*
 * Translates between platform ids, bit masks in which id n is bit n, names, and device codes. Ids
 * become bits in platformMaskFromId alone, and the other mask functions build on it. The name
 * table is indexed by id, so ids, bits and table order have to stay in step. The only shared state
 * is a process-wide flag that changes how one device code is mapped, so it has to be set before
 * such codes are translated.
 */
#include "source/kx/core/model/PlatformId.h"

#include <array>
#include <atomic>
#include <bit>

namespace {

// The position is the id: "Win32" at index 4 belongs to id 4 and mask 0x10.
constexpr std::array<const char16_t*, PLATFORM_COUNT> kPlatformNames = {
        u"Wm6", u"Ha1Jw1", u"Vr500k", u"K7WinCE", u"Win32", u"Win64", u"QLWB", u"Mx71", u"QLWC",
};

std::atomic<bool> g_treatMx71AsVr500k {false};

}  // namespace

PlatformMask platformMaskFromId(PlatformId id)
{
    if (id >= 0 && id < PLATFORM_COUNT)
        return static_cast<PlatformMask>(1u << id);
    // An id outside the table has no bit, so apart from PLATFORM_ALL it gives the empty mask.
    return id == PLATFORM_ALL ? PLATFORM_MASK_ALL : 0;
}

bool platformIdFromMask(PlatformMask mask, bool exact, PlatformId& id)
{
    id = PLATFORM_UNKNOWN;
    if (exact && mask == PLATFORM_MASK_ALL)
        return false;
    for (PlatformId candidate = 0; candidate < PLATFORM_COUNT; ++candidate) {
        const PlatformMask bit = platformMaskFromId(candidate);
        // Exact accepts a mask with a single platform bit only; otherwise the lowest bit set
        // decides. Mask 0x30 (bits 4 and 5) gives id 4 when not exact, and no id when exact.
        if (exact ? mask == bit : (mask & bit) != 0) {
            id = candidate;
            return true;
        }
    }
    return false;
}

bool platformMaskMatches(PlatformMask mask, PlatformId id)
{
    // PLATFORM_ALL matches even an empty mask, and the full mask matches even an id that has no
    // bit.
    return id == PLATFORM_ALL || mask == PLATFORM_MASK_ALL || (mask & platformMaskFromId(id)) != 0;
}

bool isWindowsPlatformId(PlatformId id)
{
    return id == PLATFORM_WIN32 || id == PLATFORM_WIN64;
}

bool isMultiPlatformMask(PlatformMask mask, bool strict)
{
    const PlatformMask windows = platformMaskFromId(PLATFORM_WIN32) | platformMaskFromId(PLATFORM_WIN64);
    // Unless strict, Win32 and Win64 together count as one platform. A mask of just these two is
    // multi-platform only when strict, while Win32 with Mx71 is so in both cases.
    if (!strict && (mask & ~windows) == 0)
        return false;
    return std::popcount(static_cast<std::uint32_t>(mask)) >= 2;
}

PlatformId platformIdFromName(const CString& name)
{
    for (PlatformId id = 0; id < PLATFORM_COUNT; ++id) {
        if (name.CompareNoCase(kPlatformNames[static_cast<size_t>(id)]) == 0)
            return id;
    }
    if (name.CompareNoCase(u"Windows") == 0)
        return PLATFORM_WINDOWS;
    if (name.CompareNoCase(u"Controllers") == 0)
        return PLATFORM_CONTROLLERS;
    if (name.CompareNoCase(u"All") == 0)
        return PLATFORM_ALL;
    return PLATFORM_UNKNOWN;
}

CString platformName(PlatformId id, bool platformsOnly)
{
    if (id >= 0 && id < PLATFORM_COUNT)
        return CString(kPlatformNames[static_cast<size_t>(id)]);
    // With platformsOnly, the collective names and "Unknown" give an empty text, so only real
    // platforms are named.
    if (platformsOnly)
        return CString();
    switch (id) {
    case PLATFORM_ALL:
        return CString(u"All");
    case PLATFORM_WINDOWS:
        return CString(u"Windows");
    case PLATFORM_CONTROLLERS:
        return CString(u"Controllers");
    case PLATFORM_UNKNOWN:
        return CString(u"Unknown");
    default:
        return CString();
    }
}

PlatformMask platformMaskFromNames(const CString& names)
{
    if (names.CompareNoCase(u"All") == 0)
        return PLATFORM_MASK_ALL;
    PlatformMask mask = 0;
    int start = 0;
    // The comparison includes the end, so a text without commas and the piece after the last comma
    // are both handled. "Win32,Win64" gives 0x10 | 0x20 = 0x30. Empty pieces are skipped, and
    // spaces around a name are not removed.
    while (start <= names.GetLength()) {
        int comma = names.Find(u',', start);
        if (comma < 0)
            comma = names.GetLength();
        const CString piece = names.Mid(start, comma - start);
        if (!piece.IsEmpty())
            mask |= platformMaskFromId(platformIdFromName(piece));
        start = comma + 1;
    }
    return mask;
}

CString platformMaskToNames(PlatformMask mask)
{
    if (mask == PLATFORM_MASK_ALL)
        return CString(u"All");
    CString names;
    // Names come out in id order, whatever order they were once given in. Bits beyond the table
    // are dropped.
    for (PlatformId id = 0; id < PLATFORM_COUNT; ++id) {
        if ((mask & platformMaskFromId(id)) == 0)
            continue;
        if (!names.IsEmpty())
            names += u',';
        names += kPlatformNames[static_cast<size_t>(id)];
    }
    return names;
}

PlatformId deviceCodeToPlatformId(DeviceCode code)
{
    switch (code) {
    case DeviceCode::Dv71:
        return PLATFORM_K7WINCE;
    case DeviceCode::TsOnboard:
        return PLATFORM_HA1JW1;
    case DeviceCode::TsVr500k:
    case DeviceCode::TsTsheron:
        return PLATFORM_VR500K;
    case DeviceCode::NdrsQlwb:
        return PLATFORM_QLWB;
    case DeviceCode::Mx71:
        // The answer for this code can change during a run, once setTreatMx71AsVr500k(true) has
        // been called.
        return g_treatMx71AsVr500k.load() ? PLATFORM_VR500K : PLATFORM_MX71;
    case DeviceCode::Win32:
    case DeviceCode::Emulated:
        return PLATFORM_WIN32;
    case DeviceCode::Win64:
    case DeviceCode::Dv81:
        return PLATFORM_WIN64;
    case DeviceCode::NdrsQlwc:
        return PLATFORM_QLWC;
    default:
        break;
    }
    const auto value = static_cast<std::int32_t>(code);
    // Codes without a case of their own are judged by their numeric place: from Dv11 to Q40 they
    // count as Wm6. A new code placed between these two therefore becomes Wm6 unless it gets its
    // own case above.
    if (value < static_cast<std::int32_t>(DeviceCode::Dv11) || value > static_cast<std::int32_t>(DeviceCode::Q40))
        return PLATFORM_UNKNOWN;
    return PLATFORM_WM6;
}

bool isDesktopDeviceCode(DeviceCode code)
{
    // Emulated is not included, although deviceCodeToPlatformId maps it to Win32.
    return code == DeviceCode::Win32 || code == DeviceCode::Win64 || code == DeviceCode::Dv81;
}

bool setTreatMx71AsVr500k(bool value)
{
    // The flag can only be switched on here: false leaves an earlier true in force. The return
    // value repeats the argument, so use isTreatMx71AsVr500kSet for the actual state.
    if (value)
        g_treatMx71AsVr500k.store(true);
    return value;
}

bool isTreatMx71AsVr500kSet()
{
    return g_treatMx71AsVr500k.load();
}

void resetTreatMx71AsVr500kForTests()
{
    g_treatMx71AsVr500k.store(false);
}
