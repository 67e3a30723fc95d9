// The formatter of the device's printf dialect, shared by wide and narrow formats.
// Integers, characters, texts and pointers are written here; floating-point numbers are handed,
// one conversion at a time, to the C library under the "C" locale.
#include "platform/base/Format.h"

#include <locale.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"

namespace {

// Width and precision beyond this are cut to it, so that a stray format cannot ask for gigabytes.
constexpr int kMaxField = 1 << 20;

// The size prefix of a conversion, which picks the type read from the argument list. Long, Int32
// and Wide read a plain int for the integer conversions, as Default does. For texts and
// characters, Short, Long and Wide choose narrow or wide instead.
enum class Size { Default, Short, Long, LongLong, Int32, Int64, PtrSize, Wide };

// What the flags, width, precision and size prefix of one conversion said; each conversion starts
// from a fresh one. The width is never negative: a negative `*` width is stored as `left` plus its
// absolute value. A precision of -1 must stay distinct from 0, because "%.0d" prints nothing for 0
// while "%d" prints "0".
struct Field {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;  // -1: none given
    Size size = Size::Default;
};

// Narrow text joins a wide result, and wide text a narrow one, through the device's ANSI page.
void appendText(std::u16string& out, const char* text, size_t length)
{
    // The conversion call rejects a length of 0 as an invalid parameter, so an empty text ends
    // here.
    if (length == 0)
        return;
    const int n = static_cast<int>(std::min<size_t>(length, INT32_MAX));
    // An output size of 0 only asks for the number of units; the second call fills a buffer of
    // exactly that size. As the length is passed explicitly, no terminating NUL gets into the
    // result.
    const int units = MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0);
    if (units <= 0)
        return;
    std::vector<WCHAR> buffer(static_cast<size_t>(units));
    const int written = MultiByteToWideChar(CP_ACP, 0, text, n, buffer.data(), units);
    if (written > 0)
        out.append(buffer.data(), static_cast<size_t>(written));
}

void appendText(std::string& out, const char16_t* text, size_t length)
{
    if (length == 0)
        return;
    const int n = static_cast<int>(std::min<size_t>(length, INT32_MAX));
    // The two trailing nulls are required: when the ANSI page is UTF-8, the call refuses a default
    // character or a used-default flag.
    const int bytes = WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    std::vector<char> buffer(static_cast<size_t>(bytes));
    const int written = WideCharToMultiByte(CP_ACP, 0, text, n, buffer.data(), bytes, nullptr, nullptr);
    if (written > 0)
        out.append(buffer.data(), static_cast<size_t>(written));
}

// Chosen when the text already has the result's unit type; the units are copied without passing
// through a code page.
template <typename Ch> void appendText(std::basic_string<Ch>& out, const Ch* text, size_t length)
{
    out.append(text, length);
}

template <typename Ch> void appendAscii(std::basic_string<Ch>& out, std::string_view text)
{
    // ASCII has the same values in both unit types, so each character is widened directly.
    for (char c : text)
        out.push_back(static_cast<Ch>(static_cast<unsigned char>(c)));
}

// Length of a text of which at most `limit` units may be read (limit < 0: up to the NUL).
template <typename T> size_t boundedLength(const T* text, int limit)
{
    size_t n = 0;
    // The limit is tested before the unit is read, so "%.3s" works on an array of three units that
    // has no NUL.
    while ((limit < 0 || n < static_cast<size_t>(limit)) && text[n] != 0)
        ++n;
    return n;
}

