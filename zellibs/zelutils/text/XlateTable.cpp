/*
 * Parses a language file of bracketed text pairs into views on its mapped bytes, sorts them and
 * looks source texts up among them. load maps the file and hands its units to parse, which pulls
 * alternate source and translation fields out with readField and sorts the pairs by
 * compareEntries. lookUpXlateEntry binary-searches that same order and then falls back to a scan
 * without regard to case; translate adds the untranslated form when both miss. Line breaks stay
 * escaped in the entries, so a key is escaped before the search and a hit is unescaped on its way
 * out.
 */
#include "zellibs/zelutils/text/XlateTable.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/base/FileTime.h"
#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/XlateLookup.h"

namespace {

// Room reserved before parsing; a field takes at least three units.
constexpr size_t kReservedEntries = 16384;

enum class Field { None, Found, Unmatched };

// Finds the next field at or after `pos`: "[", its text, and the "]" that closes it at depth 0.
// On return `pos` stands after the field.
Field readField(const char16_t* text, size_t units, size_t& pos, std::u16string_view& field)
{
    while (pos < units && text[pos] != u'[')
        ++pos;
    if (pos >= units)
        return Field::None;
    size_t start = ++pos;
    // In "[a[b]c]" the inner "[" raises depth to 1 and its "]" brings it back to 0, so the last
    // "]" closes the field "a[b]c".
    size_t depth = 0;
    for (; pos < units; ++pos) {
        if (text[pos] == u'[') {
            ++depth;
        } else if (text[pos] == u']') {
            if (depth == 0) {
                field = std::u16string_view(text + start, pos - start);
                ++pos;
                return Field::Found;
            }
            --depth;
        }
    }
    return Field::Unmatched;
}

// Line breaks of a source text as the file writes them: CR as "\r", LF as "\n".
std::u16string escapeLineBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c == u'\r')
            out += u"\\r";
        else if (c == u'\n')
            out += u"\\n";
        else
            out += c;
    }
    return out;
}

CString unescapeLineBreaks(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash before any other unit, or as the last unit, is copied unchanged; the bounds
        // test keeps i + 1 inside the view.
        if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u'r' || text[i + 1] == u'n')) {
            out += text[i + 1] == u'r' ? u'\r' : u'\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return CString(std::move(out));
}

template <typename Unit> int compareTexts(std::u16string_view a, std::u16string_view b, Unit unit)
{
    size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        char16_t x = unit(a[i]);
        char16_t y = unit(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // For "Save as" against "Save" the four common units tie and 7 > 4 gives -1, so "Save as"
    // sorts first.
    if (a.size() == b.size())
        return 0;
    return a.size() > b.size() ? -1 : 1;
}

}  // namespace

int XlateTable::compareEntries(std::u16string_view a, std::u16string_view b)
{
    return compareTexts(a, b, [](char16_t c) { return c; });
}

int XlateTable::compareEntriesNoCase(std::u16string_view a, std::u16string_view b)
{
    return compareTexts(a, b, [](char16_t c) { return towlowerDevice(c); });
}

CString XlateTable::withoutContext(std::u16string_view source)
{
    // "Open@@menu" has its last "@" at index 5 and another at 4, so 4 units remain: "Open". An "@"
    // at index 0 has nothing before it to test.
    size_t at = source.rfind(u'@');
    if (at != std::u16string_view::npos && at > 0 && source[at - 1] == u'@')
        return CString(source.substr(0, at - 1));
    return CString(source);
}

bool XlateTable::readStamp(const CString& path, FileStamp& stamp)
{
    WIN32_FILE_ATTRIBUTE_DATA data {};
    if (!GetFileAttributesExW(path.GetString(), GetFileExInfoStandard, &data))
        return false;
    stamp.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    stamp.lastWrite = platform::fileTimeValue(data.ftLastWriteTime);
    return true;
}

bool XlateTable::holdsFile(const CString& path) const
{
    FileStamp now;
    // The file is stamped afresh on each call that gets this far, so a deleted file counts as not
    // held.
    return !path_.IsEmpty() && path == path_ && readStamp(path, now) && now == stamp_;
}

