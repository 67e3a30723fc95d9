// Version numbers as the installer handles them everywhere (program, revision, features, bulletin,
// installed log): a list of signed 32-bit parts, most significant first, written as decimal
// numbers joined by ".". A list may be empty; parts it lacks count as 0. Also the date parser of
// the revision date.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

class VersionNumber {
public:
    VersionNumber() = default;
    explicit VersionNumber(std::vector<std::int32_t> parts) : parts_(std::move(parts)) { }
    // Parsed by parseVersion; a text it refuses gives the empty list.
    explicit VersionNumber(const CString& text);

    // 0 past the end of the list (and for a negative index).
    std::int32_t getPart(int index) const;
    int getPartCount() const { return static_cast<int>(parts_.size()); }
    const std::vector<std::int32_t>& parts() const { return parts_; }

    // Part by part, length included: 1.2 and 1.2.0 differ here (compareVersions finds them equal).
    friend bool operator==(const VersionNumber&, const VersionNumber&) = default;

private:
    std::vector<std::int32_t> parts_;
};

// Digits and "." only; an empty text passes.
bool isVersionText(const CString& text);
// Splits at "." and skips empty pieces: "1..2" is 1.2, "." the empty list. False, with `target`
// untouched, for an empty text, any other character, or a part past the 32-bit signed range.
bool parseVersion(VersionNumber& target, const CString& text);
// major.minor.patch, then the revision only when it is not 0.
VersionNumber versionFromParts(std::int32_t major, std::int32_t minor, std::int32_t patch, std::int32_t revision);
// "1.2.0"; empty for the empty list.
CString versionToString(const VersionNumber& version);
// -1, 0 or 1. Parts past the shorter list count only when they are not 0: 1.2 equals 1.2.0.0.
int compareVersions(const VersionNumber& a, const VersionNumber& b);
// true and the index of the first part that is not 0; false and the part count when all are 0.
std::pair<bool, int> hasNonZeroVersionPart(const VersionNumber& version);

// "year-month-day": year 2000 to 3000, month 1 to 12, day 1 to 31 (not checked against the
// month). The record is zeroed first; only year, month and day are filled. A piece past the
// 16-bit range of its field refuses the text.
bool parseDate(const CString& text, SYSTEMTIME& date);
