/*
 * Orders two texts in a single pass, comparing a weight for each unit and treating a run of digits
 * as one number. NaturalCompare moves two Cursors in step; weightOf ranks a non-digit and falls
 * back on toLower, which searches a sorted table of case mappings. At the start of a number each
 * cursor skips its leading zeros, so the first significant digits line up even when the positions
 * differ. Inside a number a differing digit is only remembered, because the number with more
 * digits wins whatever they are. The decision falls when either number or text ends.
 */
#include "zellibs/zelutils/text/NaturalCompare.h"

#include <algorithm>
#include <iterator>

namespace {

// Simple lower-case mappings of the 16-bit range (983 characters), as runs: the characters
// first, first + step, ... last each map to themselves plus delta.
struct LowerRun {
    char16_t first;
    char16_t last;
    // Wider than 16 bits on purpose: deltas such as -35332 do not fit in a signed 16-bit value.
    int delta;
    int step;
};

// Runs must stay sorted by `first` and must not overlap, because toLower examines only one
// candidate. A step of 2 serves blocks where capital and small letters alternate: 0x0100 maps to
// 0x0101, and 0x0101 itself is not in the run.
constexpr LowerRun kLowerRuns[] = {
        {0x0041, 0x005A, 32, 1},     {0x00C0, 0x00D6, 32, 1},     {0x00D8, 0x00DE, 32, 1},
        {0x0100, 0x012E, 1, 2},      {0x0130, 0x0130, -199, 1},   {0x0132, 0x0136, 1, 2},
        {0x0139, 0x0147, 1, 2},      {0x014A, 0x0176, 1, 2},      {0x0178, 0x0178, -121, 1},
        {0x0179, 0x017D, 1, 2},      {0x0181, 0x0181, 210, 1},    {0x0182, 0x0184, 1, 2},
        {0x0186, 0x0186, 206, 1},    {0x0187, 0x0187, 1, 1},      {0x0189, 0x018A, 205, 1},
        {0x018B, 0x018B, 1, 1},      {0x018E, 0x018E, 79, 1},     {0x018F, 0x018F, 202, 1},
        {0x0190, 0x0190, 203, 1},    {0x0191, 0x0191, 1, 1},      {0x0193, 0x0193, 205, 1},
        {0x0194, 0x0194, 207, 1},    {0x0196, 0x0196, 211, 1},    {0x0197, 0x0197, 209, 1},
        {0x0198, 0x0198, 1, 1},      {0x019C, 0x019C, 211, 1},    {0x019D, 0x019D, 213, 1},
        {0x019F, 0x019F, 214, 1},    {0x01A0, 0x01A4, 1, 2},      {0x01A6, 0x01A6, 218, 1},
        {0x01A7, 0x01A7, 1, 1},      {0x01A9, 0x01A9, 218, 1},    {0x01AC, 0x01AC, 1, 1},
        {0x01AE, 0x01AE, 218, 1},    {0x01AF, 0x01AF, 1, 1},      {0x01B1, 0x01B2, 217, 1},
        {0x01B3, 0x01B5, 1, 2},      {0x01B7, 0x01B7, 219, 1},    {0x01B8, 0x01B8, 1, 1},
        {0x01BC, 0x01BC, 1, 1},      {0x01C4, 0x01C4, 2, 1},      {0x01C5, 0x01C5, 1, 1},
        {0x01C7, 0x01C7, 2, 1},      {0x01C8, 0x01C8, 1, 1},      {0x01CA, 0x01CA, 2, 1},
        {0x01CB, 0x01DB, 1, 2},      {0x01DE, 0x01EE, 1, 2},      {0x01F1, 0x01F1, 2, 1},
        {0x01F2, 0x01F4, 1, 2},      {0x01F6, 0x01F6, -97, 1},    {0x01F7, 0x01F7, -56, 1},
        {0x01F8, 0x021E, 1, 2},      {0x0220, 0x0220, -130, 1},   {0x0222, 0x0232, 1, 2},
        {0x023A, 0x023A, 10795, 1},  {0x023B, 0x023B, 1, 1},      {0x023D, 0x023D, -163, 1},
        {0x023E, 0x023E, 10792, 1},  {0x0241, 0x0241, 1, 1},      {0x0243, 0x0243, -195, 1},
        {0x0244, 0x0244, 69, 1},     {0x0245, 0x0245, 71, 1},     {0x0246, 0x024E, 1, 2},
        {0x0370, 0x0372, 1, 2},      {0x0376, 0x0376, 1, 1},      {0x0386, 0x0386, 38, 1},
        {0x0388, 0x038A, 37, 1},     {0x038C, 0x038C, 64, 1},     {0x038E, 0x038F, 63, 1},
        {0x0391, 0x03A1, 32, 1},     {0x03A3, 0x03AB, 32, 1},     {0x03CF, 0x03CF, 8, 1},
        {0x03D8, 0x03EE, 1, 2},      {0x03F4, 0x03F4, -60, 1},    {0x03F7, 0x03F7, 1, 1},
        {0x03F9, 0x03F9, -7, 1},     {0x03FA, 0x03FA, 1, 1},      {0x03FD, 0x03FF, -130, 1},
        {0x0400, 0x040F, 80, 1},     {0x0410, 0x042F, 32, 1},     {0x0460, 0x0480, 1, 2},
        {0x048A, 0x04BE, 1, 2},      {0x04C0, 0x04C0, 15, 1},     {0x04C1, 0x04CD, 1, 2},
        {0x04D0, 0x0522, 1, 2},      {0x0531, 0x0556, 48, 1},     {0x10A0, 0x10C5, 7264, 1},
        {0x1E00, 0x1E94, 1, 2},      {0x1E9E, 0x1E9E, -7615, 1},  {0x1EA0, 0x1EFE, 1, 2},
        {0x1F08, 0x1F0F, -8, 1},     {0x1F18, 0x1F1D, -8, 1},     {0x1F28, 0x1F2F, -8, 1},
        {0x1F38, 0x1F3F, -8, 1},     {0x1F48, 0x1F4D, -8, 1},     {0x1F59, 0x1F5F, -8, 2},
        {0x1F68, 0x1F6F, -8, 1},     {0x1F88, 0x1F8F, -8, 1},     {0x1F98, 0x1F9F, -8, 1},
        {0x1FA8, 0x1FAF, -8, 1},     {0x1FB8, 0x1FB9, -8, 1},     {0x1FBA, 0x1FBB, -74, 1},
        {0x1FBC, 0x1FBC, -9, 1},     {0x1FC8, 0x1FCB, -86, 1},    {0x1FCC, 0x1FCC, -9, 1},
        {0x1FD8, 0x1FD9, -8, 1},     {0x1FDA, 0x1FDB, -100, 1},   {0x1FE8, 0x1FE9, -8, 1},
        {0x1FEA, 0x1FEB, -112, 1},   {0x1FEC, 0x1FEC, -7, 1},     {0x1FF8, 0x1FF9, -128, 1},
        {0x1FFA, 0x1FFB, -126, 1},   {0x1FFC, 0x1FFC, -9, 1},     {0x2126, 0x2126, -7517, 1},
        {0x212A, 0x212A, -8383, 1},  {0x212B, 0x212B, -8262, 1},  {0x2132, 0x2132, 28, 1},
        {0x2160, 0x216F, 16, 1},     {0x2183, 0x2183, 1, 1},      {0x24B6, 0x24CF, 26, 1},
        {0x2C00, 0x2C2E, 48, 1},     {0x2C60, 0x2C60, 1, 1},      {0x2C62, 0x2C62, -10743, 1},
        {0x2C63, 0x2C63, -3814, 1},  {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2},
        {0x2C6D, 0x2C6D, -10780, 1}, {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1},
        {0x2C72, 0x2C72, 1, 1},      {0x2C75, 0x2C75, 1, 1},      {0x2C80, 0x2CE2, 1, 2},
        {0xA640, 0xA65E, 1, 2},      {0xA662, 0xA66C, 1, 2},      {0xA680, 0xA696, 1, 2},
        {0xA722, 0xA72E, 1, 2},      {0xA732, 0xA76E, 1, 2},      {0xA779, 0xA77B, 1, 2},
        {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2},      {0xA78B, 0xA78B, 1, 1},
        {0xFF21, 0xFF3A, 32, 1},
};

char16_t toLower(char16_t ch)
{
    if (ch < 0x80)
        return ch >= u'A' && ch <= u'Z' ? static_cast<char16_t>(ch + 32) : ch;
    // Finds the first run that starts after ch, so the run before it is the only one that can
    // contain ch.
    auto after = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), ch,
                                  [](char16_t c, const LowerRun& run) { return c < run.first; });
    if (after == std::begin(kLowerRuns))
        return ch;
    const LowerRun& run = *std::prev(after);
    // Rejects gaps between runs and the skipped members inside one: 0x00D7 lies past the run
    // ending at 0x00D6, and 0x0101 is an odd distance from 0x0100. Both come back unchanged.
    if (ch > run.last || (ch - run.first) % run.step != 0)
        return ch;
    return static_cast<char16_t>(ch + run.delta);
}

