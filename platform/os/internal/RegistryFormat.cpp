/*
 * Turns a registry tree into the text of its store file. Each root is walked depth first, a key's
 * values coming before its subkeys, and everything is appended to one output string while a second
 * string holds the path of the current key. A value gets a readable typed form only when its bytes
 * fit that form exactly; otherwise they are written as plain hex, so that no byte is lost. The
 * file also keeps a bounded list of refused lines.
 */
#include "platform/os/internal/RegistryFormat.h"

#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/base/Utf8.h"

namespace platform {

namespace {

constexpr const char* kRootNames[kRegistryRootCount] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE",
                                                        "HKEY_USERS"};
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr const char* kFileHeader = "; Device registry: one section per key, typed values, UTF-8.\n";

bool isControl(char16_t u)
{
    return u < 0x20 || u == 0x7F;
}

// Writes exactly `digits` lower-case digits, highest first, and drops bits above them: 0x1F with 4
// digits uses shifts 12, 8, 4 and 0 and gives 001f.
void appendHex(std::string& out, std::uint64_t value, int digits)
{
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kHexDigits[(value >> shift) & 0xF];
}

// Writes UTF-16 text as UTF-8; units that must not appear raw go through `escape`.
template <class NeedsEscape, class Escape>
void appendText(std::string& out, std::u16string_view text, NeedsEscape needsEscape, Escape escape)
{
    // The loop has no step of its own because decodeUtf16 moves `pos` on.
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp;
        // The range test must come before the cast, which keeps only 16 bits: U+10022 would turn
        // into 0x22 and be taken for a quote. A unit that fails to decode goes to `escape`, so its
        // number is kept.
        if (decodeUtf16(text, pos, cp) && (cp >= 0x10000 || !needsEscape(static_cast<char16_t>(cp))))
            appendUtf8(cp, out);
        else
            escape(out, static_cast<char16_t>(cp));
    }
}

void appendQuoted(std::string& out, std::u16string_view text)
{
    out += '"';
    appendText(
            out, text, [](char16_t u) { return isControl(u) || u == u'"' || u == u'\\'; },
            [](std::string& o, char16_t u) {
                if (u == u'"' || u == u'\\') {
                    o += '\\';
                    o += static_cast<char>(u);
                } else {
                    o += "\\u";
                    appendHex(o, u, 4);
                }
            });
    out += '"';
}

// Key names use % as their escape, since the backslash separates the keys of a path. A literal %
// must be escaped too, as %0025, or it would read as the start of an escape.
void appendKeyName(std::string& out, std::u16string_view name)
{
    appendText(
            out, name, [](char16_t u) { return isControl(u) || u == u'%'; },
            [](std::string& o, char16_t u) {
                o += '%';
                appendHex(o, u, 4);
            });
}

