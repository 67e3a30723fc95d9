// The probes of the device detection: marks in the file system, registry values of the device's
// own software, the OS version, the platform texts, the screen and the register read of the
// device library.
#pragma once

#include <optional>

#include "platform/base/CString.h"

namespace deviceprobe {

// The path exists and is a file (not a folder).
bool fileExists(const CString& path);
// The path exists, file or folder.
bool attributesExist(const CString& path);
// The path exists and is a folder.
bool folderExists(const CString& path);
// A directory search for the path finds an entry, file or folder.
bool entryPresent(const CString& path);
// The text of a value under HKEY_LOCAL_MACHINE read into a buffer of `capacity` characters; the
// value's type is not looked at. Nothing when the key or value cannot be read or the value does
// not fit.
std::optional<CString> registryText(const CString& key, const CString& name, unsigned capacity);
// A REG_SZ or REG_EXPAND_SZ value under HKEY_LOCAL_MACHINE of any length.
std::optional<CString> registryString(const CString& key, const CString& name);
// The key under HKEY_LOCAL_MACHINE can be opened.
bool registryKeyExists(const CString& key);
// major * 100 + minor of the OS version.
std::optional<int> osVersion();
std::optional<int> osMajorVersion();
// The platform type and platform name texts of the system.
std::optional<CString> platformType();
std::optional<CString> platformName();
// The device's Windows folder (without a trailing separator).
std::optional<CString> windowsFolder();
int screenWidth();
int screenHeight();
// The register read through "\Windows\RVAPI.dll": true when the device answers with the
// pattern of the receiver that has the correction option.
bool registerProbe();

}  // namespace deviceprobe
