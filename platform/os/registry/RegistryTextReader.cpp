// Reading the store text back into the tree (the writer is in RegistryFormat.cpp). Every length
// is checked against the limits of RegistryNode.h before anything is allocated for it.
#include <cstdint>
#include <optional>

#include "platform/base/Utf8.h"

#include "platform/os/internal/RegistryFormat.h"

namespace platform {

namespace {

// Gives -1 for a character that is no hex digit. That covers the '\0' which Cursor::peek returns
// at the end of the text, so hexNumber fails there rather than reading past it.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Folds only a to z, so other bytes must match exactly; readSection uses it for root names, while
// value names go through foldRegistryName.
bool equalsNoCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// A position in one line, with the reason of the first failure.
struct Cursor {
    explicit Cursor(std::string_view line) : text(line) { }

    // A view, not a copy: the text it points into must outlive the cursor.
    std::string_view text;
    size_t pos = 0;
    // Empty means nothing has failed yet; decodeKeyName decides by this alone whether the name is
    // accepted.
    std::string error;

    bool atEnd() const { return pos >= text.size(); }
    // '\0' stands for the end but could also be a zero byte in the text, so loops that must tell
    // them apart test atEnd().
    char peek() const { return atEnd() ? '\0' : text[pos]; }
    // Returns false in every case so that a caller can record the reason and leave in one
    // statement. The first reason stays, because later failures usually follow from it.
    bool fail(std::string reason)
    {
        if (error.empty())
            error = std::move(reason);
        return false;
    }
    bool expect(char c)
    {
        if (peek() != c)
            return fail(std::string("expected '") + c + "'");
        ++pos;
        return true;
    }

    // Fixed-width hex number of `digits` digits.
    bool hexNumber(int digits, std::uint64_t& value)
    {
        // The most significant digit comes first: "1f" gives 1, then 1 * 16 + 15 = 31. At most 16
        // digits fit the 64 bits. On failure pos stays at the offending character and value holds
        // only the digits before it.
        value = 0;
        for (int i = 0; i < digits; ++i) {
            const int d = hexValue(peek());
            if (d < 0)
                return fail("bad hex digit");
            value = (value << 4) | static_cast<unsigned>(d);
            ++pos;
        }
        return true;
    }

    // One UTF-8 encoded code point appended as UTF-16 units; overlong forms, encoded surrogates
    // and code points past U+10FFFF are refused.
    bool utf8(std::u16string& out)
    {
        char32_t cp;
        if (!decodeUtf8(text, pos, cp))
            return fail("invalid UTF-8");
        appendUtf16(cp, out);
        return true;
    }

