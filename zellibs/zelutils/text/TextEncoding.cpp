// Byte-order marks, text-file classification, and the conversions between narrow and wide text.
#include "zellibs/zelutils/text/TextEncoding.h"

#include <climits>
#include <cstring>

#include "platform/base/CodePage.h"
#include "platform/base/WinError.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Utf8Codec.h"

namespace {

// Unused bytes are zero, and zero is also a real byte in some marks, so only `length` tells how
// much of `bytes` counts.
struct ByteOrderMark {
    TextEncoding encoding;
    size_t length;
    unsigned char bytes[4];
};

// Searched in this order; the first match wins (FF FE 00 00 must be tried before FF FE).
constexpr ByteOrderMark kMarks[] = {
        {TEXT_ENCODING_UTF32_LE, 4, {0xFF, 0xFE, 0x00, 0x00}},
        {TEXT_ENCODING_UTF16_LE, 2, {0xFF, 0xFE}},
        {TEXT_ENCODING_UTF8, 3, {0xEF, 0xBB, 0xBF}},
        {TEXT_ENCODING_UTF7, 3, {0x2B, 0x2F, 0x76}},
        {TEXT_ENCODING_UTF16_BE, 2, {0xFE, 0xFF}},
        {TEXT_ENCODING_UTF32_BE, 4, {0x00, 0x00, 0xFE, 0xFF}},
        {TEXT_ENCODING_BOCU1, 3, {0xFB, 0xEE, 0x28}},
        {TEXT_ENCODING_SCSU, 3, {0x0E, 0xFE, 0xFF}},
        {TEXT_ENCODING_UTF_EBCDIC, 4, {0xDD, 0x73, 0x66, 0x73}},
};

// The UTF-7 mark is only a mark when the next byte is one of these.
bool isUtf7MarkEnd(unsigned char b)
{
    return b == '+' || b == '/' || b == '8' || b == '9';
}

bool matchesMark(const ByteOrderMark& mark, const unsigned char* text, size_t length)
{
    // The length is tested first, so the comparison never reads past a short input.
    if (length < mark.length || std::memcmp(text, mark.bytes, mark.length) != 0)
        return false;
    // The fourth byte only confirms the mark and is not part of it: the reported length stays 3.
    // The three mark bytes alone are not recognised.
    if (mark.encoding == TEXT_ENCODING_UTF7)
        return length >= 4 && isUtf7MarkEnd(text[3]);
    return true;
}

// Length of a NUL-terminated input, or -1 when it is too long for the device's int counts.
int terminatedLength(size_t n)
{
    return n > static_cast<size_t>(INT_MAX) ? -1 : static_cast<int>(n);
}

// The platform's count for an explicit length never includes a NUL; 0 is its failure value.
int platformToWideLength(const char* text, int length, UINT codePage)
{
    // A null output of size 0 asks only for the count. Callers have already dealt with an empty
    // text, so 0 can be taken as a failure here.
    int n = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
    if (n <= 0) {
        LogPrintf(u"Text conversion from code page %u failed (error %u)", codePage, GetLastError());
        return -1;
    }
    return n;
}

int platformToMultiByteLength(const WCHAR* text, int length, UINT codePage)
{
    // With neither a default character nor a flag passed, the caller is not told about characters
    // that had to be replaced.
    int n = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) {
        LogPrintf(u"Text conversion to code page %u failed (error %u)", codePage, GetLastError());
        return -1;
    }
    return n;
}

// The codec only fails on invalid text (the log converts its own lines with it); the failure is
// logged here, where a conversion is asked for. The codec's last error is kept for the caller.
int checkedUtf8ToUtf16(const char* text, int length, WCHAR* out, int outSize)
{
    const int n = utf8ToUtf16(text, length, out, outSize);
    if (n < 0)
        LogPrintf(u"Text conversion from UTF-8 failed (error %u)", GetLastError());
    return n;
}

int checkedUtf16ToUtf8(const WCHAR* text, int length, char* out, int outSize)
{
    const int n = utf16ToUtf8(text, length, out, outSize);
    if (n < 0)
        LogPrintf(u"Text conversion to UTF-8 failed (error %u)", GetLastError());
    return n;
}

