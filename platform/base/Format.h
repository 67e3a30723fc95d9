// The printf-style formatter of the device's dialect, for wide and narrow formats.
//  wide format:   %s wide text, %S / %hs narrow text, %ls wide text
//  narrow format: %s narrow text, %S / %ls wide text, %hs narrow text
//  both: %d %i %u %x %X %o %c %C %p (8 upper-case hex digits) %e %f %g %lf %%, flags "-+ #0",
//        width and precision (also "*"), length prefixes h, l, ll, I64, I32, I, z, w.
//  l is 32 bits wide, as on the device (%ld and %lu take LONG and DWORD); z and I take size_t.
//  %p writes at least 8 upper-case hex digits. %n is refused: it is copied as it stands.
//  A precision on %s reads at most that many units of the argument.
// Narrow text in a wide format (and wide text in a narrow one) converts through the device's
// ANSI code page, as on the device.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/base/WinTypes.h"

namespace platform {

// Formats the whole text. Never fails: an unknown conversion is copied as it stands.
std::u16string formatV(const WCHAR* format, va_list args);
std::string formatV(const char* format, va_list args);
std::u16string format(const WCHAR* format, ...);
std::string format(const char* format, ...);

}  // namespace platform

// The device's bounded formatters. They write at most `count` units, the terminating NUL included,
// and return the length of the text. When the text and its NUL do not fit, the buffer holds the
// first count-1 units and a NUL, and -1 is returned.
int vsnwprintfDevice(WCHAR* buffer, size_t count, const WCHAR* format, va_list args);
int vsnprintfDevice(char* buffer, size_t count, const char* format, va_list args);
int wsprintfW(WCHAR* buffer, const WCHAR* format, ...);  // buffer of at least 1024 units
