/*
 * Holds the letters as constant tables, one lower and one upper per set, and answers lookups by
 * set number and key id. The three public functions go through letterSet, which checks the set
 * number and reports a bad one, so they need only test for null. The pointers they return lead
 * into static tables: they stay valid for the whole run and are not to be freed.
 */
#include "source_vk/vkUiUtils/keyboard/AccentLetters.h"

#include <span>

#include "zellibs/zelutils/log/Log.h"

namespace {

const AccentLetter kALower[] = {{5132, u"\u00E0"}, {5133, u"\u00E1"}, {5134, u"\u00E2"}, {5135, u"\u00E3"},
                                {5136, u"\u00E4"}, {5137, u"\u00E5"}, {5138, u"\u00E6"}};
const AccentLetter kAUpper[] = {{5132, u"\u00C0"}, {5133, u"\u00C1"}, {5134, u"\u00C2"}, {5135, u"\u00C3"},
                                {5136, u"\u00C4"}, {5137, u"\u00C5"}, {5138, u"\u00C6"}};
const AccentLetter kCLower[] = {{5143, u"\u00E7"}};
const AccentLetter kCUpper[] = {{5143, u"\u00C7"}};
const AccentLetter kDLower[] = {{5144, u"\u00F0"}};
const AccentLetter kDUpper[] = {{5144, u"\u00D0"}};
const AccentLetter kELower[] = {{5139, u"\u00E8"}, {5140, u"\u00E9"}, {5141, u"\u00EA"}, {5142, u"\u00EB"}};
const AccentLetter kEUpper[] = {{5139, u"\u00C8"}, {5140, u"\u00C9"}, {5141, u"\u00CA"}, {5142, u"\u00CB"}};
const AccentLetter kGLower[] = {{5168, u"\u011F"}};
const AccentLetter kGUpper[] = {{5168, u"\u011E"}};
const AccentLetter kILower[] = {{5145, u"\u00EC"}, {5146, u"\u00ED"}, {5147, u"\u00EE"}, {5148, u"\u00EF"}};
const AccentLetter kIUpper[] = {{5145, u"\u00CC"}, {5146, u"\u00CD"}, {5147, u"\u00CE"}, {5148, u"\u00CF"}};
const AccentLetter kNLower[] = {{5149, u"\u00F1"}};
const AccentLetter kNUpper[] = {{5149, u"\u00D1"}};
const AccentLetter kOLower[] = {{5150, u"\u00F2"}, {5151, u"\u00F3"}, {5152, u"\u00F4"},
                                {5153, u"\u00F5"}, {5154, u"\u00F6"}, {5155, u"\u00F8"}};
const AccentLetter kOUpper[] = {{5150, u"\u00D2"}, {5151, u"\u00D3"}, {5152, u"\u00D4"},
                                {5153, u"\u00D5"}, {5154, u"\u00D6"}, {5155, u"\u00D8"}};
const AccentLetter kSLower[] = {{5156, u"\u00DF"}};
const AccentLetter kSUpper[] = {{5156, u"\u1E9E"}};
const AccentLetter kTLower[] = {{5157, u"\u00FE"}};
const AccentLetter kTUpper[] = {{5157, u"\u00DE"}};
const AccentLetter kULower[] = {{5158, u"\u00F9"}, {5159, u"\u00FA"}, {5160, u"\u00FB"}, {5161, u"\u00FC"}};
const AccentLetter kUUpper[] = {{5158, u"\u00D9"}, {5159, u"\u00DA"}, {5160, u"\u00DB"}, {5161, u"\u00DC"}};
const AccentLetter kYLower[] = {{5162, u"\u00FD"}, {5163, u"\u00FF"}};
const AccentLetter kYUpper[] = {{5162, u"\u00DD"}, {5163, u"\u0178"}};
const AccentLetter kMarks[] = {{5164, u"\u00BF"}, {5165, u"\u00A1"}, {5166, u"\u00AB"}, {5167, u"\u00BB"}};

// Both spans of a set must have the same length and the same key ids in the same order:
// accentLetterCount measures only the lower one, and callers use that count for either case.
struct LetterSet {
    std::span<const AccentLetter> lower;
    std::span<const AccentLetter> upper;
};

// Index 0 is set 1.
const LetterSet kSets[kAccentLetterSets] = {
        {kALower, kAUpper}, {kCLower, kCUpper}, {kDLower, kDUpper}, {kELower, kEUpper}, {kGLower, kGUpper},
        {kILower, kIUpper}, {kNLower, kNUpper}, {kOLower, kOUpper}, {kSLower, kSUpper}, {kTLower, kTUpper},
        {kULower, kUUpper}, {kYLower, kYUpper}, {kMarks, kMarks},
};

// Set numbers start at 1 and the array at 0, so set 4 reads kSets[3], the letters of e. Adding a
// set means raising kAccentLetterSets too, as it bounds both the array and this check.
const LetterSet* letterSet(int set)
{
    if (set < 1 || set > kAccentLetterSets) {
        DBGCHK("");
        return nullptr;
    }
    return &kSets[set - 1];
}

}  // namespace

// Answers the first element only, with no end marker behind the last, so a caller must take the
// length from accentLetterCount.
const AccentLetter* accentLetters(int set, bool lowerCase)
{
    const LetterSet* letters = letterSet(set);
    if (!letters)
        return nullptr;
    return lowerCase ? letters->lower.data() : letters->upper.data();
}

unsigned accentLetterCount(int set)
{
    const LetterSet* letters = letterSet(set);
    return letters ? static_cast<unsigned>(letters->lower.size()) : 0;
}

const AccentLetter* findAccentLetter(int set, bool lowerCase, std::uint32_t keyId)
{
    const LetterSet* letters = letterSet(set);
    if (!letters)
        return nullptr;
    // Compares ids instead of computing an index, as the ids of the sets do not follow the set
    // order: set 5 uses 5168, set 6 starts at 5145.
    for (const AccentLetter& letter : lowerCase ? letters->lower : letters->upper) {
        if (letter.keyId == keyId)
            return &letter;
    }
    DBGCHK("");
    return nullptr;
}
