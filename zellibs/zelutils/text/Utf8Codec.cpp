// The program's own UTF-8 codec: UTF-16 to UTF-8 and back, counting or converting.
// One encoder or decoder state lives for a whole call, so a character split across the ends of
// two calls is not joined: each call must see whole characters.
#include "zellibs/zelutils/text/Utf8Codec.h"

#include <climits>
#include <cstdint>

#include "platform/base/Utf8.h"
#include "platform/base/WinError.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Result of feeding one input unit to a codec step.
enum class Step { Pending, Produced, Error };

// UTF-16 to UTF-8: a high surrogate waits for its low half; everything else is one code point.
struct Utf16Reader {
    std::uint32_t pendingBits = 0;
    int pendingHigh = 0;

    Step feed(WCHAR unit, std::uint32_t& codePoint)
    {
        if (unit >= 0xD800 && unit < 0xDC00) {
            if (pendingHigh != 0)
                return Step::Error;
            pendingBits = unit & 0x3FFu;
            pendingHigh = 1;
            return Step::Pending;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            if (pendingHigh != 1)
                return Step::Error;
            codePoint = 0x10000u + ((pendingBits << 10) | (unit & 0x3FFu));
            pendingHigh = 0;
            return Step::Produced;
        }
        if (pendingHigh != 0)
            return Step::Error;
        codePoint = unit;
        return Step::Produced;
    }
    bool unfinished() const { return pendingHigh != 0; }
};

// UTF-8 to UTF-16: lead bytes start a code point, continuation bytes complete it. Overlong forms
// are accepted; surrogates and values past U+10FFFF are not.
struct Utf8Reader {
    std::uint32_t codePoint = 0;
    int expected = 0;

    Step feed(unsigned char byte, std::uint32_t& out)
    {
        if (byte < 0x80) {
            if (expected != 0)
                return Step::Error;
            out = byte;
            return Step::Produced;
        }
        if (byte < 0xC0) {
            if (expected == 0)
                return Step::Error;
            codePoint = (codePoint << 6) | (byte & 0x3Fu);
            if (--expected != 0)
                return Step::Pending;
            if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
                return Step::Error;
            out = codePoint;
            return Step::Produced;
        }
        if (expected != 0 || byte >= 0xF8)
            return Step::Error;
        if (byte < 0xE0) {
            codePoint = byte & 0x1Fu;
            expected = 1;
        } else if (byte < 0xF0) {
            codePoint = byte & 0x0Fu;
            expected = 2;
        } else {
            codePoint = byte & 0x07u;
            expected = 3;
        }
        return Step::Pending;
    }
    bool unfinished() const { return expected != 0; }
};

struct ToUtf8 {
    using In = WCHAR;
    using Out = char;
    using Reader = Utf16Reader;
    static constexpr int kMaxOut = 4;
    static unsigned key(In unit) { return unit; }
    static int encode(std::uint32_t cp, Out* out) { return platform::encodeUtf8(cp, out); }
};

struct ToUtf16 {
    using In = char;
    using Out = WCHAR;
    using Reader = Utf8Reader;
    static constexpr int kMaxOut = 2;
    static unsigned char key(In byte) { return static_cast<unsigned char>(byte); }
    static int encode(std::uint32_t cp, Out* out) { return platform::encodeUtf16(cp, out); }
};

// Invalid input fails as the device's converters fail on it.
int invalidInput()
{
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return -1;
}

// Runs one conversion. With a null output only the size is counted. Input ends at `length` units
// or at the first NUL; a character that does not fit the output is reported and ends the run,
// leaving the output cut after the last whole character.
template <typename Dir> int runConversion(const typename Dir::In* text, int length, typename Dir::Out* out, int outSize)
{
    using Out = typename Dir::Out;
    const bool counting = out == nullptr;
    if (text == nullptr) {
        if (!counting && outSize > 0)
            out[0] = Out(0);
        return 0;
    }
    if (length < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }

    typename Dir::Reader reader;
    long long produced = 0;
    bool stoppedAtNul = false;
    Out scratch[Dir::kMaxOut];
    for (int i = 0; length == -1 || i < length; ++i) {
        if (text[i] == typename Dir::In(0)) {
            stoppedAtNul = true;
            break;
        }
        std::uint32_t cp = 0;
        Step step = reader.feed(Dir::key(text[i]), cp);
        if (step == Step::Error)
            return invalidInput();
        if (step == Step::Pending)
            continue;
        int n = Dir::encode(cp, scratch);
        if (n == 0)
            return invalidInput();
        if (!counting) {
            if (outSize - produced < n) {
                DBGCHK("text conversion: output buffer too small");
                if (produced < outSize)
                    out[produced] = Out(0);
                SetLastError(ERROR_INSUFFICIENT_BUFFER);
                return static_cast<int>(produced);
            }
            for (int k = 0; k < n; ++k)
                out[produced + k] = scratch[k];
        }
        produced += n;
        if (produced > INT_MAX) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);  // more than the device's int counts hold
            return -1;
        }
    }
    if (reader.unfinished())
        return invalidInput();
    if (!counting && stoppedAtNul && produced < outSize)
        out[produced] = Out(0);
    return static_cast<int>(produced);
}

}  // namespace

int utf16ToUtf8(const WCHAR* text, int length, char* out, int outSize)
{
    return runConversion<ToUtf8>(text, length, out, outSize);
}

int utf8ToUtf16(const char* text, int length, WCHAR* out, int outSize)
{
    return runConversion<ToUtf16>(text, length, out, outSize);
}
