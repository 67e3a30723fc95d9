/*
 * Works on paths and stored texts purely as strings; the one state kept between calls is the
 * atomic counter behind staged names. Resolving a relative path strips its leading ".." elements,
 * cuts the base once for each and joins what is left. Relating two paths splits both into
 * elements, skips the common front, climbs out of the rest of the base and descends into the rest
 * of the target. The UTF-8 decoder shares nothing with the path code.
 */
#include "source/kx/core/hal/HalPaths.h"

#include <algorithm>
#include <atomic>

#include "platform/base/PathSeparators.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

bool hasDrive(const CString& path)
{
    return path.GetLength() >= 2 && path[1] == u':';
}

// The elements of a path made absolute: a drive ("C:") when it has one, the root folder "\",
// then its names. The device's current folder is its root, so a path without a leading separator
// counts from there.
std::vector<CString> absoluteElementsOf(const CString& path)
{
    std::vector<CString> elements;
    CString rest = path;
    if (hasDrive(path)) {
        elements.push_back(path.Left(2));
        rest = path.Mid(2);
    }
    elements.emplace_back(u"\\");
    // splitTokens appends without clearing, so the drive and root pushed above stay in front:
    // "C:/a//b" gives "C:", "\", "a", "b".
    splitTokens(rest, u"/\\", elements);
    return elements;
}

}  // namespace

CString joinPath(const CString& a, const CString& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    const bool aEnds = platform::isPathSeparator(a[a.GetLength() - 1]);
    const bool bBegins = platform::isPathSeparator(b[0]);
    // Exactly one side brings a separator, so plain concatenation fits: "/a/" with "b" and "/a"
    // with "/b" both give "/a/b".
    if (aEnds != bBegins)
        return a + b;
    if (aEnds)
        return a + b.Mid(1);
    return a + u"/" + b;
}

CString stagedFileName(const CString& folder, const char16_t* suffix)
{
    static std::atomic<unsigned> counter {0};
    CString name;
    // The first call gives "00000000" plus the suffix. The atomic increment keeps threads from
    // sharing a number, but a new process counts from zero again, so a name left by an earlier run
    // can come up again.
    name.Format(u"%08x", counter.fetch_add(1));
    return joinPath(folder, name + suffix);
}

bool hasExtension(const CString& name, const CString& extension)
{
    const CString bare = (!extension.IsEmpty() && extension[0] == u'.') ? extension.Mid(1) : extension;
    // Keeps `dot` from going negative: "a.txt" with "txt" gives 5 - 3 - 1 = 1, and ".txt" gives 0,
    // which still matches.
    if (bare.IsEmpty() || name.GetLength() <= bare.GetLength())
        return false;
    const int dot = name.GetLength() - bare.GetLength() - 1;
    return name[dot] == u'.' && name.Mid(dot + 1).CompareNoCase(bare) == 0;
}

int findNoCase(const CString& text, const CString& part, int start)
{
    if (start < 0)
        start = 0;
    if (text.GetLength() < start + part.GetLength())
        return -1;
    CString lowerText(text);
    CString lowerPart(part);
    lowerText.MakeLower();
    lowerPart.MakeLower();
    return lowerText.Find(lowerPart.GetString(), start);
}

void splitTokens(const CString& text, const CString& separators, std::vector<CString>& tokens)
{
    const std::u16string& s = text.str();
    const std::u16string& seps = separators.str();
    size_t begin = 0;
    while (begin < s.size()) {
        while (begin < s.size() && seps.find(s[begin]) != std::u16string::npos)
            ++begin;
        size_t end = begin;
        while (end < s.size() && seps.find(s[end]) == std::u16string::npos)
            ++end;
        // A run of separators at the end of the text leaves `end` equal to `begin`, and no empty
        // token is added.
        if (end > begin)
            tokens.emplace_back(std::u16string_view(s).substr(begin, end - begin));
        begin = end;
    }
}

CString pathPrefixes(const CString& path, std::vector<CString>& prefixes)
{
    CString current = path;
    prefixes.push_back(current);
    for (;;) {
        const int separator = findLastSeparator(current);
        // Stopping at position 0 too keeps an empty prefix from following "/a". Each cut is
        // shorter than the one before, so the loop ends.
        if (separator <= 0)
            break;
        current = current.Left(separator);
        prefixes.push_back(current);
    }
    return current;
}

