// Orders names as a user expects them in a file list: case does not count, runs of digits compare
// by their value ("file2" before "file10"), and punctuation comes before letters in an order of
// its own.
#pragma once

#include "platform/base/WinTypes.h"

// Negative when text1 sorts first, 0 when both are equal, positive otherwise. Lengths are in
// units; the texts need no terminating NUL. A negative length or a null text counts as empty.
int NaturalCompare(int length1, const WCHAR* text1, int length2, const WCHAR* text2);