// Formats one text. The methods share the argument list and append to `out_`, so each conversion
// must read its arguments in format order: `*` width, `*` precision, then the value. An object
// serves for a single run, since the result is moved out at the end.
template <typename Ch> class Formatter {
public:
    explicit Formatter(va_list* args) : args_(args) { }

    std::basic_string<Ch> run(const Ch* format)
    {
        if (!format)
            return out_;
        const Ch* p = format;
        while (*p) {
            if (*p != '%') {
                out_.push_back(*p++);
                continue;
            }
            p = conversion(p);
        }
        // `out_` is a member, so without the explicit move the whole text would be copied.
        return std::move(out_);
    }

private:
    // Reads decimal digits and moves `p` past them. No digits give 0, so "%.d" means a precision
    // of 0.
    static int readNumber(const Ch*& p)
    {
        int value = 0;
        while (*p >= '0' && *p <= '9') {
            // Cutting at every step keeps the product small (at most 1048576 * 10 + 9), so a long
            // run of digits cannot overflow the int.
            value = std::min(value * 10 + static_cast<int>(*p - '0'), kMaxField);
            ++p;
        }
        return value;
    }

    // Takes flags in any order and repeated. A leading 0 is consumed here as a flag, so "%08x"
    // gives `zero` and a width of 8.
    static const Ch* readFlags(const Ch* p, Field& field)
    {
        for (;; ++p) {
            switch (*p) {
            case '-':
                field.left = true;
                break;
            case '+':
                field.plus = true;
                break;
            case ' ':
                field.space = true;
                break;
            case '#':
                field.alt = true;
                break;
            case '0':
                field.zero = true;
                break;
            default:
                return p;
            }
        }
    }

    static const Ch* readSize(const Ch* p, Field& field)
    {
        // The three-unit prefixes must be tried before the single `I` below. The tests stop at the
        // first mismatch, so they do not read beyond the format's NUL.
        if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            field.size = Size::Int64;
            return p + 3;
        }
        if (p[0] == 'I' && p[1] == '3' && p[2] == '2') {
            field.size = Size::Int32;
            return p + 3;
        }
        switch (p[0]) {
        case 'I':
        case 'z':
            field.size = Size::PtrSize;
            return p + 1;
        case 'h':
            field.size = Size::Short;
            return p + 1;
        case 'w':
            field.size = Size::Wide;
            return p + 1;
        case 'l':
            if (p[1] == 'l') {
                field.size = Size::LongLong;
                return p + 2;
            }
            field.size = Size::Long;
            return p + 1;
        default:
            return p;
        }
    }

    // Handles one conversion starting at '%'; returns where the format goes on.
    const Ch* conversion(const Ch* start)
    {
        Field field;
        const Ch* p = readFlags(start + 1, field);
        if (*p == '*') {
            const int w = va_arg(*args_, int);
            if (w < 0)
                field.left = true;
            // The negation is done in 64 bits because the lowest int has no positive counterpart
            // in 32. An argument of -5 gives a left-aligned field of width 5.
            field.width =
                    static_cast<int>(std::min<std::int64_t>(w < 0 ? -static_cast<std::int64_t>(w) : w, kMaxField));
            ++p;
        } else {
            field.width = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                const int prec = va_arg(*args_, int);
                // A negative `*` precision counts as none given.
                field.precision = prec < 0 ? -1 : std::min(prec, kMaxField);
                ++p;
            } else {
                field.precision = readNumber(p);
            }
        }
        p = readSize(p, field);
        // The format ended inside a conversion: "50%" prints its "%" as it stands. Returning `p`
        // itself, still at the NUL, lets the loop in `run` stop.
        if (!*p) {
            appendText(out_, start, static_cast<size_t>(p - start));
            return p;
        }
        if (!convert(static_cast<char16_t>(*p), field)) {
            // Unknown conversions, and %n, which would write through an argument, stay as they stand.
            appendText(out_, start, static_cast<size_t>(p + 1 - start));
        }
        return p + 1;
    }

    // Dispatches on the conversion letter. False means that nothing was written and no value
    // argument was read, so the caller can copy the specification unchanged; `*` arguments have
    // been consumed by then.
    bool convert(char16_t c, const Field& field)
    {
        switch (c) {
        case '%':
            out_.push_back('%');
            return true;
        case 'd':
        case 'i':
            signedInteger(field);
            return true;
        case 'u':
        case 'o':
        case 'x':
        case 'X':
            unsignedInteger(field, static_cast<char>(c));
            return true;
        case 'c':
        case 'C':
            character(field, wideArgument(field, c == 'C'));
            return true;
        case 's':
        case 'S':
            text(field, wideArgument(field, c == 'S'));
            return true;
        case 'p':
            pointer(field);
            return true;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            floating(field, static_cast<char>(c));
            return true;
        default:
            return false;
        }
    }

    // %s and %c take the format's own width; the upper-case letters the other one; h narrow, l and w wide.
    static bool wideArgument(const Field& field, bool upper)
    {
        if (field.size == Size::Short)
            return false;
        if (field.size == Size::Long || field.size == Size::Wide)
            return true;
        // With no deciding prefix, "%s" in a wide format takes wide text and "%S" narrow; in a
        // narrow format it is the reverse.
        return std::is_same_v<Ch, char16_t> != upper;
    }

    // Fills a field up to its width after its content has been written. `length` is the size of
    // that content, and `fieldStart` is where filling on the left goes in. Left-aligned fields get
    // spaces on the right whatever `fill` says.
    void pad(size_t length, const Field& field, size_t fieldStart, Ch fill = ' ')
    {
        if (static_cast<size_t>(field.width) <= length)
            return;
        const size_t count = static_cast<size_t>(field.width) - length;
        if (field.left) {
            out_.append(count, ' ');
        } else {
            out_.insert(fieldStart, count, fill);
        }
    }

    void signedInteger(const Field& field)
    {
        std::int64_t v = 0;
        switch (field.size) {
        case Size::Short:
            // A short arrives promoted to int; the cast cuts it back, so 65535 under "%hd" prints
            // -1.
            v = static_cast<short>(va_arg(*args_, int));
            break;
        case Size::LongLong:
        case Size::Int64:
            v = va_arg(*args_, long long);
            break;
        case Size::PtrSize:
            v = static_cast<std::int64_t>(va_arg(*args_, std::intptr_t));
            break;
        default:
            v = va_arg(*args_, int);
            break;  // on the device long is 32 bits wide
        }
        // Negating as unsigned also handles the lowest 64-bit value, whose magnitude does not fit
        // the signed type.
        const std::uint64_t magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        const char* sign = v < 0 ? "-" : field.plus ? "+" : field.space ? " " : "";
        integer(field, magnitude, 10, false, sign);
    }

    void unsignedInteger(const Field& field, char conv)
    {
        std::uint64_t v = 0;
        switch (field.size) {
        case Size::Short:
            v = static_cast<unsigned short>(va_arg(*args_, unsigned));
            break;
        case Size::LongLong:
        case Size::Int64:
            v = va_arg(*args_, unsigned long long);
            break;
        case Size::PtrSize:
            v = va_arg(*args_, std::uintptr_t);
            break;
        default:
            v = va_arg(*args_, unsigned);
            break;
        }
        const int base = conv == 'o' ? 8 : conv == 'u' ? 10 : 16;
        const char* prefix = "";
        // Zero takes no hexadecimal prefix. The leading 0 of "%#o" is a matter of digits and is
        // handled in `integer`.
        if (field.alt && v != 0 && base == 16)
            prefix = conv == 'X' ? "0X" : "0x";
        integer(field, v, base, conv == 'X', prefix);
    }

    // Writes prefix, precision zeros and digits, then pads. "%#06x" of 255 writes "0xff", 4 units,
    // and the 2 missing zeros go in after the prefix: "0x00ff".
    void integer(const Field& field, std::uint64_t v, int base, bool upper, const char* prefix)
    {
        const char* digitSet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        // The longest case, a 64-bit value in octal, needs 22 digits.
        char buffer[24];
        int n = 0;
        // Digits come out lowest first and are written back in reverse below. A value of 0 yields
        // none, which is why `n` can be 0 afterwards.
        for (std::uint64_t rest = v; rest != 0; rest /= static_cast<unsigned>(base)) {
            buffer[n++] = digitSet[rest % static_cast<unsigned>(base)];
        }
        // "%.5d" of 42 has 2 digits and gets 3 zeros: "00042".
        size_t zeros = field.precision > n ? static_cast<size_t>(field.precision - n) : 0;
        if (field.precision < 0 && n == 0)
            zeros = 1;  // 0 prints as "0" unless a precision of 0 asks for nothing
        // The alternate octal form needs one leading 0: 8 prints as "010". If precision has
        // already put zeros in front, none is added.
        if (base == 8 && field.alt && zeros == 0 && (n == 0 || buffer[n - 1] != '0'))
            zeros = 1;
        const std::string_view pre(prefix);
        const size_t length = pre.size() + zeros + static_cast<size_t>(n);
        const size_t fieldStart = out_.size();
        appendAscii(out_, pre);
        const size_t digitsStart = out_.size();
        out_.append(zeros, '0');
        while (n > 0)
            out_.push_back(static_cast<Ch>(buffer[--n]));
        // A precision or left alignment switches the 0 flag off; padding is then spaces outside
        // the sign or prefix.
        const bool zeroFill = field.zero && !field.left && field.precision < 0;
        pad(length, field, zeroFill ? digitsStart : fieldStart, zeroFill ? '0' : ' ');
    }

    void character(const Field& field, bool wide)
    {
        // Both character types are promoted to int when passed, so one read serves both.
        const int value = va_arg(*args_, int);
        const size_t fieldStart = out_.size();
        if (wide) {
            const char16_t ch = static_cast<char16_t>(value);
            appendText(out_, &ch, 1);
        } else {
            const char ch = static_cast<char>(value);
            appendText(out_, &ch, 1);
        }
        // Width is measured on what was actually appended, since conversion through the code page
        // can change the number of units.
        pad(out_.size() - fieldStart, field, fieldStart, field.zero ? '0' : ' ');
    }

    void text(const Field& field, bool wide)
    {
        const size_t fieldStart = out_.size();
        if (wide) {
            const char16_t* s = va_arg(*args_, const char16_t*);
            // A null text prints as "(null)", and precision still applies: "%.3s" gives "(nu".
            if (!s)
                s = u"(null)";
            // Precision limits the units read from the argument, before conversion, while width
            // counts units of the result.
            appendText(out_, s, boundedLength(s, field.precision));
        } else {
            const char* s = va_arg(*args_, const char*);
            if (!s)
                s = "(null)";
            appendText(out_, s, boundedLength(s, field.precision));
        }
        pad(out_.size() - fieldStart, field, fieldStart, field.zero ? '0' : ' ');
    }

    // Prints at least 8 upper-case hexadecimal digits without a prefix: 0x1F gives "0000001F", and
    // larger values take more. The digits use a field of their own with no width, so the caller's
    // width is then applied with spaces.
    void pointer(const Field& field)
    {
        const auto v = reinterpret_cast<std::uintptr_t>(va_arg(*args_, void*));
        Field digits;
        digits.precision = 8;
        const size_t fieldStart = out_.size();
        integer(digits, v, 16, true, "");
        pad(out_.size() - fieldStart, field, fieldStart);
    }

    // Rebuilds the specification as narrow text for the C library. With all five flags it takes 11
    // characters including the NUL, so 16 are enough. Width and precision travel as `*` arguments;
    // a precision of -1 counts there as omitted and gives the default of 6.
    void floating(const Field& field, char conv)
    {
        const double v = va_arg(*args_, double);
        char format[16];
        char* f = format;
        *f++ = '%';
        if (field.left)
            *f++ = '-';
        if (field.plus)
            *f++ = '+';
        if (field.space)
            *f++ = ' ';
        if (field.alt)
            *f++ = '#';
        if (field.zero)
            *f++ = '0';
        *f++ = '*';
        *f++ = '.';
        *f++ = '*';
        *f++ = conv;
        *f = '\0';
        appendAscii(out_, formatDouble(format, field.width, field.precision, v));
    }

    static std::string formatDouble(const char* format, int width, int precision, double v)
    {
        // Made once and kept. `uselocale` switches the calling thread alone, and the previous
        // locale is put back before returning, so the decimal point is "." whatever locale the
        // host has set.
        static const locale_t cLocale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
        char small[64];
        std::string result;
        const int n = std::snprintf(small, sizeof small, format, width, precision, v);
        if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
            result.assign(small, static_cast<size_t>(n));
        } else if (n > 0) {
            // `snprintf` answers the full length even when it cuts the text, so the second call
            // gets exactly enough room. The extra unit is for its NUL and is dropped again. "%f"
            // of 1e300 takes this path.
            result.resize(static_cast<size_t>(n) + 1);
            std::snprintf(result.data(), result.size(), format, width, precision, v);
            result.resize(static_cast<size_t>(n));
        }
        if (previous)
            uselocale(previous);
        return result;
    }

    // Points to the copy held by `formatWith`, so every read advances the same list.
    va_list* args_;
    std::basic_string<Ch> out_;
};

