/*
 * Parses, prints and compares dotted version numbers, and parses dates; one digit reader serves
 * both parsers. Version parsing collects its parts in a separate list and assigns the target only
 * once the whole text is accepted. Date parsing clears its record first and fills it before the
 * final range check, so callers must go by the returned flag.
 */
#include "source/kx/core/model/VersionNumber.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "zellibs/zelutils/log/Log.h"

namespace {

bool isDigit(WCHAR ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Reads the digits at the start of `piece` (after blanks) as the C library's decimal conversion
// does: no digits read as 0, anything after them is ignored. False when the number passes `limit`.
bool readDecimal(const std::u16string_view piece, std::uint64_t limit, std::uint64_t& value)
{
    value = 0;
    size_t at = 0;
    while (at < piece.size() && (piece[at] == u' ' || piece[at] == u'\t'))
        ++at;
    for (; at < piece.size() && isDigit(piece[at]); ++at) {
        value = value * 10 + static_cast<std::uint64_t>(piece[at] - u'0');
        // Checked after every digit, so the value is at most `limit` before the next
        // multiplication and, with the 16-bit and 31-bit limits used here, cannot wrap in 64 bits.
        if (value > limit)
            return false;
    }
    return true;
}

}  // namespace

VersionNumber::VersionNumber(const CString& text)
{
    // The result can be ignored: a refusal leaves the still empty list as it is.
    parseVersion(*this, text);
}

std::int32_t VersionNumber::getPart(int index) const
{
    if (index < 0 || index >= getPartCount())
        return 0;
    return parts_[static_cast<size_t>(index)];
}

bool isVersionText(const CString& text)
{
    for (WCHAR ch : text.str()) {
        if (!isDigit(ch) && ch != u'.')
            return false;
    }
    return true;
}

bool parseVersion(VersionNumber& target, const CString& text)
{
    if (text.IsEmpty() || !isVersionText(text))
        return false;
    std::vector<std::int32_t> parts;
    const std::u16string_view all(text.str());
    size_t start = 0;
    // The bound is inclusive so that the last piece ends the loop itself: for "1..2" start runs 0,
    // 2, 3 and then 5, past the size 4. The piece at 2 is empty and is skipped.
    while (start <= all.size()) {
        size_t dot = all.find(u'.', start);
        if (dot == std::u16string_view::npos)
            dot = all.size();
        if (dot > start) {
            std::uint64_t value = 0;
            // This limit makes the cast to a signed part below lossless.
            if (!readDecimal(all.substr(start, dot - start), std::numeric_limits<std::int32_t>::max(), value)) {
                LogPrintf(u"Version %s refused: a part passes the 32-bit range", text.GetString());
                return false;
            }
            parts.push_back(static_cast<std::int32_t>(value));
        }
        start = dot + 1;
    }
    target = VersionNumber(std::move(parts));
    return true;
}

VersionNumber versionFromParts(std::int32_t major, std::int32_t minor, std::int32_t patch, std::int32_t revision)
{
    std::vector<std::int32_t> parts = {major, minor, patch};
    if (revision != 0)
        parts.push_back(revision);
    return VersionNumber(std::move(parts));
}

CString versionToString(const VersionNumber& version)
{
    CString text;
    for (std::int32_t part : version.parts()) {
        if (!text.IsEmpty())
            text += u'.';
        text.AppendFormat(u"%d", part);
    }
    return text;
}

int compareVersions(const VersionNumber& a, const VersionNumber& b)
{
    const int common = std::min(a.getPartCount(), b.getPartCount());
    for (int i = 0; i < common; ++i) {
        if (a.getPart(i) != b.getPart(i))
            return a.getPart(i) < b.getPart(i) ? -1 : 1;
    }
    const VersionNumber& longer = a.getPartCount() > b.getPartCount() ? a : b;
    for (int i = common; i < longer.getPartCount(); ++i) {
        if (longer.getPart(i) != 0)
            return &longer == &a ? 1 : -1;
    }
    return 0;
}

std::pair<bool, int> hasNonZeroVersionPart(const VersionNumber& version)
{
    for (int i = 0; i < version.getPartCount(); ++i) {
        if (version.getPart(i) != 0)
            return {true, i};
    }
    return {false, version.getPartCount()};
}

bool parseDate(const CString& text, SYSTEMTIME& date)
{
    std::memset(&date, 0, sizeof date);
    const std::u16string_view all(text.str());
    const size_t first = all.find(u'-');
    if (first == std::u16string_view::npos)
        return false;
    const size_t second = all.find(u'-', first + 1);
    if (second == std::u16string_view::npos)
        return false;
    constexpr std::uint64_t kWordLimit = std::numeric_limits<WORD>::max();
    std::uint64_t year = 0, month = 0, day = 0;
    // Digits end a piece, so "2024-5-07 10" gives day 7; an empty piece reads as 0 and fails the
    // range check below.
    if (!readDecimal(all.substr(0, first), kWordLimit, year) ||
        !readDecimal(all.substr(first + 1, second - first - 1), kWordLimit, month) ||
        !readDecimal(all.substr(second + 1), kWordLimit, day)) {
        LogPrintf(u"Date %s refused: a piece passes the 16-bit range", text.GetString());
        return false;
    }
    // Stored before the ranges are checked: "2024-13-01" returns false with month 13 in the
    // record.
    date.wYear = static_cast<WORD>(year);
    date.wMonth = static_cast<WORD>(month);
    date.wDay = static_cast<WORD>(day);
    return year >= 2000 && year <= 3000 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}
