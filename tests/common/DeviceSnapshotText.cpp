/*
 * Turns device data into the text of difference lines and decides which paths and keys a snapshot
 * ignores. The ignore checks share one matcher that first brings path and pattern to a common form
 * and then compares without regard to case. Registry values are shown by type, falling back to
 * hexadecimal bytes when the data does not fit the type. Long data is cut short with its full
 * length added, so different values can give the same text and callers must compare the data
 * itself.
 */
#include "common/DeviceSnapshotText.h"

#include <chrono>
#include <cstdio>

#include "platform/base/CString.h"
#include "platform/base/Utf8.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/registry/Registry.h"

namespace snapshot_text {

namespace {

// Longest text or byte run a value line shows before it cuts it short.
constexpr size_t kShownUnits = 200;
// Counted in bytes of data, each shown as two digits.
constexpr size_t kShownBytes = 32;

bool sameNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && CString(a).CompareNoCase(CString(b).GetString()) == 0;
}

// Separators become "\", runs collapse, and none leads or trails.
std::u16string normalised(std::u16string_view text, bool slashSeparates)
{
    // With slashes as separators, "/Windows//logs/" becomes "Windows\logs". For registry keys a
    // "/" is kept, because it may be part of a key's name.
    std::u16string out;
    for (char16_t c : text) {
        const bool separator = c == u'\\' || (slashSeparates && c == u'/');
        if (!separator)
            out += c;
        else if (!out.empty() && out.back() != u'\\')
            out += u'\\';
    }
    if (!out.empty() && out.back() == u'\\')
        out.pop_back();
    return out;
}

// True when one of the patterns names the path, a parent of it or, with a trailing "*", the
// beginning of it.
bool covered(std::u16string_view path, const std::vector<std::u16string>& patterns, bool slashSeparates)
{
    const std::u16string p = normalised(path, slashSeparates);
    for (const std::u16string& text : patterns) {
        std::u16string pattern = normalised(text, slashSeparates);
        const bool prefix = !pattern.empty() && pattern.back() == u'*';
        // Drops the star but keeps a separator before it: "\Temp\*" becomes "Temp\", which covers
        // what is below Temp and not Temp itself.
        if (prefix)
            pattern.pop_back();
        if (p.size() < pattern.size() || !sameNoCase(std::u16string_view(p).substr(0, pattern.size()), pattern))
            continue;
        // Without a star the match must end at a name's end: "\Temp" covers "\Temp\a" but not
        // "\Temporary". The index is in range, as equal lengths were accepted just before. A
        // pattern that is empty by now, such as "\" or "*", covers everything.
        if (prefix || pattern.empty() || p.size() == pattern.size() || p[pattern.size()] == u'\\')
            return true;
    }
    return false;
}

std::string hexBytes(const std::vector<BYTE>& data)
{
    if (data.empty())
        return "(empty)";
    std::string out;
    // Room for a space, two digits and the terminating zero.
    char piece[4];
    for (size_t i = 0; i < data.size() && i < kShownBytes; ++i) {
        std::snprintf(piece, sizeof piece, i ? " %02X" : "%02X", data[i]);
        out += piece;
    }
    if (data.size() > kShownBytes)
        out += " … (" + std::to_string(data.size()) + " bytes)";
    return out;
}

// Text in quotes: a quote and control units escaped, long text cut short with its length.
std::string quoted(std::u16string_view units)
{
    const std::u16string_view shown = units.substr(0, kShownUnits);
    std::u16string plain;
    std::string out = "\"";
    // Ordinary units are gathered and converted as a run, because a surrogate pair split over two
    // conversions would be lost. The run has to be written out before an escape to keep the order.
    const auto flush = [&] {
        out += utf8(plain);
        plain.clear();
    };
    for (char16_t u : shown) {
        if (u >= 0x20 && u != u'"') {
            plain += u;
            continue;
        }
        flush();
        char escape[8];
        if (u == u'"')
            out += "\\\"";
        else if (u == 0)
            out += "\\0";
        else if (std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(u)) > 0)
            out += escape;
    }
    flush();
    out += "\"";
    // The length is that of the whole text in UTF-16 units, before any escaping.
    if (units.size() > shown.size())
        out += " … (" + std::to_string(units.size()) + " units)";
    return out;
}

// Names of registry types and of attribute bits.
struct Name {
    DWORD value;
    const char* name;
};
constexpr Name kTypeNames[] = {
        {REG_NONE, "REG_NONE"},           {REG_SZ, "REG_SZ"},
        {REG_EXPAND_SZ, "REG_EXPAND_SZ"}, {REG_BINARY, "REG_BINARY"},
        {REG_DWORD, "REG_DWORD"},         {REG_DWORD_BIG_ENDIAN, "REG_DWORD_BIG_ENDIAN"},
        {REG_LINK, "REG_LINK"},           {REG_MULTI_SZ, "REG_MULTI_SZ"},
        {REG_QWORD, "REG_QWORD"},
};
constexpr Name kAttributeNames[] = {
        {FILE_ATTRIBUTE_READONLY, "READONLY"},   {FILE_ATTRIBUTE_HIDDEN, "HIDDEN"},
        {FILE_ATTRIBUTE_SYSTEM, "SYSTEM"},       {FILE_ATTRIBUTE_DIRECTORY, "DIRECTORY"},
        {FILE_ATTRIBUTE_ARCHIVE, "ARCHIVE"},     {FILE_ATTRIBUTE_NORMAL, "NORMAL"},
        {FILE_ATTRIBUTE_TEMPORARY, "TEMPORARY"}, {FILE_ATTRIBUTE_REPARSE_POINT, "REPARSE_POINT"},
};