bool isDigit(char16_t ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Punctuation sorts before letters in this order; the apostrophe and the hyphen weigh as "<" and
// ">" do.
int weightOf(char16_t ch)
{
    // Ranks 0 to 21 lie below the digit codes 48 to 57 and the letters. The apostrophe and the
    // hyphen, at 60 and 62, follow the digits but still precede the letters. Equal weights compare
    // as equal, so a result of 0 does not mean identical texts.
    switch (ch) {
    case u' ':
        return 0;
    case u'!':
        return 1;
    case u'#':
        return 2;
    case u'$':
        return 3;
    case u'%':
        return 4;
    case u'&':
        return 5;
    case u'(':
        return 6;
    case u')':
        return 7;
    case u',':
        return 8;
    case u'.':
        return 9;
    case u';':
        return 10;
    case u'@':
        return 11;
    case u'[':
        return 12;
    case u']':
        return 13;
    case u'^':
        return 14;
    case u'_':
        return 15;
    case u'`':
        return 16;
    case u'{':
        return 17;
    case u'}':
        return 18;
    case u'~':
        return 19;
    case u'+':
        return 20;
    case u'=':
        return 21;
    case u'\'':
        return 60;
    case u'-':
        return 62;
    default:
        // Characters without a rank of their own, such as ":" or "*", sort by their code.
        return toLower(ch);
    }
}

// A borrowed view of one text. pos minus zerosSkipped stays the same in both cursors after every
// step of the main loop, which is what makes the effective lengths comparable.
struct Cursor {
    const WCHAR* text;
    int length;
    int pos = 0;
    int zerosSkipped = 0;  // all leading zeros skipped in this text so far

    bool atEnd() const { return pos >= length; }
    // Skips the leading zeros of the digit run at pos, keeping the last one when no other digit
    // follows it. Returns how many were skipped.
    int skipLeadingZeros()
    {
        int skipped = 0;
        // The bound on pos + 1 comes before the read, as the text may have no NUL. "007" moves to
        // the 7 and returns 2; "000" keeps its last zero, so a number always has a digit left to
        // compare.
        while (text[pos] == u'0' && pos + 1 < length && isDigit(text[pos + 1])) {
            ++pos;
            ++skipped;
        }
        zerosSkipped += skipped;
        return skipped;
    }
    int effectiveLength() const { return length - zerosSkipped; }
};

}  // namespace

