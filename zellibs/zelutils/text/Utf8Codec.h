// The program's own UTF-8 codec. With a null output only the size is computed. Return -1 on
// invalid input or an unfinished last character (last error ERROR_NO_UNICODE_TRANSLATION);
// otherwise the units or bytes produced, without the NUL. An output too small is reported, cut
// after the last whole character and leaves ERROR_INSUFFICIENT_BUFFER. Invalid input is logged by
// the callers, not here: the log converts its own lines with the codec.
// Lengths are in bytes for narrow text and UTF-16 units for wide text; -1 means "up to the NUL".
#pragma once

#include "platform/base/WinTypes.h"

int utf16ToUtf8(const WCHAR* text, int length, char* out, int outSize);
int utf8ToUtf16(const char* text, int length, WCHAR* out, int outSize);
