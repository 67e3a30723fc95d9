/*
 * Splits a block of bytes into lines and turns each into wide text. The two factories choose the
 * unit width, and from then on every position counts units, not bytes. readLine first calls atEnd,
 * which moves past line breaks, then scans to the next break or NUL and converts that stretch. The
 * position only moves forward, so a reader serves one pass.
 */
#include "zellibs/zelutils/ini/IniLineReader.h"

#include <climits>

#include "zellibs/zelutils/text/TextEncoding.h"

IniLineReader::IniLineReader(const BYTE* bytes, size_t length, bool wide, UINT codePage)
    : bytes_(bytes), length_(bytes ? length : 0), wide_(wide), codePage_(codePage)
{
}

IniLineReader IniLineReader::utf16(const BYTE* bytes, size_t length)
{
    return IniLineReader(bytes, length, true, 0);
}

IniLineReader IniLineReader::multiByte(const BYTE* bytes, size_t length, UINT codePage)
{
    return IniLineReader(bytes, length, false, codePage);
}

size_t IniLineReader::unitCount() const
{
    // Halving rounds down: 7 bytes of wide text give 3 units, so unitAt never reads past the last
    // byte.
    return wide_ ? length_ / 2 : length_;
}

unsigned IniLineReader::unitAt(size_t index) const
{
    if (!wide_)
        return bytes_[index];
    // Assembled from bytes: the text need not be aligned for 16-bit reads.
    return static_cast<unsigned>(bytes_[2 * index]) | (static_cast<unsigned>(bytes_[2 * index + 1]) << 8);
}

void IniLineReader::skipLineBreaks()
{
    size_t count = unitCount();
    while (pos_ < count) {
        unsigned unit = unitAt(pos_);
        if (unit != '\r' && unit != '\n')
            break;
        ++pos_;
    }
}

// Moves the position past line breaks but never past a NUL, so once true it stays true.
bool IniLineReader::atEnd()
{
    skipLineBreaks();
    return pos_ >= unitCount() || unitAt(pos_) == 0;
}

bool IniLineReader::readLine(CString& line)
{
    line.Empty();
    if (atEnd())
        return false;
    size_t count = unitCount();
    size_t start = pos_;
    while (pos_ < count) {
        unsigned unit = unitAt(pos_);
        if (unit == '\r' || unit == '\n' || unit == 0)
            break;
        ++pos_;
    }
    size_t n = pos_ - start;
    if (wide_) {
        std::u16string& text = line.str();
        text.resize(n);
        for (size_t i = 0; i < n; ++i)
            text[i] = static_cast<WCHAR>(unitAt(start + i));
        return true;
    }
    // The position already stands behind the line here, so after this or a failed conversion the
    // next call goes on with the following line. As the end also gives false, only atEnd tells the
    // cases apart.
    if (n > static_cast<size_t>(INT_MAX / 2))
        return false;
    const char* text = reinterpret_cast<const char*>(bytes_ + start);
    int units = multiByteToWideLength(text, static_cast<int>(n), codePage_);
    if (units < 0)
        return false;
    std::u16string& out = line.str();
    out.resize(static_cast<size_t>(units));
    if (units > 0 && multiByteToWide(out.data(), units, text, static_cast<int>(n), codePage_) != units) {
        line.Empty();
        return false;
    }
    return true;
}