// Converts through the platform. A too-small output is reported and fails; the platform never
// writes past `outSize`. A NUL follows the text when the input was NUL-terminated and room remains.
template <typename Out, typename Convert>
int finishPlatformConversion(Out* out, int outSize, bool stoppedAtNul, int expected, Convert convert)
{
    // A null output is a length query and ends here, before anything is converted.
    if (out == nullptr)
        return expected;
    // An exact fit is accepted, at the cost of the NUL: "abc" read up to its NUL returns 3 for an
    // output of 3 units, and gets a NUL only when there are 4.
    if (expected > outSize) {
        DBGCHK("text conversion: output buffer too small");
        if (outSize > 0)
            out[0] = Out(0);
        // Set after the report, so that nothing done while reporting can replace the error the
        // caller sees.
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return -1;
    }
    int n = convert();
    if (n <= 0)
        return -1;
    if (stoppedAtNul && n < outSize)
        out[n] = Out(0);
    return n;
}

}  // namespace

TextEncoding DetectTextEncoding(const void* bytes, size_t length, size_t* bomLength)
{
    if (bytes != nullptr) {
        const auto* text = static_cast<const unsigned char*>(bytes);
        for (const ByteOrderMark& mark : kMarks) {
            if (matchesMark(mark, text, length)) {
                if (bomLength)
                    *bomLength = mark.length;
                return mark.encoding;
            }
        }
    }
    if (bomLength)
        *bomLength = 0;
    return TEXT_ENCODING_NONE;
}

TextFileFormat classifyTextEncoding(const void* bytes, size_t length, size_t* bomLength)
{
    if (bomLength)
        *bomLength = 0;
    // A single byte is not classified as ANSI: fewer than two bytes always give TEXT_FILE_OTHER
    // and a mark length of 0.
    if (bytes == nullptr || length <= 1)
        return TEXT_FILE_OTHER;
    size_t markLength = 0;
    TextEncoding encoding = DetectTextEncoding(bytes, length, &markLength);
    // The length is passed on even when the format is refused: a UTF-16 BE mark gives
    // TEXT_FILE_OTHER with a length of 2.
    if (bomLength)
        *bomLength = markLength;
    switch (encoding) {
    case TEXT_ENCODING_UTF8:
        return TEXT_FILE_UTF8;
    case TEXT_ENCODING_UTF16_LE:
        return TEXT_FILE_UTF16LE;
    case TEXT_ENCODING_NONE:
        break;
    default:
        return TEXT_FILE_OTHER;
    }
    // Without a mark, four zero odd bytes in the first eight look like UTF-16 LE text.
    const auto* text = static_cast<const unsigned char*>(bytes);
    // At least nine bytes are required although only eight are examined. "Hell" as 48 00 65 00 6C
    // 00 6C 00 plus one more byte counts as UTF-16 LE; eight zero bytes count as ANSI.
    if (length >= 9 && text[1] == 0 && text[3] == 0 && text[5] == 0 && text[7] == 0) {
        bool anyEven = text[0] != 0 || text[2] != 0 || text[4] != 0 || text[6] != 0;
        return anyEven ? TEXT_FILE_UTF16LE : TEXT_FILE_ANSI;
    }
    return TEXT_FILE_ANSI;
}

bool getBomBytes(TextEncoding encoding, unsigned char* bytes, size_t* length)
{
    // TEXT_ENCODING_NONE has no entry, so it returns false and leaves both outputs untouched.
    // Either pointer may be null.
    for (const ByteOrderMark& mark : kMarks) {
        if (mark.encoding == encoding) {
            if (bytes)
                std::memcpy(bytes, mark.bytes, mark.length);
            if (length)
                *length = mark.length;
            return true;
        }
    }
    return false;
}

int multiByteToWideLength(const char* text, int length, UINT codePage)
{
    // Measuring takes the same path as converting, so both apply the same checks to the input.
    return multiByteToWide(nullptr, 0, text, length, codePage);
}

