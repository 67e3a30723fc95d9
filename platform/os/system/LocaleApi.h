// The device's locale: its default language identifier and the ISO names of its language,
// answered from the device profile (platform/os/device/DeviceProfile.h), and dates written the way
// a language writes them. Keys, with defaults:
//   [System]  SystemLanguage=<UserLanguage, else 0x0409>   (GetSystemDefaultLangID; from 0 to 0xFFFF)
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

constexpr DWORD DATE_SHORTDATE = 0x1;  // "12/13/2026" in English (United States)
constexpr DWORD DATE_LONGDATE = 0x2;   // "Sunday, December 13, 2026"

// Writes a date in the short or the long form of a language: `date` (null: today, local time; its
// day of the week is worked out, not read) into `data`, returning the units written with the NUL.
// A size of 0 returns the units needed. The device knows English (United States, United Kingdom),
// Danish, Dutch, French, German, Italian, Norwegian, Portuguese (Brazil, Portugal), Spanish and
// Swedish; another sublanguage of one of these takes its language's first form. Fails with 0 and:
//   ERROR_INVALID_PARAMETER   a language the device does not know, a date that is not a day of
//                             the Gregorian calendar (years 1601 to 30827), a picture given in
//                             `format` (only the language's own forms are offered), or a null
//                             buffer with a size above 0
//   ERROR_INVALID_FLAGS       flags other than exactly one of the two forms
//   ERROR_INSUFFICIENT_BUFFER a buffer too small for the text and its NUL
int GetDateFormatW(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR format, LPWSTR data, int size);
