// Small text helpers used all over the installer: "{1}", "{2}" substitution for translatable
// messages, numbers to and from wide text, and the characters a field refuses.
// Numbers are read and written without the C locale: the decimal point is always ".".
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/base/CString.h"

// Replaces each "{n}" in the pattern with the n-th text (1-based); "{{" gives "{". An index of 0,
// an empty or unknown index, or more than 100 texts give empty text; a null text appends nothing.
// The C form takes `count` texts of type const WCHAR* after it.
void formatIndexedArgs(CString& out, const WCHAR* pattern, int count, ...);
void formatIndexedArgs(CString& out, const WCHAR* pattern, const std::vector<CString>& texts);
void formatIndexedArgs(CString& out, const WCHAR* pattern, std::initializer_list<CString> texts);

// Read one decimal number after optional blanks; what follows the number is ignored. False and 0
// for a null or empty text, no number, or a number out of the type's range. parseUInt takes a
// leading "-" as the C library does ("-1" is 4294967295).
bool parseInt(const WCHAR* text, int& out);
bool parseUInt(const WCHAR* text, unsigned int& out);
bool parseInt64(const WCHAR* text, std::int64_t& out);
// Reads a decimal floating-point number; the first "," counts as ".". Blanks around it are allowed,
// anything else after it makes the text invalid (false and 0).
bool parseDouble(const WCHAR* text, double& out);

CString intToString(int value);
CString uintToString(unsigned int value);
CString int64ToString(std::int64_t value);
// Twelve decimals with the trailing zeros (and a bare ".") removed: 2.5 gives "2.5", 100 gives
// "100". The largest finite double, which callers use as "no value", gives empty text.
CString doubleToString(double value);

// Characters the user may not type into a field of the given kind (1 to 20; 17 is a file name,
// 18 a path). Another kind is reported and gets the strictest set.
CString getInvalidChars(int kind);
// True when the text is not empty, at most maxLength units long and free of the kind's characters.
bool isValidText(const WCHAR* text, int maxLength, int kind);
