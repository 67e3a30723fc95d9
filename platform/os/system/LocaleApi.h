// The device's locale: its default language identifier and the ISO names of its language,
// answered from the device profile (platform/os/device/DeviceProfile.h). Keys, with defaults:
//   [System]  SystemLanguage=<UserLanguage, else 0x0409>   (GetSystemDefaultLangID)
//             Iso639LangName=en   Iso639LangName2=eng      (LOCALE_SISO639LANGNAME, ...NAME2)
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using LANGID = WORD;
using LCID = DWORD;
using LCTYPE = DWORD;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x59;   // two-letter language name, ISO 639-1
constexpr LCTYPE LOCALE_SISO639LANGNAME2 = 0x67;  // three-letter language name, ISO 639-2

// The language identifier of the system's default locale.
LANGID GetSystemDefaultLangID();

// Copies the information with its NUL into `data` and returns the units copied, NUL included.
// A size of 0 returns the units needed and copies nothing. Fails with 0 and:
//   ERROR_INVALID_PARAMETER   a locale other than the two defaults and the system's own
//                             identifier, or a null buffer with a size above 0
//   ERROR_INVALID_FLAGS       an information type other than the two ISO language names
//   ERROR_INSUFFICIENT_BUFFER a buffer too small for the text and its NUL
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int size);