bool XlateTable::load(const CString& path)
{
    // A table without entries never takes this shortcut, so its file is read again even when
    // unchanged.
    if (loaded_ && holdsFile(path))
        return true;
    // The stamp is taken before the file is mapped: a file replaced in between is read again
    // by the next load instead of being missed.
    FileStamp stamp;
    const bool stamped = readStamp(path, stamp);
    if (stamped && stamp.size > kMaxTranslationFileBytes) {
        LogPrintf(u"Translation file %s refused: %I64u bytes, more than its limit of %I64u bytes", path.GetString(),
                  stamp.size, kMaxTranslationFileBytes);
        return false;
    }
    // Exactly the bytes the stamp saw are mapped, so a file that grew meanwhile is not read past
    // the limit (at least one byte: a size of 0 would map whatever the file holds by then).
    const std::uint64_t mapped = std::max<std::uint64_t>(stamp.size, 1);
    MappedFile file;
    if (!stamped || !file.open(path, false, false, static_cast<DWORD>(mapped), static_cast<DWORD>(mapped >> 32))) {
        LogPrintf(u"Translation file %s cannot be read (error %u)", path.GetString(), GetLastError());
        return false;
    }
    // The entries are views into the old mapping, so they must be gone before file_ is replaced.
    entries_.clear();
    file_ = std::move(file);
    path_ = path;
    stamp_ = stamp;
    const BYTE* bytes = file_.data();
    // Null or misaligned data gives no entries, and an odd last byte is dropped: 7 bytes make 3
    // units.
    if (bytes != nullptr && reinterpret_cast<std::uintptr_t>(bytes) % alignof(char16_t) == 0)
        parse(reinterpret_cast<const char16_t*>(bytes), file_.size() / 2);
    loaded_ = !entries_.empty();
    if (!loaded_)
        LogPrintf(u"Translation file %s holds no translations", path.GetString());
    return loaded_;
}

void XlateTable::parse(const char16_t* text, size_t units)
{
    entries_.reserve(std::min(kReservedEntries, units / 3));
    size_t pos = 0;
    for (;;) {
        std::u16string_view source;
        std::u16string_view translation;
        Field first = readField(text, units, pos, source);
        Field second = first == Field::Found ? readField(text, units, pos, translation) : first;
        if (first == Field::Unmatched || second == Field::Unmatched)
            DBGCHK("XLATE ERROR: No matching ']' in xlate file\n");
        if (second != Field::Found)
            break;
        // Both fields are already consumed, so dropping a pair with an empty half does not shift
        // the pairing of those after it.
        if (!source.empty() && !translation.empty())
            entries_.push_back({source, translation});
    }
    // Stability keeps duplicates of a source in file order, and the lower bound in
    // lookUpXlateEntry then finds the first one in the file.
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return compareEntries(a.source, b.source) < 0; });
}

CString XlateTable::translate(const WCHAR* source) const
{
    if (source == nullptr) {
        DBGCHK("");
        return CString();
    }
    CString translation;
    return lookUpXlateEntry(*this, source, translation) ? translation : withoutContext(source);
}

bool lookUpXlateEntry(const XlateTable& table, const WCHAR* source, CString& translation)
{
    if (source == nullptr || !table.isLoaded())
        return false;
    const std::u16string key = escapeLineBreaks(std::u16string_view(source));
    const auto& entries = table.entries();
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const XlateTable::Entry& e, const std::u16string& k) {
                                   return XlateTable::compareEntries(e.source, k) < 0;
                               });
    if (it != entries.end() && XlateTable::compareEntries(it->source, key) == 0) {
        translation = unescapeLineBreaks(it->translation);
        return true;
    }
    // The sort order is case-sensitive, so this pass must scan linearly. Looking up "open" where
    // both "OPEN" and "Open" exist gives the translation of "OPEN", since "P" sorts before "p".
    for (const XlateTable::Entry& entry : entries) {
        if (XlateTable::compareEntriesNoCase(entry.source, key) == 0) {
            translation = unescapeLineBreaks(entry.translation);
            return true;
        }
    }
    return false;
}