std::string typeName(DWORD type)
{
    for (const Name& n : kTypeNames) {
        if (n.value == type)
            return n.name;
    }
    // A type outside the table keeps its number, so two unknown types still read differently.
    return "type " + std::to_string(type);
}

std::string dataText(DWORD type, const std::vector<BYTE>& data)
{
    const bool text = type == REG_SZ || type == REG_EXPAND_SZ || type == REG_LINK || type == REG_MULTI_SZ;
    // An odd number of bytes cannot be whole UTF-16 units, so such text is shown as bytes at the
    // end.
    if (text && data.size() % 2 == 0) {
        std::u16string units;
        // The low byte comes first: 41 00 gives U+0041, "A".
        for (size_t i = 0; i < data.size(); i += 2)
            units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        // A list shows every zero: where each text ends matters as much as the texts.
        if (type == REG_MULTI_SZ)
            return quoted(units);
        // Drops a single terminating zero, the usual case. Text stored without one is marked, so
        // that "abc" with and without its zero does not look the same.
        if (!units.empty() && units.back() == 0) {
            units.pop_back();
            return quoted(units);
        }
        return quoted(units) + " (no terminating zero)";
    }
    char number[48];
    // A number of the wrong size is not read as one and falls through to the bytes.
    if ((type == REG_DWORD || type == REG_DWORD_BIG_ENDIAN) && data.size() == 4) {
        const bool big = type == REG_DWORD_BIG_ENDIAN;
        DWORD value = 0;
        for (size_t i = 0; i < 4; ++i)
            value |= static_cast<DWORD>(data[big ? 3 - i : i]) << (8 * i);
        std::snprintf(number, sizeof number, "0x%08X (%u)", value, value);
        return number;
    }
    if (type == REG_QWORD && data.size() == 8) {
        unsigned long long value = 0;
        for (size_t i = 0; i < 8; ++i)
            value |= static_cast<unsigned long long>(data[i]) << (8 * i);
        std::snprintf(number, sizeof number, "0x%016llX (%llu)", value, value);
        return number;
    }
    return hexBytes(data);
}

}  // namespace

std::string utf8(std::u16string_view text)
{
    return platform::utf16ToUtf8Lossy(text);
}

// The loop relies on decodeUtf8 moving pos forward even when it fails; each failure adds one
// replacement character.
std::u16string wide(std::string_view text)
{
    std::u16string out;
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t cp = 0;
        platform::appendUtf16(platform::decodeUtf8(text, pos, cp) ? cp : platform::kReplacementCharacter, out);
    }
    return out;
}

bool ignoredPath(std::u16string_view devicePath, const std::vector<std::u16string>& patterns)
{
    return covered(devicePath, patterns, true);
}

bool ignoredKey(std::u16string_view keyPath, const std::vector<std::u16string>& patterns)
{
    return covered(keyPath, patterns, false);
}

std::string timeText(ULONGLONG fileTime)
{
    if (fileTime == 0)
        return "none";
    using namespace std::chrono;
    // A file time counts 100-nanosecond steps from the start of 1601, ten million to the second.
    // 864000000000 is one day and gives 1601-01-02 00:00:00.0000000.
    const ULONGLONG seconds = fileTime / 10000000;
    const sys_days day = sys_days(year(1601) / January / 1) + days(static_cast<long>(seconds / 86400));
    const year_month_day date(day);
    const ULONGLONG inDay = seconds % 86400;
    char text[64];
    // Gives the arguments the exact type that %llu expects, whatever ULONGLONG is on the platform.
    const auto field = [](ULONGLONG v) { return static_cast<unsigned long long>(v); };
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02llu:%02llu:%02llu.%07llu", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), field(inDay / 3600),
                  field(inDay / 60 % 60), field(inDay % 60), field(fileTime % 10000000));
    return text;
}

std::string attributeText(DWORD attributes)
{
    std::string out;
    // Bits not yet named. What is left after the table is added in hexadecimal, so READONLY with
    // an unlisted 0x800 reads "READONLY|0x800".
    DWORD rest = attributes;
    for (const Name& n : kAttributeNames) {
        if (attributes & n.value) {
            out += (out.empty() ? "" : "|") + std::string(n.name);
            rest &= ~n.value;
        }
    }
    // With no bits set there is no name to show, and the text is "0x0" rather than empty.
    if (rest || out.empty()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%X", rest);
        out += (out.empty() ? "" : "|") + std::string(hex);
    }
    return out;
}

std::string valueText(DWORD type, const std::vector<BYTE>& data)
{
    return typeName(type) + " " + dataText(type, data);
}

}  // namespace snapshot_text
