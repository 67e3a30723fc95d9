// What the device says about itself, from "<root>/.device/profile.ini", with the defaults of a
// common handheld with a 480x640 screen. Tests write their own profile to emulate other devices.
//
// The file: UTF-8 (a byte-order mark is skipped), "[section]" lines, "key=value" lines, comments
// starting with ";" or "#". Section and key names compare without regard to ASCII case; names and
// values are trimmed of blanks; a later key of the same name wins. Numbers are decimal or "0x" hex.
// The file is read once, on first use, and read again after resetDeviceRootForTests. A profile
// that is a link, a pipe or anything but a plain file, or is larger than 1 MiB, is not read (the
// reason goes to stderr): the defaults apply. A number outside what its key can mean (below)
// falls back to that key's default, said once on stderr.
//
// Keys read by the platform, with their defaults:
//   [Version]     Major=6  Minor=0  Build=3122  PlatformId=3  CSDVersion=
//                 (each number from 0 to 0xFFFFFFFF)
//   [Screen]      Width=480  Height=640   (from 1 to 32767 pixels)
//   [System]      PlatformType=PocketPC      (the device's platform type text)
//                 AnsiCodePage=1252  OemCodePage=437   (from 2 to 65535)
//                 UserLanguage=0x0409  SystemLanguage=UserLanguage   (from 0 to 0xFFFF)
//   [TimeZone]    Bias=0  StandardName=UTC  StandardBias=0  DaylightName=  DaylightBias=0
//                 State=0   (what GetTimeZoneInformation answers: 0 unknown / no daylight saving,
//                            1 standard time now, 2 daylight time now, 0xFFFFFFFF invalid;
//                            from 0 to 0xFFFFFFFF)
//                 Biases are minutes, UTC = local time + bias (+ standard or daylight bias);
//                 each, and their sum, is held within a day (-1440 to 1440).
//   [Memory]      Source=profile   ("host": the host's /proc/meminfo instead of the keys below)
//                 TotalPhys=268435456  AvailPhys=134217728
//                 TotalVirtual=1073741824  AvailVirtual=536870912
//                 TotalPageFile=0  AvailPageFile=0
//                 (bytes, not negative; the device reports at most 0xFFFFFFFF of each)
//   [Modules]     CoredllExports=GetTickCount64   (comma-separated export names of coredll.dll)
//   [DiskSpace]   <device folder>=<free bytes>,<total bytes>   e.g. "\Storage Card=1000000,2000000";
//                 the longest folder that contains a path wins, "\" stands for the whole device;
//                 paths no key covers get the host file system's figures, and so do keys whose
//                 figures are negative, past 64 bits, or with more free bytes than total.
// Other parts of the platform read their own keys through profileString / profileInt.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace platform {

// The value of a key, or the default when the section or key is missing.
std::u16string profileString(std::string_view section, std::string_view key, std::u16string_view defaultValue);
// UTF-8 form of the same.
std::string profileStringUtf8(std::string_view section, std::string_view key, std::string_view defaultValue);
// A number (decimal, "-" allowed, or "0x" hex); the default when missing or not a number.
long long profileInt(std::string_view section, std::string_view key, long long defaultValue);
// The same, from minimum to maximum: a value that is not such a number falls back to the
// default, said once on stderr.
long long profileInt(std::string_view section, std::string_view key, long long defaultValue, long long minimum,
                     long long maximum);
// The figures of a [DiskSpace] key ("<free>,<total>", each decimal or "0x" hex); false when the key
// is missing or its figures are negative, past 64 bits or with free above total (said on stderr).
bool profileDiskSpace(std::string_view key, ULONGLONG& freeBytes, ULONGLONG& totalBytes);
// The key names of a section in file order (empty when the section is missing).
std::vector<std::string> profileKeys(std::string_view section);

// The ANSI and OEM code pages of the device (installed as the sources of CP_ACP / CP_OEMCP).
UINT profileAnsiCodePage();
UINT profileOemCodePage();

// Drops the cached profile; the next query reads the file again. Runs with the device root reset.
void resetProfileCache();

}  // namespace platform