    // "text" with \\, \" and \uXXXX; at most maxUnits units.
    bool quoted(std::u16string& out, size_t maxUnits)
    {
        // Text is appended to out, which is not cleared, so maxUnits limits everything collected
        // there over several calls; readTextData depends on this for its string lists.
        if (!expect('"'))
            return false;
        while (true) {
            if (atEnd())
                return fail("unterminated text");
            const char c = text[pos];
            if (c == '"') {
                ++pos;
                return true;
            }
            if (c == '\\') {
                ++pos;
                const char e = peek();
                if (e == '\\' || e == '"') {
                    out += static_cast<char16_t>(e);
                    ++pos;
                } else if (e == 'u') {
                    ++pos;
                    std::uint64_t unit;
                    if (!hexNumber(4, unit))
                        return false;
                    // Each escape yields a single unit, unchecked for surrogates. An unpaired
                    // surrogate can therefore be written this way although utf8() refuses it.
                    out += static_cast<char16_t>(unit);
                } else {
                    return fail("bad escape in text");
                }
            } else if (!utf8(out)) {
                return false;
            }
            if (out.size() > maxUnits)
                return fail("text too long");
        }
    }
};

// The units of a key name of a section header: UTF-8 with %XXXX escapes.
bool decodeKeyName(std::string_view text, std::u16string& name, std::string& error)
{
    Cursor c(text);
    while (!c.atEnd()) {
        if (c.peek() == '%') {
            ++c.pos;
            std::uint64_t unit;
            if (!c.hexNumber(4, unit))
                break;
            name += static_cast<char16_t>(unit);
        } else if (!c.utf8(name)) {
            break;
        }
        if (name.size() > kMaxRegistryKeyNameUnits)
            c.fail("key name longer than 255 units");
    }
    if (c.error.empty() && name.empty())
        c.fail("empty key name");
    // readSection has already split the path at plain backslashes, so one can only get here
    // through a % escape. Kept, it would make a single name read as two path steps.
    if (c.error.empty() && name.find(u'\\') != std::u16string::npos)
        c.fail("key name with a backslash");
    // No call can name it: enumeration would hand out a name that reaches another key.
    if (c.error.empty() && name.find(u'\0') != std::u16string::npos)
        c.fail("key name with a zero unit");
    error = c.error;
    return error.empty();
}

// "[ROOT\name\name]": the key, created with its parents, or null with the reason.
RegistryNode* readSection(std::string_view line, RegistryRoots& roots, std::string& error)
{
    const std::string_view inner = line.substr(1, line.size() - 2);
    // Without a backslash end is npos, the loop below does not run and the section is the root key
    // itself.
    size_t end = inner.find('\\');
    const std::string_view rootName = inner.substr(0, end);
    RegistryNode* node = nullptr;
    for (size_t r = 0; r < kRegistryRootCount; ++r) {
        if (equalsNoCaseAscii(rootName, registryRootName(r)))
            node = &roots[r];
    }
    if (!node) {
        error = "unknown root key";
        return nullptr;
    }
    std::vector<std::u16string> names;
    // For "R\a\b" end is first 1, giving "a" from position 2 up to 3, then npos, giving "b". A
    // doubled or trailing backslash gives an empty name, which decodeKeyName refuses, unlike the
    // key paths of the API calls.
    while (end != std::string_view::npos) {
        const size_t start = end + 1;
        end = inner.find('\\', start);
        std::u16string name;
        if (!decodeKeyName(inner.substr(start, end == std::string_view::npos ? end : end - start), name, error))
            return nullptr;
        if (names.size() == kMaxRegistryKeyDepth) {
            error = "key path deeper than " + std::to_string(kMaxRegistryKeyDepth) + " keys";
            return nullptr;
        }
        names.push_back(std::move(name));
    }
    // Keys are created only once the whole path has been accepted, so a refused header leaves no
    // partial path in the tree.
    for (const std::u16string& name : names)
        node = &node->obtainSubKey(name);
    return node;
}

// Puts the low byte first whatever the machine's own byte order: unit 0x20AC becomes AC 20.
std::vector<BYTE> bytesOfUnits(std::u16string_view units)
{
    std::vector<BYTE> data;
    data.reserve(units.size() * 2);
    for (char16_t u : units) {
        data.push_back(static_cast<BYTE>(u & 0xFF));
        data.push_back(static_cast<BYTE>(u >> 8));
    }
    return data;
}

// "hh,hh,...": the line's remaining text as bytes.
bool readHexBytes(Cursor& c, std::vector<BYTE>& data)
{
    const size_t rest = c.text.size() - c.pos;
    // n bytes take 3n - 1 characters, so "0a,0b,0c" with 8 characters gives 9 / 3 = 3. The size is
    // thus known before memory is reserved; no text at all gives 0 and is valid empty data.
    if ((rest + 1) / 3 > kMaxRegistryValueBytes)
        return c.fail("value data larger than 16 MiB");
    data.reserve((rest + 1) / 3);
    while (!c.atEnd()) {
        // A comma is required before every byte but the first, so data must come in empty. After a
        // trailing comma hexNumber finds no digit and the line is refused.
        if (!data.empty() && !c.expect(','))
            return false;
        std::uint64_t byte;
        if (!c.hexNumber(2, byte))
            return false;
        data.push_back(static_cast<BYTE>(byte));
    }
    return true;
}

// Each string gets its terminating zero, and a list one more at its end: "a","b" becomes the units
// a 0 b 0 0, which are 10 bytes. Data that lacks these zeros can only be expressed in the hex
// forms.
bool readTextData(Cursor& c, bool multi, std::vector<BYTE>& data)
{
    // One unit is kept back for the terminating zero.
    const size_t maxUnits = kMaxRegistryValueBytes / 2 - 1;
    std::u16string units;
    while (true) {
        if (!c.quoted(units, maxUnits))
            return false;
        units += u'\0';
        // For a single string a comma is left unread, and readValue then refuses it as text after
        // the value.
        if (!multi || c.peek() != ',')
            break;
        ++c.pos;
    }
    if (multi)
        units += u'\0';
    // Still needed after the limit in quoted(), which is tested only when a character is added:
    // empty strings in a list add zeros without passing it.
    if (units.size() > kMaxRegistryValueBytes / 2)
        return c.fail("value data larger than 16 MiB");
    data = bytesOfUnits(units);
    return true;
}

// The value's type and data after "name=".
bool readValueData(Cursor& c, DWORD& type, std::vector<BYTE>& data)
{
    const size_t colon = c.text.find(':', c.pos);
    if (colon == std::string_view::npos)
        return c.fail("expected a type");
    const std::string_view tag = c.text.substr(c.pos, colon - c.pos);
    c.pos = colon + 1;
    std::uint64_t number;
    if (tag == "sz" || tag == "expand" || tag == "multi") {
        // The numbers are those of REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ; tags are matched in
        // lower case only.
        type = tag == "sz" ? 1 : tag == "expand" ? 2 : 7;
        return readTextData(c, type == 7, data);
    }
    if (tag == "dword" || tag == "qword") {
        const int bytes = tag == "dword" ? 4 : 8;
        type = tag == "dword" ? 4 : 11;
        if (!c.hexNumber(bytes * 2, number))
            return false;
        // Stored least significant byte first: dword:0000001f becomes 1f 00 00 00.
        for (int i = 0; i < bytes; ++i)
            data.push_back(static_cast<BYTE>(number >> (8 * i)));
        return true;
    }
    if (tag == "hex") {
        type = 3;
        return readHexBytes(c, data);
    }
    // "hex(" and ")" take 5 characters, so lengths 6 to 13 leave 1 to 8 digits, as many as a
    // 32-bit type can hold. "hex(1a)" is type 26.
    if (tag.size() >= 6 && tag.size() <= 13 && tag.substr(0, 4) == "hex(" && tag.back() == ')') {
        Cursor t(tag.substr(4, tag.size() - 5));
        if (!t.hexNumber(static_cast<int>(t.text.size()), number))
            return c.fail("bad type number");
        type = static_cast<DWORD>(number);
        return readHexBytes(c, data);
    }
    return c.fail("unknown value type");
}

// The key is changed only after the whole line has been parsed, so a refused line leaves an
// earlier value of that name in place. "@" leaves the name empty, which is the key's default
// value.
bool readValue(std::string_view line, RegistryNode& key, std::string& error, bool& duplicate)
{
    Cursor c(line);
    std::u16string name;
    if (c.peek() == '@')
        ++c.pos;
    else if (!c.quoted(name, kMaxRegistryValueNameUnits)) {
        error = c.error;
        return false;
    }
    if (name.find(u'\0') != std::u16string::npos) {
        error = "value name with a zero unit";
        return false;
    }
    DWORD type = 0;
    std::vector<BYTE> data;
    // fail() returns false, so the last part is true exactly when text is left over, and it
    // records the reason on the way.
    if (!c.expect('=') || !readValueData(c, type, data) || (!c.atEnd() && !c.fail("text after the value"))) {
        error = c.error;
        return false;
    }
    // Must come before setValue, after which the name would always be found. The lookup uses the
    // folded name, so names differing only in case count as duplicates.
    duplicate = key.findValue(foldRegistryName(name)) != nullptr;
    key.setValue(name, type, std::move(data));
    return true;
}

// Removing '\r' lets files with CRLF line ends be read. Blanks inside a quoted text are
// unaffected, since the closing quote follows them; leading blanks stay.
std::string_view trimLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
        line.remove_suffix(1);
    return line;
}

}  // namespace