int NaturalCompare(int length1, const WCHAR* text1, int length2, const WCHAR* text2)
{
    // A null text or a negative length becomes an empty one here, so nothing below dereferences a
    // null pointer.
    Cursor c1 {text1, text1 && length1 > 0 ? length1 : 0};
    Cursor c2 {text2, text2 && length2 > 0 ? length2 : 0};
    bool inNumber = false;
    int digitDifference = 0;  // first differing digit of the current number
    int zeroDifference = 0;   // the number with more leading zeros sorts first

    while (!c1.atEnd() && !c2.atEnd()) {
        int zeros1 = 0;
        int zeros2 = 0;
        // Zeros are skipped only where a number begins; inside one they count, as in "100".
        if (!inNumber) {
            if (isDigit(c1.text[c1.pos]))
                zeros1 = c1.skipLeadingZeros();
            if (isDigit(c2.text[c2.pos]))
                zeros2 = c2.skipLeadingZeros();
        }
        char16_t ch1 = c1.text[c1.pos];
        char16_t ch2 = c2.text[c2.pos];
        bool digit1 = isDigit(ch1);
        bool digit2 = isDigit(ch2);
        int w1 = digit1 ? ch1 : weightOf(ch1);
        int w2 = digit2 ? ch2 : weightOf(ch2);

        if (inNumber) {
            if (digit1 && digit2) {
                // Only the most significant difference counts: 129 against 135 keeps 2 - 3 = -1
                // and ignores the 9 and the 5.
                if (digitDifference == 0)
                    digitDifference = w1 - w2;
            } else if (digit1) {
                // The first number goes on while the second has ended, so it has more digits and
                // is larger: "10a" sorts after "2a" although 1 is below 2.
                return 1;
            } else if (digit2) {
                return -1;
            } else {
                // Both numbers ended together. The value decides first, then the leading zeros,
                // and only then the characters that follow: "01b" sorts before "1a".
                if (digitDifference != 0)
                    return digitDifference;
                if (zeroDifference != 0)
                    return zeroDifference;
                if (w1 != w2)
                    return w1 - w2;
                inNumber = false;
            }
        } else if (digit1 && digit2) {
            inNumber = true;
            digitDifference = w1 - w2;
            // Reversed on purpose, to put more zeros first: "01" against "1" gives 0 - 1 = -1.
            zeroDifference = zeros2 - zeros1;
        } else if (w1 != w2) {
            // A digit against a non-digit always ends up here, because no non-digit has a weight
            // from 48 to 57.
            return w1 - w2;
        }
        ++c1.pos;
        ++c2.pos;
    }

    int effective1 = c1.effectiveLength();
    int effective2 = c2.effectiveLength();
    // A text ended inside a number, so the loop never settled it. For "file10" against "file2" the
    // remembered difference is -1, but the first text still has a digit left and the result is 1.
    if (inNumber) {
        if (effective2 < effective1 && !c1.atEnd() && isDigit(c1.text[c1.pos]))
            return 1;
        if (effective1 < effective2 && !c2.atEnd() && isDigit(c2.text[c2.pos]))
            return -1;
        if (digitDifference != 0)
            return digitDifference;
        if (zeroDifference != 0)
            return zeroDifference;
    }
    // Everything compared so far was equal, so the text that ended first sorts first: "file"
    // against "file2" gives 4 - 5 = -1.
    return effective1 - effective2;
}
