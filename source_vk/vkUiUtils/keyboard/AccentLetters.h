// The accented and special letters a long press on a letter key offers, in thirteen sets, each in
// lower and upper case with the same key ids.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"

struct AccentLetter {
    std::uint32_t keyId;  // the button's control id in the popup, shared with the keyboard
    WCHAR letter[2];      // one UTF-16 character
};

constexpr int kAccentLetterSets = 13;  // sets 1 to 13
// Sent by the popup to the keyboard for a chosen letter: wParam the set, lParam the key id.
constexpr UINT kAccentLetterChosenMessage = 0xA357;

// The set's letters in the case asked (set 13 has the same letters in both); null with a DBGCHK
// report for a set outside 1 to 13.
const AccentLetter* accentLetters(int set, bool lowerCase);
// The number of letters of the set; 0 with a DBGCHK report for a set outside 1 to 13.
unsigned accentLetterCount(int set);
// The set's letter with this key id, or null with a DBGCHK report (a set outside 1 to 13, or a
// key id that is not one of the set's).
const AccentLetter* findAccentLetter(int set, bool lowerCase, std::uint32_t keyId);
