// The debug-mode settings of the process, and typed reads of ini keys shared with the settings
// store. Keys and sections compare exactly (case matters).
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source_vk/vkutils/DebugModeSettings.h"
#include "zellibs/zelutils/ini/IniSectionMap.h"

// The settings of "debug_mode.ini" in the program's folder, read on the first call only; a file
// made, changed or removed later is not seen. Callers only read it.
const DebugModeSettings& GetDebugModeSettings();

// Reads the file at `path` into `settings`, which keeps its defaults where the file is missing,
// unreadable, or lacks or garbles a key. The loader behind GetDebugModeSettings.
void loadDebugModeSettings(const CString& path, DebugModeSettings& settings);

// The key's value trimmed: "1", "true", "yes" (any case) give true, "0", "false", "no" false;
// anything else, an empty value and a missing key the default.
bool getIniBool(const IniSectionMap& map, const CString& section, const CString& key, bool defaultValue);
// An unsigned decimal; the default when the key is missing or holds no number.
std::uint32_t getIniUInt(const IniSectionMap& map, const CString& section, const CString& key,
                         std::uint32_t defaultValue);
// A decimal number, "," read as "."; the default when the key is missing or the whole text is no
// number.
double getIniDouble(const IniSectionMap& map, const CString& section, const CString& key, double defaultValue);
// The key's text, an empty one included; the default only when the section or key is missing.
CString getIniStringOrDefault(const IniSectionMap& map, const CString& section, const CString& key,
                              const CString& defaultValue);
