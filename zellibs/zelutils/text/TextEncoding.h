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

// How a reader treats a file's bytes. Callers pass other codes too (the ini writer treats every
// code but 2 and 3 as 8-bit text), so the type holds any int.
enum TextFileFormat : int {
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
