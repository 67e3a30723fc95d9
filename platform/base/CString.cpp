// CString members. Indexes and counts out of range are clamped the way the device's framework
// clamps them, so that callers never reach outside the text.
#include "platform/base/CString.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/Format.h"
#include "platform/base/WinError.h"

namespace {

// Null text becomes an empty view, so the members that take a pointer treat null like an empty
// string; constructing the view from null directly would be undefined. The view ends at the first
// NUL and borrows the caller's memory.
std::u16string_view viewOf(const WCHAR* text)
{
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Needs a length of zero or more, since std::clamp requires ordered bounds. Negative values become
// 0 and values beyond the text become its length.
int clampToLength(std::int64_t value, int length)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, length));
}

// Blanks that Trim() removes: the white-space characters of the device's character types.
bool isBlank(WCHAR ch)
{
    if (ch == u' ' || (ch >= 0x09 && ch <= 0x0D))
        return true;
    // Other units below 0x85 are settled here, so ordinary ASCII text skips the longer list of
    // tests.
    if (ch < 0x85)
        return false;
    return ch == 0x85 || ch == 0xA0 || ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

// Reduces a comparison to -1, 0 or 1, because the standard compare promises only the sign of its
// result.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

}  // namespace

CString::CString(const char* text)
{
    if (!text || !*text)
        return;
    // Building a string must not disturb the reason of a failure the caller is about to report.
    const DWORD savedError = GetLastError();
    // With a length of -1 the terminator is converted and counted too: "ab" reports 3 units, of
    // which 2 are stored. A result of 1 or less therefore means failure or no text, and the string
    // stays empty.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (units > 1) {
        std::vector<WCHAR> buffer(static_cast<size_t>(units));
        const int written = MultiByteToWideChar(CP_ACP, 0, text, -1, buffer.data(), units);
        if (written > 1)
            s_.assign(buffer.data(), static_cast<size_t>(written - 1));
    }
    SetLastError(savedError);
}

// Unlike the clamping members, this throws for a bad index, including the index equal to the
// length, so the terminator cannot be read here.
WCHAR CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        throw std::out_of_range("CString::GetAt index outside the text");
    return s_[static_cast<size_t>(index)];
}

// Writing a NUL does not shorten the text; ReleaseBuffer with a negative length is what cuts at
// the first NUL.
void CString::SetAt(int index, WCHAR ch)
{
    if (index < 0 || index >= GetLength())
        throw std::out_of_range("CString::SetAt index outside the text");
    s_[static_cast<size_t>(index)] = ch;
}

int CString::Compare(const WCHAR* other) const
{
    return sign(std::u16string_view(s_).compare(viewOf(other)));
}

int CString::CompareNoCase(const WCHAR* other) const
{
    return compareNoCase(s_, viewOf(other));
}

CString CString::Left(int count) const
{
    return CString(s_.substr(0, static_cast<size_t>(clampToLength(count, GetLength()))));
}

