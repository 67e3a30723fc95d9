// Code-page conversions of the device: MultiByteToWideChar and WideCharToMultiByte.
// 65001 is UTF-8; other pages go through iconv. CP_ACP is the device's ANSI page from the profile.
#pragma once

#include "platform/base/WinTypes.h"

constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x8;

// As on the device: cchWideChar/cbMultiByte 0 asks for the size; a length of -1 converts up to and
// including the NUL; a too-small output fails with ERROR_INSUFFICIENT_BUFFER; an unknown page with
// ERROR_INVALID_PARAMETER; invalid input with MB_ERR_INVALID_CHARS fails with ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR out, int outUnits);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int length, LPSTR out, int outBytes,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);
UINT GetACP();
UINT GetOEMCP();

namespace platform {
// Where CP_ACP and CP_OEMCP come from. The device profile (platform/os) installs its source at
// start-up; without one the pages are 1252 and 437.
using CodePageSource = UINT (*)();
void setCodePageSources(CodePageSource ansi, CodePageSource oem);
}  // namespace platform
