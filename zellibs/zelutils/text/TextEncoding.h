// Byte-order marks, text-file classification, and conversions between narrow and wide text.
// UTF-8 (code page 65001) is always done by the program's own codec; other pages by the platform.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/CString.h"

// Encoding named by a byte-order mark.
enum TextEncoding {
    TEXT_ENCODING_NONE = 0,
    TEXT_ENCODING_UTF8 = 1,
    TEXT_ENCODING_UTF16_BE = 2,
    TEXT_ENCODING_UTF16_LE = 3,
    TEXT_ENCODING_UTF32_BE = 4,
    TEXT_ENCODING_UTF32_LE = 5,
    TEXT_ENCODING_SCSU = 6,
    TEXT_ENCODING_UTF7 = 7,
    TEXT_ENCODING_UTF_EBCDIC = 8,
    TEXT_ENCODING_BOCU1 = 9,
};

// How a reader treats a file's bytes.
enum TextFileFormat {
    TEXT_FILE_OTHER = 0,
    TEXT_FILE_ANSI = 1,  // 8-bit text in the device's default code page
    TEXT_FILE_UTF16LE = 2,
    TEXT_FILE_UTF8 = 3,
};

TextEncoding DetectTextEncoding(const void* bytes, size_t length, size_t* bomLength);
TextFileFormat classifyTextEncoding(const void* bytes, size_t length, size_t* bomLength);
bool getBomBytes(TextEncoding encoding, unsigned char* bytes, size_t* length);  // bytes: room for 4

// Lengths are in bytes for narrow text and UTF-16 units for wide text; -1 means "up to the NUL".
// Return -1 on invalid input; the returned counts never include a terminating NUL.
int multiByteToWideLength(const char* text, int length, UINT codePage);
int multiByteToWide(WCHAR* out, int outUnits, const char* text, int length, UINT codePage);
int wideToMultiByteLength(const WCHAR* text, int length, UINT codePage);
int wideToMultiByte(char* out, int outBytes, const WCHAR* text, int length, UINT codePage);

// String-level conversions: the target is left empty on failure (wideToUtf8String leaves it unchanged).
void narrowToString(CString& out, const char* text);
void wideToUtf8String(std::string& out, const WCHAR* text);
CString utf8ToCString(const std::string& text);  // empty on invalid input
std::string toUtf8(const CString& text);         // empty on invalid input

// The UTF-8 codec, the unit text_traits (text_traits.cpp). With a null output only the size is
// computed. Return -1 on invalid input or an unfinished last character (last error
// ERROR_NO_UNICODE_TRANSLATION); otherwise the units or bytes produced, without the NUL. An output
// too small is reported, cut after the last whole character and leaves ERROR_INSUFFICIENT_BUFFER.
// Invalid input is logged by the callers above, not here: the log converts its own lines with the
// codec.
int utf16ToUtf8(const WCHAR* text, int length, char* out, int outSize);
int utf8ToUtf16(const char* text, int length, WCHAR* out, int outSize);