CString CString::Right(int count) const
{
    const int n = clampToLength(count, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(n)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// The start is clamped first, so the remaining length is never negative. On "abcde", Mid(3, 10)
// gives "de", while Mid(-2, 3) gives "abc": a negative start moves to 0 without reducing the
// count.
CString CString::Mid(int first, int count) const
{
    const int start = clampToLength(first, GetLength());
    const int n = clampToLength(count, GetLength() - start);
    return CString(s_.substr(static_cast<size_t>(start), static_cast<size_t>(n)));
}

int CString::Find(WCHAR ch, int start) const
{
    if (start < 0 || start >= GetLength())
        return -1;
    const size_t at = s_.find(ch, static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Find(const WCHAR* sub, int start) const
{
    // A start equal to the length is allowed here, unlike in the single-unit search: an empty or
    // null sub is found at the start itself, so on "abc" a search from 3 returns 3.
    if (start < 0 || start > GetLength())
        return -1;
    const size_t at = s_.find(viewOf(sub), static_cast<size_t>(start));
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::ReverseFind(WCHAR ch) const
{
    const size_t at = s_.rfind(ch);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::FindOneOf(const WCHAR* chars) const
{
    const std::u16string_view set = viewOf(chars);
    if (set.empty())
        return -1;
    const size_t at = s_.find_first_of(set);
    return at == std::u16string::npos ? -1 : static_cast<int>(at);
}

int CString::Replace(WCHAR from, WCHAR to)
{
    // Equal units report 0 replacements even when the unit occurs in the text.
    if (from == to)
        return 0;
    int count = 0;
    for (WCHAR& ch : s_) {
        if (ch == from) {
            ch = to;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const WCHAR* from, const WCHAR* to)
{
    const std::u16string_view old = viewOf(from);
    // An empty search text would match at the same position forever, since the position advances
    // by its size.
    if (old.empty())
        return 0;
    const std::u16string_view replacement = viewOf(to);
    std::u16string result;
    int count = 0;
    size_t pos = 0;
    // The search resumes behind each match in the unchanged source, so inserted text is never
    // searched again: replacing "aa" by "b" in "aaa" gives "ba" and a count of 1.
    for (size_t at = s_.find(old); at != std::u16string::npos; at = s_.find(old, pos)) {
        result.append(s_, pos, at - pos);
        result.append(replacement);
        pos = at + old.size();
        ++count;
    }
    if (count == 0)
        return 0;
    result.append(s_, pos, std::u16string::npos);
    s_ = std::move(result);
    return count;
}

int CString::Remove(WCHAR ch)
{
    const size_t before = s_.size();
    std::erase(s_, ch);
    return static_cast<int>(before - s_.size());
}

int CString::Insert(int index, WCHAR ch)
{
    s_.insert(static_cast<size_t>(clampToLength(index, GetLength())), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const WCHAR* text)
{
    s_.insert(static_cast<size_t>(clampToLength(index, GetLength())), viewOf(text));
    return GetLength();
}

// On "abcde", Delete(3, 5) removes the two units left and returns the new length, 3.
int CString::Delete(int index, int count)
{
    const int start = clampToLength(index, GetLength());
    const int n = clampToLength(count, GetLength() - start);
    s_.erase(static_cast<size_t>(start), static_cast<size_t>(n));
    return GetLength();
}

CString& CString::MakeLower()
{
    for (WCHAR& ch : s_)
        ch = towlowerDevice(ch);
    return *this;
}

CString& CString::MakeUpper()
{
    for (WCHAR& ch : s_)
        ch = towupperDevice(ch);
    return *this;
}

CString& CString::Trim()
{
    return TrimRight().TrimLeft();
}

CString& CString::TrimLeft()
{
    const auto it = std::find_if_not(s_.begin(), s_.end(), isBlank);
    s_.erase(s_.begin(), it);
    return *this;
}

CString& CString::TrimRight()
{
    const auto it = std::find_if_not(s_.rbegin(), s_.rend(), isBlank);
    // The base of the reverse iterator is just past the last unit kept; for text of blanks alone
    // it is the beginning, so everything goes.
    s_.erase(it.base(), s_.end());
    return *this;
}

CString& CString::Trim(WCHAR ch)
{
    return TrimRight(ch).TrimLeft(ch);
}

CString& CString::TrimLeft(WCHAR ch)
{
    const size_t at = s_.find_first_not_of(ch);
    s_.erase(0, at == std::u16string::npos ? s_.size() : at);
    return *this;
}

CString& CString::TrimRight(WCHAR ch)
{
    const size_t at = s_.find_last_not_of(ch);
    // The cut falls after the last other unit: trimming x from "xxabxx" finds b at 3 and erases
    // from 4. When no other unit exists, the whole text is erased.
    s_.erase(at == std::u16string::npos ? 0 : at + 1);
    return *this;
}

CString& CString::TrimLeft(const WCHAR* chars)
{
    const std::u16string_view set = viewOf(chars);
    // An empty or null set removes nothing; it does not fall back to trimming blanks.
    if (set.empty())
        return *this;
    const size_t at = s_.find_first_not_of(set);
    s_.erase(0, at == std::u16string::npos ? s_.size() : at);
    return *this;
}

CString& CString::TrimRight(const WCHAR* chars)
{
    const std::u16string_view set = viewOf(chars);
    if (set.empty())
        return *this;
    const size_t at = s_.find_last_not_of(set);
    s_.erase(at == std::u16string::npos ? 0 : at + 1);
    return *this;
}

// Returns the next token at or after `start` and moves `start` past its delimiter; at the end it
// returns empty text and sets `start` to -1. Without delimiters the rest of the text is one token,
// and `start` still moves to the end so that a loop over the tokens ends.
CString CString::Tokenize(const WCHAR* delimiters, int& start) const
{
    if (start < 0 || start >= GetLength()) {
        start = -1;
        return CString();
    }
    const std::u16string_view set = viewOf(delimiters);
    if (set.empty()) {
        CString rest(s_.substr(static_cast<size_t>(start)));
        start = GetLength();
        return rest;
    }
    // Leading delimiters are skipped, so empty tokens are never returned between them. With a
    // comma as delimiter, ",,a,b" yields "a" and start 4, then "b" and start 6; the next call sets
    // -1.
    const size_t from = s_.find_first_not_of(set, static_cast<size_t>(start));
    if (from == std::u16string::npos) {
        start = -1;
        return CString();
    }
    size_t until = s_.find_first_of(set, from);
    if (until == std::u16string::npos)
        until = s_.size();
    start = static_cast<int>(until) + 1;
    return CString(s_.substr(from, until - from));
}

void CString::Format(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is complete before it replaces the text, so an argument may point into this
    // string's own text.
    s_ = platform::formatV(format, args);
    va_end(args);
}

void CString::FormatV(const WCHAR* format, va_list args)
{
    s_ = platform::formatV(format, args);
}

void CString::AppendFormat(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    s_ += platform::formatV(format, args);
    va_end(args);
}

// Growing changes the string's real length and fills the new units with zeros, so call
// ReleaseBuffer after writing. For "abc", a minimum of 10 adds seven zeros; writing "hello" with
// its NUL and releasing with -1 leaves 5 units. A smaller minimum never shortens the text.
WCHAR* CString::GetBuffer(int minLength)
{
    if (minLength > GetLength())
        s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

WCHAR* CString::GetBufferSetLength(int length)
{
    // A negative length becomes 0; cast directly, it would turn into a huge size.
    s_.resize(static_cast<size_t>(std::max(length, 0)));
    return s_.data();
}

void CString::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // Measures up to the first NUL; the string's own terminator stops the scan when the buffer
        // was filled completely.
        s_.resize(std::u16string_view(s_.c_str()).size());
    } else if (static_cast<size_t>(newLength) < s_.size()) {
        // Only shortens: a length beyond the current size is ignored.
        s_.resize(static_cast<size_t>(newLength));
    }
}
