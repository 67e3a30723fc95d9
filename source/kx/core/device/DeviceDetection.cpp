/*
 * Works out the device by testing marks in a fixed order, where the first match wins. Two separate
 * chains do this: detectLocked yields a DeviceCode and probeKindLocked a toolkit number, each with
 * its own order of tests and its own kept results. The first chain keeps single probe results and
 * evaluates its other steps afresh, while the second keeps only its final number. The public
 * functions hold stateMutex for the whole run, so the helpers below them take no lock themselves.
 */
#include "source/kx/core/device/DeviceDetection.h"

#include <functional>
#include <mutex>
#include <optional>

#include "source/kx/core/device/DeviceProbes.h"

namespace {

using namespace deviceprobe;

// A probe result found once per process.
struct Kept {
    // Empty until the first probe. A false result is kept too, so a mark that appears later goes
    // unnoticed until the reset.
    std::optional<bool> value;
    bool get(const std::function<bool()>& probe)
    {
        if (!value)
            value = probe();
        return *value;
    }
};

// Results of DetectDeviceType that cannot change while the device runs.
struct DetectionMarks {
    Kept kt61Platform, zelDriverKey, merix;
    Kept luma, dv31, kt21, kt41, b7Resources, qrnx, brisa, brisaRegister, carrick, pocketPc;
};

// Results of ProbeDeviceKind, which has its own tests of the platform keys.
struct KindMarks {
    // Optional because -1 is a valid answer that must be kept as well; only an empty value means
    // not probed yet.
    std::optional<int> kind;
};

std::mutex stateMutex;
DetectionMarks detection;
KindMarks kindProbe;

bool startsWith(const std::optional<CString>& text, const char16_t* prefix)
{
    return text && text->Find(prefix) == 0;
}

bool isKt61Platform(const std::optional<CString>& name)
{
    return name && *name == u"KT61 Platform";
}

// The manufacturer comes as a function, so that its registry value is read only when the platform
// name does not match, and so that each chain can bring its own registry reader.
bool isMerix(const std::optional<CString>& platformName, const std::function<std::optional<CString>()>& manufacturer)
{
    if (platformName && *platformName == u"Merix")
        return true;
    const auto maker = manufacturer();
    return maker && *maker == u"Merix";
}

// Both ends are included and use the scale of osVersion. An unreadable version lies in no range.
bool osInRange(int low, int high)
{
    const auto v = osVersion();
    return v && *v >= low && *v <= high;
}

bool osMajorIs(int major)
{
    const auto m = osMajorVersion();
    return m && *m == major;
}

bool qlwMarkWithMajor(int major)
{
    const auto windows = windowsFolder();
    if (!windows)
        return false;
    return attributesExist(*windows + u"\\QLW") && osMajorIs(major);
}

DeviceCode detectLocked()
{
    DetectionMarks& m = detection;
    const bool kt61 = m.kt61Platform.get([] { return isKt61Platform(registryText(u"Platform", u"Name", 64)); });
    if (kt61) {
        // Both devices carry the same platform name; the driver key tells them apart and is looked
        // up only after the name has matched.
        const bool zel = m.zelDriverKey.get([] { return registryKeyExists(u"Software\\ZEL\\Bluetooth\\Driver"); });
        return zel ? DeviceCode::Dv11 : DeviceCode::Dv61;
    }
    if (m.luma.get([] { return osMajorIs(6) && fileExists(u"\\Windows\\LumaCE.dll"); }))
        return DeviceCode::Dv71;
    if (m.dv31.get([] { return fileExists(u"\\Windows\\DV31Lib.dll"); }))
        return DeviceCode::Dv31;
    if (m.kt21.get([] { return fileExists(u"\\Windows\\kt21_camMenuExt.dll"); }))
        return DeviceCode::Dv21;
    if (m.kt41.get([] { return fileExists(u"\\Windows\\kt41_camMenuExt.dll"); }))
        return DeviceCode::Dv41;
    // Remembered for the end of the chain: a device with this library that is not a Dv51 still
    // passes through the more specific tests and becomes GenericWinMobile6 only if none of them
    // matches.
    const bool b7 = m.b7Resources.get([] { return fileExists(u"\\Windows\\B7_Resources.dll"); });
    if (b7) {
        const auto cab = registryText(u"Drivers\\BuiltIn\\SDRDRV", u"01", 20);
        const auto maker = registryText(u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer", 20);
        if (cab && *cab == u"DV51.cab" && maker && *maker == u"Orvane")
            return DeviceCode::Dv51;
    }
    if (startsWith(registryText(u"Ident", u"OrigName", 20), u"LQD70"))
        return DeviceCode::Lqd70;
    if (m.qrnx.get([] { return fileExists(u"\\Windows\\TQRNX.dll") || fileExists(u"\\Windows\\QRNXLib.dll"); }))
        return DeviceCode::Nvq4;
    // The register is read only once the resource library has been found, so on other devices this
    // chain does not load the device library.
    if (m.brisa.get([] { return fileExists(u"\\Windows\\Brisa_Resources.dll"); }))
        return m.brisaRegister.get(registerProbe) ? DeviceCode::VantaRtk : DeviceCode::Vanta;
    if (m.carrick.get([] { return fileExists(u"\\Windows\\carrickapi.dll") || fileExists(u"\\C_Drive"); }))
        return DeviceCode::QuillonMx;
    // The folder alone decides nothing. Version 7.0 gives 700 and the screen width then picks the
    // model; 6.0 gives 600 and means TsOnboard; with an unreadable version both ranges fail and
    // the chain goes on.
    const bool romDisk = folderExists(u"\\ROMDisk");
    if (romDisk && osInRange(700, 799))
        return screenWidth() == 800 ? DeviceCode::TsTsheron : DeviceCode::TsVr500k;
    if (romDisk && osInRange(0, 699))
        return DeviceCode::TsOnboard;
    if (qlwMarkWithMajor(6))
        return DeviceCode::NdrsQlwb;
    if (qlwMarkWithMajor(7))
        return DeviceCode::NdrsQlwc;
    const auto name = platformName();
    if (name && name->CompareNoCase(u"Orvane Mx71") == 0)
        return DeviceCode::Mx71;
    if (m.merix.get([] {
            return isMerix(registryText(u"Platform", u"Name", 256),
                           [] { return registryText(u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer", 256); });
        }))
        return DeviceCode::Q40;
    // The version has to be above 501, so 5.1 (501) fails and 5.2 (502) passes.
    const bool pocketPc = m.pocketPc.get([] {
        const auto type = platformType();
        const auto v = osVersion();
        return type && *type == u"PocketPC" && v && *v > 501;
    });
    if (b7 || pocketPc)
        return DeviceCode::GenericWinMobile6;
    return DeviceCode::InvalidDevice;
}

int probeKindLocked()
{
    const auto origName = registryString(u"Ident", u"OrigName");
    if (startsWith(origName, u"ZN410") || startsWith(origName, u"ZN520"))
        return 10;
    // Stands before the library test because a device that passes both must give 9, not 8. Unlike
    // in detectLocked, the register is read without looking for the resource library first.
    if (registerProbe())
        return 9;
    if (entryPresent(u"\\Windows\\Brisa_Resources.dll"))
        return 8;
    if (startsWith(origName, u"DV-51") || startsWith(origName, u"LQD70"))
        return 2;
    if (startsWith(origName, u"Kestrel2"))
        return 3;
    if (entryPresent(u"\\Windows\\TQRNX.dll") || entryPresent(u"\\Windows\\QRNXLib.dll"))
        return 7;
    if (entryPresent(u"\\Windows\\DV31Lib.dll"))
        return 0;
    const bool kt61 = isKt61Platform(registryString(u"Platform", u"Name"));
    // The narrower test comes first; with the two swapped, 4 would hide 1.
    if (kt61 && registryKeyExists(u"Software\\ZEL\\Bluetooth\\Driver"))
        return 1;
    if (kt61)
        return 4;
    if (entryPresent(u"\\Windows\\kt21_camMenuExt.dll"))
        return 5;
    if (entryPresent(u"\\Windows\\kt41_camMenuExt.dll"))
        return 6;
    if (screenWidth() == 1024 && screenHeight() == 600)
        return 11;
    if (isMerix(registryString(u"Platform", u"Name"),
                [] { return registryString(u"Software\\Microsoft\\ActiveSync", u"DeviceManufacturer"); }))
        return 15;
    return -1;
}

}  // namespace

DeviceCode DetectDeviceType()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    return detectLocked();
}

int ProbeDeviceKind()
{
    std::lock_guard<std::mutex> lock(stateMutex);
    if (!kindProbe.kind)
        kindProbe.kind = probeKindLocked();
    return *kindProbe.kind;
}

void resetDeviceDetectionForTests()
{
    // Both groups are cleared under one lock, so no detection can run between the two.
    std::lock_guard<std::mutex> lock(stateMutex);
    detection = DetectionMarks {};
    kindProbe = KindMarks {};
}