// A bad line is reported and skipped while reading goes on, so one damaged entry does not cost the
// rest of the store.
void readRegistryText(std::string_view text, RegistryRoots& roots, RegistryTextProblems& problems)
{
    RegistryNode* section = nullptr;
    // Tells a missing section from a refused one: values under a refused header are skipped
    // silently, as the header's problem already covers them, while values before any header are
    // each reported.
    bool sectionRefused = false;
    size_t lineNumber = 0;
    size_t start = 0;
    // Skips a UTF-8 byte order mark, which would otherwise hide the first line's '[' or ';'.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        start = 3;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        const std::string_view line = trimLineEnd(text.substr(start, end - start));
        start = end + 1;
        // Counted before blank and comment lines are skipped, so reported numbers match the lines
        // of the file, starting at 1.
        ++lineNumber;
        if (line.empty() || line[0] == ';')
            continue;
        std::string error;
        if (line[0] == '[') {
            section = line.size() >= 2 && line.back() == ']' ? readSection(line, roots, error) : nullptr;
            if (!section)
                problems.add(lineNumber, (error.empty() ? "bad section header" : error) + "; its values are skipped");
            sectionRefused = section == nullptr;
            continue;
        }
        if (!section) {
            if (!sectionRefused)
                problems.add(lineNumber, "value outside a section");
            continue;
        }
        bool duplicate = false;
        if (!readValue(line, *section, error, duplicate))
            problems.add(lineNumber, error);
        else if (duplicate)
            problems.add(lineNumber, "value given twice; the later one is kept");
    }
}

}  // namespace platform
