// Picks the log file among a fixed number of numbered files: the sequence file beside them keeps
// the number used last, and each run takes the next one, wrapping to 1 after the last.
#pragma once

#include "platform/base/CString.h"

class RotatingFileName {
public:
    RotatingFileName(const CString& folder, const CString& baseName, const CString& extension = u".log.txt",
                     unsigned count = 10);

    // Reads the sequence file, advances the number, stores it back and returns the file's path
    // "<folder>/<base><n><extension>". An unreadable or unwritable sequence file does not fail.
    CString next(unsigned* number = nullptr) const;
    // "<folder>\<base>.seq.ini", every "/" turned into "\".
    CString sequenceFilePath() const;

private:
    unsigned readLastNumber() const;

    CString folder_;
    CString baseName_;
    CString extension_;
    unsigned count_;
};
