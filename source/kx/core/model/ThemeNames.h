// Names of the page backgrounds: the background theme of the installer's pages, the colour-scheme
// suffixes and the screen-type suffixes of background image names. Names compare without regard
// to case.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

constexpr std::int32_t THEME_NONE = -1;
constexpr std::int32_t THEME_DARK = 0;
constexpr std::int32_t THEME_YELLOW = 1;
constexpr std::int32_t THEME_BLUE = 2;
constexpr std::int32_t THEME_GRAY = 3;
constexpr std::int32_t THEME_GREEN = 4;
constexpr std::int32_t THEME_FERNBROOK = 5;
constexpr std::int32_t THEME_FERNBROOK_2ND_SKIN = 6;
constexpr std::int32_t THEME_PELLOR = 7;

// Any unknown name is THEME_DARK.
std::int32_t themeIdFromName(const CString& name);
// Any unknown id is "Dark".
CString themeName(std::int32_t id);
// "_cs1" for 1 and 6, "_cs2" to "_cs4" for 2 to 4, empty otherwise.
CString colorSchemeSuffix(int index);
// Clears the list, then the suffixes in the order images are looked for: "", "_ic", "_ppc",
// "_ppc_wide".
void fillScreenTypeSuffixes(std::vector<CString>& suffixes);
