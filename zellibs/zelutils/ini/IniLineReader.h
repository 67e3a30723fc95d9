// Reads the lines of an ini file's text: UTF-16 LE, or 8-bit text in a code page (0 the device's
// ANSI page, 65001 UTF-8), each line converted to wide text. Lines end at CR or LF; a run of line
// breaks counts as one, so no line is empty. A NUL character ends the text.
#pragma once

#include <cstddef>

#include "platform/base/CString.h"

class IniLineReader {
public:
    // Reads `length` bytes of UTF-16 LE text; a final odd byte is ignored. The bytes must outlive
    // the reader.
    static IniLineReader utf16(const BYTE* bytes, size_t length);
    // Reads `length` bytes of 8-bit text in the code page (0 or 65001).
    static IniLineReader multiByte(const BYTE* bytes, size_t length, UINT codePage);

    // True when no further line follows.
    bool atEnd();
    // The next line without its line break. False at the end, or when the line's bytes are not
    // valid text of the code page (the line is then skipped).
    bool readLine(CString& line);

private:
    IniLineReader(const BYTE* bytes, size_t length, bool wide, UINT codePage);
    size_t unitCount() const;
    unsigned unitAt(size_t index) const;
    void skipLineBreaks();

    const BYTE* bytes_;
    size_t length_;
    bool wide_;
    UINT codePage_;
    size_t pos_ = 0;  // in units: UTF-16 units or bytes
};
