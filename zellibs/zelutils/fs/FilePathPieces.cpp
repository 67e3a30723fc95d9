/*
 * Cuts paths into folder, name, title and extension, and shortens them for display, working on the
 * text alone without asking the device. The folder and name functions rest on findLastSeparator(),
 * and the title and extension functions on findExtensionPos(), so the pieces of one path agree
 * with each other. A path without an extension has its extension position at its end, which lets
 * callers cut there without a special case.
 */
#include "zellibs/zelutils/fs/FilePathPieces.h"

#include <algorithm>

#include "platform/base/PathSeparators.h"
#include "zellibs/zelutils/fs/TextMeasurer.h"

namespace {

// Extensions of two parts that count as one, tested in this order.
const WCHAR* const kTwoPartExtensions[] = {u".tjf.zip", u".shp.zip", u".icm.dgn"};

}  // namespace

int findLastSeparator(const CString& path)
{
    const size_t separator = path.str().find_last_of(platform::kPathSeparators);
    return separator == std::u16string::npos ? -1 : static_cast<int>(separator);
}

CString getFileName(const CString& path)
{
    const int separator = findLastSeparator(path);
    return separator < 0 ? path : path.Mid(separator + 1);
}

CString getFolderPath(const CString& path)
{
    const int separator = findLastSeparator(path);
    return separator < 0 ? CString() : path.Left(separator);
}

CString getFolderPathWithSlash(const CString& path)
{
    const int separator = findLastSeparator(path);
    return separator < 0 ? CString() : path.Left(separator + 1);
}

CString toBackslashes(const CString& path)
{
    CString result = path;
    result.Replace(u'/', u'\\');
    return result;
}

CString addTrailingSlash(const CString& path)
{
    // An empty path stays empty; a separator added to it would turn it into the root.
    if (path.IsEmpty() || platform::isPathSeparator(path[path.GetLength() - 1]))
        return path;
    return path + u'\\';
}

CString removeTrailingSlash(const CString& path)
{
    // Adding a separator first means exactly one can be cut in either case: "a\b" and "a\b\" both
    // give "a\b". A lone "\" is kept.
    CString result = addTrailingSlash(path);
    if (result.GetLength() > 1)
        result = result.Left(result.GetLength() - 1);
    return result;
}

int findExtensionPos(const CString& path)
{
    const int length = path.GetLength();
    // Tested before the last dot, which would find only ".zip". "x.SHP.zip" has 9 characters, 8 of
    // them extension, so the result is 1. A path that is nothing but the extension does not match.
    for (const WCHAR* extension : kTwoPartExtensions) {
        const CString twoPart(extension);
        if (length > twoPart.GetLength() && path.Right(twoPart.GetLength()).CompareNoCase(extension) == 0)
            return length - twoPart.GetLength();
    }
    const int dot = path.ReverseFind(u'.');
    const int separator = findLastSeparator(path);
    // A dot before the file name, or one that starts it (".profile"), starts no extension.
    if (dot < 0 || dot <= separator + 1)
        return length;
    return dot;
}

CString getExtension(const CString& path)
{
    const int position = findExtensionPos(path);
    return position >= path.GetLength() ? CString() : path.Mid(position + 1);
}

CString getFileTitle(const CString& path)
{
    // For "\data\map.shp.zip" the name starts at 6 and the extension at 9, which leaves "map".
    const int start = findLastSeparator(path) + 1;
    const int end = std::max(findExtensionPos(path), start);
    return path.Mid(start, end - start);
}

CString removeExtension(const CString& path)
{
    return path.Left(findExtensionPos(path));
}

// Shortens a path to 90 % of the window's width: the first component of three or more characters
// becomes "...", then whole components after it go until the text fits. The last component is
// always kept.
CString compactPath(TextMeasurer* window, const CString& path, bool keepFileName)
{
    CString text = toBackslashes(path);
    // Text that already holds "..." is taken as shortened and returned before the file name is
    // dropped.
    if (text.Find(u"...") >= 0)
        return text;
    if (!keepFileName) {
        const int separator = text.ReverseFind(u'\\');
        if (separator >= 0)
            text = text.Left(separator);
    }
    bool trailingSeparator = false;
    // The length test keeps a drive root such as "c:\" whole.
    if (text.GetLength() > 3 && text[text.GetLength() - 1] == u'\\') {
        text = text.Left(text.GetLength() - 1);
        trailingSeparator = true;
    }
    if (window && !text.IsEmpty()) {
        const int width = window->windowWidth();
        const int available = width - static_cast<int>(width * 0.1);
        int position = 0;
        bool elided = false;
        // "c:\projects\maps\north\a.tjf" first becomes "c:\...\maps\north\a.tjf", then
        // "c:\...\north\a.tjf", until the text fits or only the last component can follow.
        while (window->textWidth(text) > available) {
            const int separator = text.Find(u'\\', position);
            if (separator < 0)
                break;
            const int nextSeparator = text.Find(u'\\', separator + 1);
            if (nextSeparator < 0)
                break;  // only the last component is left after this one
            if (elided) {
                text = text.Left(separator) + text.Mid(nextSeparator);
                continue;
            }
            // Replacing a component of one or two characters with "..." would make the text
            // longer, so the search moves past it.
            if (nextSeparator - separator - 1 < 3) {
                position = separator + 1;
                continue;
            }
            text = text.Left(separator + 1) + u"..." + text.Mid(nextSeparator);
            // Points at the separator right after the dots, so the next round removes the
            // component behind it.
            position = separator + 4;
            elided = true;
        }
    }
    if (trailingSeparator)
        text += u'\\';
    return text;
}
