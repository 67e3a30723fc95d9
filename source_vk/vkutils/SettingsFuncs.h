// The debug-mode settings of the process. Keys and sections compare exactly (case matters).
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
