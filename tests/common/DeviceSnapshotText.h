// Texts the device snapshot shares between reading and comparing: names, the ignore lists, and the
// readable forms of times, attributes and registry values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WinTypes.h"

namespace snapshot_text {

// UTF-8 of device text; a lone surrogate shows as U+FFFD.
std::string utf8(std::u16string_view text);
// UTF-16 of a host name; what is not UTF-8 shows as U+FFFD.
std::u16string wide(std::string_view text);

// Whether an ignore list covers a device path ("\\Windows\\a.txt") or a registry key path
// ("HKLM\\Software\\X"), as DeviceSnapshotOptions describes.
bool ignoredPath(std::u16string_view devicePath, const std::vector<std::u16string>& patterns);
bool ignoredKey(std::u16string_view keyPath, const std::vector<std::u16string>& patterns);

// "2024-05-01 10:00:00.1234567" (UTC) of a FILETIME value; "none" for 0.
std::string timeText(ULONGLONG fileTime);
// "HIDDEN|ARCHIVE"; bits without a name in hexadecimal.
std::string attributeText(DWORD attributes);
// "REG_SZ \"abc\"", "REG_DWORD 0x0000002A (42)", "REG_BINARY 01 02 03": the type and the data.
std::string valueText(DWORD type, const std::vector<BYTE>& data);

}  // namespace snapshot_text
