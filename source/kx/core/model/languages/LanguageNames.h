// Names of the languages a project can ship: those of the culture table, and the project's own
// custom language 972 ("custm", "Custom language"). Each function answers false for a language
// that is neither; the name functions then leave their output unchanged.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

constexpr std::uint16_t CUSTOM_LANGUAGE_ID = 972;

// The language id of a culture name (without regard to case); "custm" gives 972. The output is
// 0 first.
bool lcidFromCultureName(const CString& name, std::uint16_t& lcid);
bool getCultureName(std::uint16_t lcid, CString& name);
bool getLanguageEnglishName(std::uint16_t lcid, CString& name);
bool getLanguageNativeName(std::uint16_t lcid, CString& name);
