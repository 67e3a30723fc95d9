/*
 * Turns the open-file dialog's strings into usable parts: a filter description into names and
 * patterns, a pattern into extensions, and a typed path into a checked device folder. A pattern
 * from parseFilterDescription can go through defaultExtensionOf, whose result is the extension
 * list that appendDefaultExtension expects. Nothing is kept between calls; only
 * resolveDeviceFolder asks the file system.
 */
#include "source_vk/vkUiUtils/openfile/FileDialogPaths.h"

#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/text/Formats.h"

namespace {

bool isFolderSeparator(WCHAR c)
{
    return c == u'\\' || c == u'/';
}

// True when the name ends with the extension and is longer than it, without regard to case.
bool endsWithDefaultExtension(const CString& name, const CString& extension)
{
    const int length = extension.GetLength();
    // The name must be strictly longer, so a bare ".txt" does not count as having the extension
    // and would become ".txt.txt".
    return length > 0 && name.GetLength() > length && name.Right(length).CompareNoCase(extension) == 0;
}

// A folder name a device path may hold: no drive, no forbidden character.
bool isDeviceFolderName(const CString& name)
{
    return isValidText(name, kLongestDevicePath, 17);
}

}  // namespace

std::vector<CString> splitClosedPieces(const CString& text)
{
    std::vector<CString> pieces;
    int start = 0;
    // Only a "|" closes a piece: "A|B" gives just "A", and a text without any "|" gives nothing.
    for (int bar = text.Find(u'|'); bar >= 0; bar = text.Find(u'|', start)) {
        CString piece = text.Mid(start, bar - start);
        pieces.push_back(piece.Trim());
        start = bar + 1;
    }
    return pieces;
}

void parseFilterDescription(const CString& description, std::vector<CString>& names,
                            std::vector<CString>& patterns)
{
    names.clear();
    patterns.clear();
    for (const CString& piece : splitClosedPieces(description)) {
        const int open = piece.Find(u'(');
        // The search for ")" starts after the "(", so an earlier ")" is ignored. "Text (*.txt)|"
        // gives the name "Text" and the pattern "*.txt".
        const int close = open >= 0 ? piece.Find(u')', open + 1) : -1;
        CString name = open >= 0 ? piece.Left(open) : piece;
        CString pattern = close > open ? piece.Mid(open + 1, close - open - 1) : CString();
        names.push_back(name.Trim());
        patterns.push_back(pattern.Trim());
    }
}

CString defaultExtensionOf(const CString& pattern)
{
    CString extensions = pattern;
    if (const int dot = pattern.Find(u'.'); dot >= 0)
        extensions = pattern.Mid(dot);
    else
        DBGCHK("filter pattern without an extension");
    // One ".*" anywhere empties the whole result, so with "*.txt;*.*" no extension is ever
    // appended.
    if (extensions.Find(u".*") >= 0)
        return CString();
    return extensions;
}

CString appendDefaultExtension(const CString& name, const CString& extensions)
{
    if (extensions.IsEmpty())
        return name;
    const int firstEnd = extensions.Find(u';');
    const CString first = firstEnd >= 0 ? extensions.Left(firstEnd) : extensions;
    if (endsWithDefaultExtension(name, first))
        return name;
    // `start` always stands on a ";". With ".txt;*.csv" it is 4, the next "." is at 6 and no
    // further ";" follows, so the piece is ".csv": "a.csv" stays as it is, while "a" becomes
    // "a.txt".
    for (int start = firstEnd; start >= 0;) {
        const int dot = extensions.Find(u'.', start + 1);
        const int end = extensions.Find(u';', start + 1);
        // A "." beyond the next ";" belongs to a later piece, so the current one is skipped.
        if (dot >= 0 && (end < 0 || dot < end)) {
            const CString piece = end >= 0 ? extensions.Mid(dot, end - dot) : extensions.Mid(dot);
            if (endsWithDefaultExtension(name, piece))
                return name;
        }
        start = end;
    }
    return name + first;
}

std::optional<CString> resolveDeviceFolder(const CString& current, const CString& path)
{
    if (path.IsEmpty())
        return std::nullopt;
    std::vector<CString> folders;
    if (!isFolderSeparator(path[0])) {
        // The current folder is a resolved device folder already: take its names as they are.
        const CString base = current.IsEmpty() ? CString(u"\\") : current;
        int start = 0;
        while (start < base.GetLength()) {
            int end = start;
            while (end < base.GetLength() && !isFolderSeparator(base[end]))
                ++end;
            if (end > start)
                folders.push_back(base.Mid(start, end - start));
            start = end + 1;
        }
    }
    auto joined = [&folders] {
        CString text = u"\\";
        for (const CString& folder : folders)
            text += folder + u"\\";
        return text;
    };
    const int length = path.GetLength();
    for (int start = 0; start < length;) {
        int end = start;
        while (end < length && !isFolderSeparator(path[end]))
            ++end;
        const CString name = path.Mid(start, end - start);
        start = end + 1;
        // Empty names come from doubled, leading or trailing separators.
        if (name.IsEmpty() || name == u".")
            continue;
        if (name == u"..") {
            if (!folders.empty())
                folders.pop_back();
            continue;
        }
        // Only names from `path` are checked, here and on the device below. Going up with ".."
        // from "\a\b\" yields "\a\" without asking the device.
        if (!isDeviceFolderName(name)) {
            LogPrintfA("Folder change refused: a forbidden folder name");
            return std::nullopt;
        }
        folders.push_back(name);
        // Each prefix is tested as soon as its name is added, so "x\.." is refused when x does not
        // exist, although it would lead back to the start.
        const CString resolved = joined();
        // The closing separator counts towards the limit here.
        if (resolved.GetLength() > kLongestDevicePath) {
            LogPrintfA("Folder change refused: the path passes %d characters", kLongestDevicePath);
            return std::nullopt;
        }
        // The query goes without the closing separator: "\a\" is asked for as "\a".
        const DWORD attributes = GetFileAttributesW(resolved.Left(resolved.GetLength() - 1));
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            LogPrintfA("Folder change refused: not a folder on the device (%lu)", GetLastError());
            return std::nullopt;
        }
    }
    return joined();
}