int multiByteToWide(WCHAR* out, int outUnits, const char* text, int length, UINT codePage)
{
    // UTF-8 leaves before the argument checks below, so those govern only the other code pages.
    if (codePage == CP_UTF8)
        return checkedUtf8ToUtf16(text, length, out, outUnits);
    // A null text counts as empty and returns 0 whatever the length; only a real text with a
    // length below -1 is an error. The output is made empty in both cases.
    if (text == nullptr || length < -1) {
        if (out && outUnits > 0)
            out[0] = 0;
        return text == nullptr ? 0 : -1;
    }
    bool stoppedAtNul = length == -1;
    if (stoppedAtNul)
        length = terminatedLength(std::strlen(text));
    // Here -1 means that the measured text was too long. It must not travel further, where it
    // would again mean "up to the NUL".
    if (length < 0)
        return -1;
    // Answered here because the platform uses 0 as its failure value.
    if (length == 0) {
        if (out && outUnits > 0 && stoppedAtNul)
            out[0] = 0;
        return 0;
    }
    int expected = platformToWideLength(text, length, codePage);
    if (expected < 0)
        return -1;
    return finishPlatformConversion(out, outUnits, stoppedAtNul, expected,
                                    [&] { return MultiByteToWideChar(codePage, 0, text, length, out, outUnits); });
}

int wideToMultiByteLength(const WCHAR* text, int length, UINT codePage)
{
    return wideToMultiByte(nullptr, 0, text, length, codePage);
}

int wideToMultiByte(char* out, int outBytes, const WCHAR* text, int length, UINT codePage)
{
    if (codePage == CP_UTF8)
        return checkedUtf16ToUtf8(text, length, out, outBytes);
    if (text == nullptr || length < -1) {
        if (out && outBytes > 0)
            out[0] = 0;
        return text == nullptr ? 0 : -1;
    }
    bool stoppedAtNul = length == -1;
    // Counts UTF-16 units up to the NUL, the wide counterpart of strlen.
    if (stoppedAtNul)
        length = terminatedLength(std::char_traits<WCHAR>::length(text));
    if (length < 0)
        return -1;
    if (length == 0) {
        if (out && outBytes > 0 && stoppedAtNul)
            out[0] = 0;
        return 0;
    }
    int expected = platformToMultiByteLength(text, length, codePage);
    if (expected < 0)
        return -1;
    // The lambda captures by reference, which holds because it runs before this call returns.
    return finishPlatformConversion(out, outBytes, stoppedAtNul, expected, [&] {
        return WideCharToMultiByte(codePage, 0, text, length, out, outBytes, nullptr, nullptr);
    });
}

void narrowToString(CString& out, const char* text)
{
    out.Empty();
    // The count leaves out the NUL, so 0 is an empty text and -1 a failure; both leave `out`
    // empty.
    int n = multiByteToWideLength(text, -1, CP_ACP);
    if (n <= 0)
        return;
    std::u16string wide(static_cast<size_t>(n), u'\0');
    if (multiByteToWide(wide.data(), n, text, -1, CP_ACP) != n)
        return;
    out = CString(std::move(wide));
}

void wideToUtf8String(std::string& out, const WCHAR* text)
{
    int n = checkedUtf16ToUtf8(text, -1, nullptr, 0);
    // Only a failure keeps the old content of `out`; an empty text gives 0 and goes on to replace
    // it with an empty string.
    if (n < 0)
        return;
    std::string narrow(static_cast<size_t>(n), '\0');
    // Calls the codec directly: the measuring pass has already checked the text and logged any
    // failure.
    if (n > 0 && utf16ToUtf8(text, -1, narrow.data(), n) != n)
        return;
    out = std::move(narrow);
}

CString utf8ToCString(const std::string& text)
{
    // A larger size would not survive the cast to int, which the codec takes.
    if (text.size() > static_cast<size_t>(INT_MAX))
        return CString();
    int length = static_cast<int>(text.size());
    // The size is passed instead of -1, so an embedded NUL does not mark the end of the text.
    int n = checkedUtf8ToUtf16(text.data(), length, nullptr, 0);
    if (n <= 0)
        return CString();
    std::u16string wide(static_cast<size_t>(n), u'\0');
    if (utf8ToUtf16(text.data(), length, wide.data(), n) != n)
        return CString();
    return CString(std::move(wide));
}

std::string toUtf8(const CString& text)
{
    const std::u16string& wide = text.str();
    if (wide.size() > static_cast<size_t>(INT_MAX))
        return std::string();
    int length = static_cast<int>(wide.size());
    int n = checkedUtf16ToUtf8(wide.data(), length, nullptr, 0);
    // An empty text and an invalid one look the same to the caller; only the invalid one leaves a
    // log line.
    if (n <= 0)
        return std::string();
    std::string narrow(static_cast<size_t>(n), '\0');
    if (utf16ToUtf8(wide.data(), length, narrow.data(), n) != n)
        return std::string();
    return narrow;
}
