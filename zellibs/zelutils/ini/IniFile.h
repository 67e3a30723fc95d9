// Reading and writing whole ini files: sections of key=value lines in 8-bit, UTF-8 or UTF-16 LE
// text. The syntax is strict: a line that does not fit it makes the whole load fail.
#pragma once

#include "platform/base/CString.h"
#include "zellibs/zelutils/ini/IniSectionMap.h"
#include "zellibs/zelutils/text/TextEncoding.h"

// Reads the file into the map, which is cleared first once the file could be read; a missing or
// unreadable file leaves the map untouched. On a syntax error the map holds what was read before
// the faulty line and the result is false. `format` (may be null) receives the text format found
// (TEXT_FILE_ANSI, TEXT_FILE_UTF16LE or TEXT_FILE_UTF8), only on success.
bool loadIniFile(const CString& path, IniSectionMap& map, TextFileFormat* format);

// Writes the map as a new file, creating its folder when missing: TEXT_FILE_UTF16LE, TEXT_FILE_UTF8,
// any other format 8-bit text in the device's ANSI code page. Keys outside any section are written
// first, without a header; each section then follows as "[name]", its "key=value" lines and an
// empty line. A map without sections is written as "/ empty". The file is written whole or not at
// all: the lines go to "<path>.new", which takes the place of the old file in one step once it is
// complete and on its disk (putWrittenFileInPlace). True when every write succeeded; on failure
// the old file is left as it was.
// A map that would not read back the same (a key that does not begin with a letter, a digit or
// "_" or that holds "=", a line break or NUL in a name, key or value, text the format cannot
// hold) is refused with false, and an existing file is left as it was.
bool saveIniFile(const CString& path, const IniSectionMap& map, TextFileFormat format);
