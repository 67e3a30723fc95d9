/*
 * Chooses a log file's path by reading the last number from a small text file, advancing it and
 * storing it back. The number is stored before the caller opens the log, so it counts as used even
 * if that open fails.
 */
#include "zellibs/zelutils/log/RotatingFileName.h"

#include <string>

#include "zellibs/zelutils/fs/PlatformFile.h"

namespace {

constexpr unsigned kSequenceFileBytes = 32;  // far more than any number it holds

}  // namespace

RotatingFileName::RotatingFileName(const CString& folder, const CString& baseName, const CString& extension,
                                   unsigned count)
    : folder_(folder), baseName_(baseName), extension_(extension), count_(count)
{
}

CString RotatingFileName::sequenceFilePath() const
{
    CString path = folder_ + u"/" + baseName_ + u".seq.ini";
    path.Replace(u'/', u'\\');
    return path;
}

// The number at the start of the sequence file; 0 when the file is missing or holds none.
unsigned RotatingFileName::readLastNumber() const
{
    HANDLE file = openPlatformFile(sequenceFilePath(), PF_OPEN_EXISTING | PF_READ, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    char text[kSequenceFileBytes];
    int got = readFile(file, text, sizeof text);
    closePlatformFile(file);
    unsigned value = 0;
    int i = 0;
    // When got is zero or negative, neither loop runs and the result is 0.
    while (i < got && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
        ++i;
    for (; i < got && text[i] >= '0' && text[i] <= '9'; ++i) {
        unsigned digit = static_cast<unsigned>(text[i] - '0');
        // Tested before multiplying, so value cannot wrap: at 429496729 a digit 5 still fits as
        // 4294967295, while a 6 returns the maximum, which next() turns into 1.
        if (value > (0xFFFFFFFFu - digit) / 10)
            return 0xFFFFFFFFu;  // past any valid number: starts over
        value = value * 10 + digit;
    }
    return value;
}

CString RotatingFileName::next(unsigned* number) const
{
    unsigned n = readLastNumber();
    // With a count of 10, a stored 9 gives 10, and a stored 10 or more gives 1, as does a missing
    // file.
    if (n >= count_)
        n = 0;
    ++n;
    HANDLE file = openPlatformFile(sequenceFilePath(), PF_CREATE_ALWAYS | PF_WRITE, nullptr, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        std::string text = std::to_string(n);
        writeFile(file, text.data(), static_cast<unsigned>(text.size()));
        closePlatformFile(file);
    }
    if (number)
        *number = n;
    CString path;
    path.Format(u"%ls/%ls%u%ls", folder_.GetString(), baseName_.GetString(), n, extension_.GetString());
    return path;
}