// Low byte first: 41 00 gives 0x0041. An odd last byte would be dropped, so stringForm checks for
// an even size before calling.
std::u16string unitsOf(const std::vector<BYTE>& data)
{
    std::u16string units(data.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return units;
}

// The text of a string value when its data is whole UTF-16 units ending in one zero unit.
std::optional<std::u16string> stringForm(const std::vector<BYTE>& data)
{
    if (data.size() < 2 || data.size() % 2 != 0 || data[data.size() - 1] != 0 || data[data.size() - 2] != 0)
        return std::nullopt;
    std::u16string units = unitsOf(data);
    units.pop_back();
    return units;
}

// The texts of a multi-string value: non-empty texts, each with its zero unit, then a zero unit.
std::optional<std::vector<std::u16string>> multiForm(const std::vector<BYTE>& data)
{
    std::optional<std::u16string> all = stringForm(data);
    // What is left after stringForm must still end in the last text's own zero. Data of a single
    // zero unit leaves nothing here and is refused, so it ends up as hex.
    if (!all || all->empty() || all->back() != u'\0')
        return std::nullopt;
    std::vector<std::u16string> texts;
    size_t start = 0;
    while (start < all->size()) {
        // The last unit is known to be zero, so the search always succeeds. For a, 0, b, 0 it
        // stops at 1 and then 3, giving "a" and "b"; an empty text is refused.
        const size_t end = all->find(u'\0', start);
        if (end == start)
            return std::nullopt;
        texts.emplace_back(all->substr(start, end - start));
        start = end + 1;
    }
    return texts;
}

std::uint64_t littleEndian(const std::vector<BYTE>& data)
{
    std::uint64_t v = 0;
    for (size_t i = data.size(); i-- > 0;)
        v = (v << 8) | data[i];
    return v;
}

// Each typed branch returns once it has written; data that doesn't fit falls through to the hex
// form, which names the type. Type 4 with the three bytes 01 02 03 becomes hex(4):01,02,03.
void appendValueData(std::string& out, const RegistryNodeValue& value)
{
    const std::vector<BYTE>& data = value.data;
    if (value.type == 1 || value.type == 2) {
        if (std::optional<std::u16string> text = stringForm(data)) {
            out += value.type == 1 ? "sz:" : "expand:";
            appendQuoted(out, *text);
            return;
        }
    } else if (value.type == 7) {
        if (std::optional<std::vector<std::u16string>> texts = multiForm(data)) {
            out += "multi:";
            for (size_t i = 0; i < texts->size(); ++i) {
                if (i)
                    out += ',';
                appendQuoted(out, (*texts)[i]);
            }
            return;
        }
    } else if (value.type == 4 && data.size() == 4) {
        out += "dword:";
        appendHex(out, littleEndian(data), 8);
        return;
    } else if (value.type == 11 && data.size() == 8) {
        out += "qword:";
        appendHex(out, littleEndian(data), 16);
        return;
    }
    if (value.type == 3) {
        out += "hex:";
    } else {
        out += "hex(";
        int digits = 1;
        // Finds the fewest digits that hold the type: 0x12 needs two and gives hex(12). The limit
        // of 8 keeps the shift below the 32 bits of a DWORD.
        while (digits < 8 && (value.type >> (digits * 4)) != 0)
            ++digits;
        appendHex(out, value.type, digits);
        out += "):";
    }
    for (size_t i = 0; i < data.size(); ++i) {
        if (i)
            out += ',';
        appendHex(out, data[i], 2);
    }
}

// `path` is already escaped and shared by the whole recursion, so each call must leave it as it
// found it.
void appendKey(std::string& out, std::string& path, const RegistryNode& node, bool writeSection)
{
    if (writeSection) {
        out += '[';
        out += path;
        out += "]\n";
        for (size_t i = 0; i < node.valueCount(); ++i) {
            const RegistryNodeValue& value = node.valueAt(i);
            // The value with an empty name is written as a bare @, which can't be confused with a
            // quoted name.
            if (value.name.empty())
                out += '@';
            else
                appendQuoted(out, value.name);
            out += '=';
            appendValueData(out, value);
            out += '\n';
        }
    }
    for (size_t i = 0; i < node.subKeyCount(); ++i) {
        const RegistryNode& sub = node.subKeyAt(i);
        const size_t mark = path.size();
        path += '\\';
        appendKeyName(path, sub.name());
        // Subkeys get a section even without values, otherwise an empty key would vanish from the
        // file.
        appendKey(out, path, sub, true);
        path.resize(mark);
    }
}

}  // namespace

const char* registryRootName(size_t rootIndex)
{
    return rootIndex < kRegistryRootCount ? kRootNames[rootIndex] : "";
}

std::string writeRegistryText(const RegistryRoots& roots)
{
    std::string out = kFileHeader;
    for (size_t r = 0; r < kRegistryRootCount; ++r) {
        std::string path = kRootNames[r];
        // A root gets a section of its own only when it holds values; its keys name it anyway.
        appendKey(out, path, roots[r], roots[r].valueCount() != 0);
    }
    return out;
}

void RegistryTextProblems::add(size_t line, std::string reason)
{
    ++count;
    // Counting goes on after the list is full: 25 refused lines leave 20 reasons and a count of
    // 25.
    if (reasons.size() < kKeptReasons)
        reasons.push_back("line " + std::to_string(line) + ": " + std::move(reason));
}

}  // namespace platform
