// Text helpers: positional substitution, numbers to and from wide text, forbidden characters.
#include "zellibs/zelutils/text/Formats.h"

#include <cfloat>
#include <charconv>
#include <cstdarg>
#include <string>
#include <string_view>

#include "zellibs/zelutils/log/Log.h"

namespace {

// The limit is inclusive: 100 texts are accepted and 101 give empty text. The variadic form tests
// it before it reads an argument, and formatIndexed tests it again for the vector forms.
constexpr int kMaxIndexedArgs = 100;

// The range from tab to carriage return also takes in line feed, vertical tab and form feed.
bool isBlank(WCHAR c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}
// ASCII digits only, so subtracting u'0' from an accepted character always yields 0 to 9.
bool isDigit(WCHAR c)
{
    return c >= u'0' && c <= u'9';
}

// The index inside a brace pair, read the way the C library's atoi reads text: blanks, a sign,
// digits, the rest ignored. Values too large for an index saturate so they are never found.
long long readIndex(const std::u16string& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    // Digits stop counting once the value reaches 2^40, so it stays below about 1.1e13: far past
    // any accepted index, yet unable to overflow or to break the negation below.
    long long value = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) {
        if (value < (1LL << 40))
            value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

// Scans the pattern once with two states, outside and inside a brace pair. False may leave a
// partial result behind, which formatIndexed clears. A brace still open when the pattern ends is
// dropped with its index: "x{1" gives "x".
bool substitute(std::u16string& result, const WCHAR* pattern, const std::vector<const WCHAR*>& texts)
{
    bool open = false;
    std::u16string index;
    for (const WCHAR* p = pattern; *p; ++p) {
        WCHAR c = *p;
        if (!open) {
            if (c == u'{') {
                open = true;
                index.clear();
            } else {
                result += c;
            }
        } else if (c == u'{') {
            // A second brace closes the state whatever was collected, so "a{1{b" gives "a{b" just
            // as "a{{b" does.
            result += u'{';
            open = false;
        } else if (c == u'}') {
            open = false;
            // An empty pair reads as 0 and fails below, while "{2x}" and "{ 2 }" both read as 2.
            long long n = readIndex(index);
            // A negative index compares as a huge unsigned one: unknown like any past the count.
            if (n <= 0 || static_cast<unsigned long long>(n) > texts.size())
                return false;
            if (const WCHAR* text = texts[static_cast<size_t>(n - 1)])
                result += text;
        } else {
            index += c;
        }
    }
    return true;
}

// The result is built apart and assigned last, so the pattern or a text may point into the buffer
// of `out` itself.
void formatIndexed(CString& out, const WCHAR* pattern, const std::vector<const WCHAR*>& texts)
{
    std::u16string result;
    // The order matters: substitute dereferences the pattern at once, so the null test has to come
    // first.
    if (pattern == nullptr || texts.size() > kMaxIndexedArgs || !substitute(result, pattern, texts))
        result.clear();
    out = CString(std::move(result));
}

// Blanks, a sign and decimal digits, as the C scanner reads an integer. False when no digit follows.
bool scanInteger(const WCHAR* text, bool& negative, unsigned long long& magnitude, bool& overflow)
{
    // Every output is set before the first return, so callers never read an undefined value.
    negative = false;
    magnitude = 0;
    overflow = false;
    if (text == nullptr)
        return false;
    const WCHAR* p = text;
    while (isBlank(*p))
        ++p;
    if (*p == u'+' || *p == u'-')
        negative = *p++ == u'-';
    if (!isDigit(*p))
        return false;
    for (; isDigit(*p); ++p) {
        unsigned digit = static_cast<unsigned>(*p - u'0');
        // Tests before multiplying, since the product itself could wrap. With 1844674407370955161
        // read so far, a digit 5 still fits in 64 bits and a digit 6 does not. The flag stays set
        // once raised, and the magnitude is then meaningless.
        if (magnitude > (~0ULL - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    return true;
}

// Reads a signed number whose magnitude is at most `maxPositive` (one more when negative).
template <typename T> bool parseSigned(const WCHAR* text, T& out, unsigned long long maxPositive)
{
    // Cleared first, so each failing return leaves 0 in `out`.
    out = 0;
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
    if (!scanInteger(text, negative, magnitude, overflow) || overflow)
        return false;
    // Two's complement reaches one further below zero: for int, "-2147483648" passes and
    // "2147483648" fails.
    if (magnitude > maxPositive + (negative ? 1 : 0))
        return false;
    // The lowest value has a magnitude that T cannot hold, so it is built as -2147483647 - 1 for
    // int rather than by negating 2147483648.
    if (negative)
        out = magnitude == maxPositive + 1 ? static_cast<T>(-static_cast<T>(maxPositive) - 1)
                                           : static_cast<T>(-static_cast<T>(magnitude));
    else
        out = static_cast<T>(magnitude);
    return true;
}

// A 64-bit value needs at most 20 characters with its sign, so the buffer cannot run out and the
// error code is not tested. to_chars writes no NUL; result.ptr marks the end.
template <typename T> CString decimalText(T value)
{
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return CString(std::u16string(buffer, result.ptr));
}

}  // namespace

void formatIndexedArgs(CString& out, const WCHAR* pattern, int count, ...)
{
    std::vector<const WCHAR*> texts;
    if (count < 0 || count > kMaxIndexedArgs) {
        out.Empty();
        return;
    }
    va_list args;
    va_start(args, count);
    // Variadic arguments are not converted, so each one must already be a const WCHAR*; `count` is
    // the only thing that bounds this loop.
    for (int i = 0; i < count; ++i)
        texts.push_back(va_arg(args, const WCHAR*));
    va_end(args);
    formatIndexed(out, pattern, texts);
}

void formatIndexedArgs(CString& out, const WCHAR* pattern, const std::vector<CString>& texts)
{
    // These pointers are borrowed from the strings in `texts`, which outlive the call.
    std::vector<const WCHAR*> pointers;
    pointers.reserve(texts.size());
    for (const CString& text : texts)
        pointers.push_back(text.GetString());
    formatIndexed(out, pattern, pointers);
}

void formatIndexedArgs(CString& out, const WCHAR* pattern, std::initializer_list<CString> texts)
{
    // The explicit vector selects the vector overload. Passing `texts` on as it is would call this
    // same function without end.
    formatIndexedArgs(out, pattern, std::vector<CString>(texts));
}

bool parseInt(const WCHAR* text, int& out)
{
    return parseSigned(text, out, 0x7FFFFFFFULL);
}

bool parseInt64(const WCHAR* text, std::int64_t& out)
{
    return parseSigned(text, out, 0x7FFFFFFFFFFFFFFFULL);
}

bool parseUInt(const WCHAR* text, unsigned int& out)
{
    out = 0;
    bool negative = false;
    bool overflow = false;
    unsigned long long magnitude = 0;
    // The range applies to the magnitude, before the sign: "-4294967295" gives 1, while
    // "-4294967296" fails.
    if (!scanInteger(text, negative, magnitude, overflow) || overflow || magnitude > 0xFFFFFFFFULL)
        return false;
    unsigned int value = static_cast<unsigned int>(magnitude);
    out = negative ? 0u - value : value;
    return true;
}

bool parseDouble(const WCHAR* text, double& out)
{
    out = 0;
    if (text == nullptr)
        return false;
    std::u16string wide(text);
    while (!wide.empty() && isBlank(wide.back()))
        wide.pop_back();
    // Only the first comma changes: "1,5" reads as 1.5, while "1,234,5" keeps its second comma and
    // fails at the end test.
    size_t comma = wide.find(u',');
    if (comma != std::u16string::npos)
        wide[comma] = u'.';
    size_t start = 0;
    while (start < wide.size() && isBlank(wide[start]))
        ++start;
    // Only plain decimal numbers: an optional sign, then a digit or ".". Any other character
    // (non-ASCII included) is left unread, which makes the text invalid.
    std::string narrow;
    // Tested before narrowing, because the cast keeps only the low byte: U+0131 would turn into
    // the digit "1".
    for (size_t i = start; i < wide.size(); ++i) {
        if (wide[i] >= 0x80)
            return false;
        narrow += static_cast<char>(wide[i]);
    }
    size_t first = 0;
    bool negative = false;
    // from_chars refuses a leading "+", so the sign is taken off here and applied afterwards.
    if (!narrow.empty() && (narrow[0] == '+' || narrow[0] == '-')) {
        negative = narrow[0] == '-';
        first = 1;
    }
    // Keeps out "inf" and "nan", which from_chars would accept, and a second sign as in "+-5".
    if (first >= narrow.size() || !(isDigit(static_cast<WCHAR>(narrow[first])) || narrow[first] == '.'))
        return false;
    double value = 0;
    const char* end = narrow.data() + narrow.size();
    auto result = std::from_chars(narrow.data() + first, end, value, std::chars_format::general);
    // Both tests are needed: "1e400" is out of range, while "12abc" converts but stops early. An
    // exponent is allowed, so "2e3" gives 2000.
    if (result.ec != std::errc() || result.ptr != end)
        return false;
    if (negative)
        value = -value;
    out = value;
    return true;
}

CString intToString(int value)
{
    return decimalText(value);
}
CString uintToString(unsigned int value)
{
    return decimalText(value);
}
CString int64ToString(std::int64_t value)
{
    return decimalText(value);
}

CString doubleToString(double value)
{
    if (value == DBL_MAX)
        return CString();
    // "%.12lf": 309 integer digits at most, the point and twelve decimals.
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 12);
    std::string text(buffer, result.ptr);
    // Infinity and NaN have no point and skip the trimming. For 100 the zeros after the point go
    // first, the point stops the loop before the integer digits, and then it is removed too.
    if (text.find('.') != std::string::npos) {
        size_t length = text.size();
        while (length > 1 && text[length - 1] == '0')
            --length;
        if (length > 1 && text[length - 1] == '.')
            --length;
        text.resize(length);
    }
    return CString(std::u16string(text.begin(), text.end()));
}

// kPath is kFileName without the colon and the two slashes, which a path needs. kStrict adds "!",
// "#" and "+" to kNames but allows parentheses.
CString getInvalidChars(int kind)
{
    static const WCHAR kNames[] = u",?%*@$%^&'\"\\/|~;[]{}()<>`\t\r\n=";
    static const WCHAR kStrict[] = u"!,?%*@#$%^&'\"\\/|~;[]{}<>`\t\r\n+=";
    static const WCHAR kFileName[] = u"<>\"?*:\\/|\t\r\n";
    static const WCHAR kPath[] = u"<>\"?*|\t\r\n";
    static const WCHAR kText[] = u",|{}\t\r\n";
    switch (kind) {
    case 1:
        return CString(kNames);
    case 13:
    case 20:
        return CString(kStrict);
    case 17:
        return CString(kFileName);
    case 18:
        return CString(kPath);
    default:
        // Kinds 13, 17 and 18 have been answered above, so this range covers the remaining ones
        // from 2 to 19.
        if (kind >= 2 && kind <= 19)
            return CString(kText);
        DBGCHK("getInvalidChars: unknown field kind");
        return CString(kStrict);
    }
}

bool isValidText(const WCHAR* text, int maxLength, int kind)
{
    if (text == nullptr || *text == 0)
        return false;
    std::u16string_view value(text);
    // A negative limit is refused before the cast, which would turn it into a huge one that every
    // text satisfies.
    if (maxLength < 0 || value.size() > static_cast<size_t>(maxLength))
        return false;
    // The temporary CString lives until the end of this full expression, so its characters stay
    // valid during the search.
    return value.find_first_of(getInvalidChars(kind).str()) == std::u16string_view::npos;
}