template <typename Ch> std::basic_string<Ch> formatWith(const Ch* format, va_list args)
{
    // Formatting converts text, which may touch the last error; the caller's reason must survive it.
    const DWORD savedError = GetLastError();
    va_list copy;
    // A `va_list` parameter may have decayed from an array to a pointer, so its address is not
    // reliably a `va_list*`. The local copy gives the formatter a proper one to advance.
    va_copy(copy, args);
    std::basic_string<Ch> result = Formatter<Ch>(&copy).run(format);
    va_end(copy);
    SetLastError(savedError);
    return result;
}

// Copies the text with its NUL and answers its length, or cuts it and answers -1. With a count of
// 4, "abc" fits and gives 3, while "abcd" leaves "abc" and gives -1. A null buffer or a count of 0
// gives -1 with nothing written.
template <typename Ch> int copyBounded(Ch* buffer, size_t count, const std::basic_string<Ch>& text)
{
    if (!buffer || count == 0)
        return -1;
    if (text.size() < count && text.size() <= static_cast<size_t>(INT32_MAX)) {
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return static_cast<int>(text.size());
    }
    std::copy_n(text.begin(), count - 1, buffer);
    buffer[count - 1] = 0;
    return -1;
}

}  // namespace

namespace platform {

// The caller keeps ownership of `args` and ends it with its own `va_end`.
std::u16string formatV(const WCHAR* format, va_list args)
{
    return formatWith(format, args);
}

std::string formatV(const char* format, va_list args)
{
    return formatWith(format, args);
}

std::u16string format(const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    std::u16string result = formatWith(format, args);
    va_end(args);
    return result;
}

std::string format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string result = formatWith(format, args);
    va_end(args);
    return result;
}

}  // namespace platform

int vsnwprintfDevice(WCHAR* buffer, size_t count, const WCHAR* format, va_list args)
{
    // The whole text is built before the buffer is touched, so an argument may point into that
    // same buffer.
    return copyBounded(buffer, count, formatWith(format, args));
}

int vsnprintfDevice(char* buffer, size_t count, const char* format, va_list args)
{
    return copyBounded(buffer, count, formatWith(format, args));
}

int wsprintfW(WCHAR* buffer, const WCHAR* format, ...)
{
    va_list args;
    va_start(args, format);
    // Without a size parameter the limit is fixed: the caller's buffer must have room for the
    // result up to 1024 units including the NUL. Up to 1023 units of text fit; a longer one is cut
    // there and answers -1.
    const int result = vsnwprintfDevice(buffer, 1024, format, args);
    va_end(args);
    return result;
}