int countParentSteps(const CString& path, CString& rest)
{
    const int length = path.GetLength();
    if (length < 2)
        return 0;
    int count = 0;
    int pos = 0;
    while (pos + 1 < length && path[pos] == u'.' && path[pos + 1] == u'.') {
        ++count;
        pos += 2;
        if (pos < length && platform::isPathSeparator(path[pos]))
            ++pos;
    }
    rest = path.Mid(pos);
    return count;
}

CString resolveRelativePath(const CString& base, const CString& relative)
{
    if (base.IsEmpty())
        return relative;
    if (relative.GetLength() >= 2 && relative[1] == u':')
        return relative;
    CString rest;
    const int steps = countParentSteps(relative, rest);
    // `rest` may be unset here, since countParentSteps leaves it alone for short texts, so the
    // join uses `relative` itself.
    if (steps == 0)
        return joinPath(base, relative);
    CString folder = base;
    for (int i = 0; i < steps; ++i) {
        const int separator = findLastSeparator(folder);
        // Once no separator is left the folder becomes empty and further steps keep it so: "a"
        // with "../../c" gives "c".
        folder = separator < 0 ? CString() : folder.Left(separator);
    }
    return joinPath(folder, rest);
}

// Both paths share the root folder unless one of them names another drive, so the result is
// relative for any two device paths.
CString makeRelativePath(const CString& base, const CString& target)
{
    const std::vector<CString> from = absoluteElementsOf(base);
    const std::vector<CString> to = absoluteElementsOf(target);
    size_t common = 0;
    while (common < from.size() && common < to.size() && from[common].CompareNoCase(to[common]) == 0)
        ++common;
    // The first elements differ when the drives differ or only one side has a drive; no chain of
    // ".." leads across, so the target comes back rooted.
    if (common == 0) {
        if (hasDrive(target) || (!target.IsEmpty() && platform::isPathSeparator(target[0])))
            return target;
        return u"\\" + target;
    }
    CString result;
    auto append = [&result](const CString& element) {
        if (!result.IsEmpty())
            result += u'\\';
        result += element;
    };
    // Base "\a\b" and target "\a\c\d" share "\" and "a": "b" costs one "..", then "c" and "d"
    // follow, giving "..\c\d". A "." in the base is no level to climb. Equal paths give an empty
    // result.
    for (size_t i = common; i < from.size(); ++i) {
        if (from[i] != u".")
            append(u"..");
    }
    for (size_t i = common; i < to.size(); ++i)
        append(to[i]);
    return result;
}

bool decodeUtf8ToString(const std::vector<std::uint8_t>& bytes, CString& text)
{
    std::u16string out;
    out.reserve(bytes.size());
    size_t i = 0;
    bool complete = true;
    while (i < bytes.size()) {
        const std::uint8_t lead = bytes[i];
        // Besides ASCII this takes stray continuation bytes (0x80 to 0xBF), each passed through as
        // one unit of the same value.
        if (lead < 0xC0) {
            out.push_back(static_cast<char16_t>(lead));
            ++i;
            continue;
        }
        const size_t extra = lead < 0xE0 ? 1 : (lead < 0xF0 ? 2 : 3);
        // `i + extra` is the index of the sequence's last byte. What was decoded before a cut
        // sequence still reaches `text`, although the result is false.
        if (i + extra >= bytes.size()) {
            complete = false;
            break;
        }
        std::uint32_t code = lead & (extra == 1 ? 0x1Fu : (extra == 2 ? 0x0Fu : 0x07u));
        for (size_t k = 1; k <= extra; ++k)
            code = (code << 6) | (bytes[i + k] & 0x3Fu);
        i += extra + 1;
        if (code >= 0x10000) {
            // Bytes F0 9F 98 80 give 0x1F600, stored as the pair D83D DE00.
            out.push_back(static_cast<char16_t>(0xD800 | ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 | (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
    }
    text = CString(std::move(out));
    return complete;
}

bool hasParentPiece(const CString& path)
{
    int start = 0;
    // Runs one step past the last character so that the end of the path closes the final piece, as
    // in "a/..".
    for (int i = 0; i <= path.GetLength(); ++i) {
        if (i < path.GetLength() && path[i] != u'/' && path[i] != u'\\')
            continue;
        if (i - start == 2 && path[start] == u'.' && path[start + 1] == u'.')
            return true;
        start = i + 1;
    }
    return false;
}
