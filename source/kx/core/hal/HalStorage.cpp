#include "source/kx/core/hal/HalStorage.h"

#include "platform/base/PathSeparators.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// A root's name without its leading separators: the device lists cards as "/Storage Card".
CString rootName(const CString& root)
{
    int start = 0;
    while (start < root.GetLength() && platform::isPathSeparator(root[start]))
        ++start;
    return root.Mid(start);
}

}  // namespace

// The name the device itself shows for its own storage, unless a card already carries it.
CString pickInternalStorageName(const std::vector<CString>& roots)
{
    static const char16_t* const names[] = {u"Internal Storage", u"Internal Memory", u"Main Storage"};
    for (const char16_t* name : names) {
        bool taken = false;
        for (const CString& root : roots)
            taken = taken || rootName(root) == name;
        if (!taken)
            return CString(name);
    }
    return CString(u"\\");
}

// A root matches only where one of the path's elements ends, so "\Storage Card" is not the root
// of "\Storage Card2\x".
CString getStorageRootOfPath(const std::shared_ptr<HalInterface>& hal, const CString& path, bool displayName)
{
    if (!hal)
        return CString();
    CString target(path);
    target.Replace(u'/', u'\\');
    std::vector<CString> roots;
    hal->getStorageRoots(roots);
    CString best;
    for (const CString& listed : roots) {
        CString root(listed);
        root.Replace(u'/', u'\\');
        if (root.IsEmpty() || target.GetLength() < root.GetLength() || root.GetLength() <= best.GetLength())
            continue;
        if (target.Left(root.GetLength()).CompareNoCase(root) != 0)
            continue;
        const bool atBoundary = root[root.GetLength() - 1] == u'\\' || target.GetLength() == root.GetLength() ||
                                target[root.GetLength()] == u'\\';
        if (atBoundary)
            best = root;
    }
    if (!best.IsEmpty() && displayName && best == u"\\")
        return pickInternalStorageName(roots);
    return best;
}

CString formatByteSize(std::uint64_t size, int precision, bool bytesUnit)
{
    if (precision < 0)
        precision = 0;
    else if (precision > 6)
        precision = 2;
    CString text;
    if (size < 1024 && bytesUnit) {
        text.Format(u"%d %s", static_cast<int>(size), xlateText(u"bytes").GetString());
        return text;
    }
    const auto value = static_cast<double>(size);
    if (size < 0x100000ull)
        text.Format(u"%.*f %s", precision, value / 1024.0, xlateText(u"kB").GetString());
    else if (size < 0x40000000ull)
        text.Format(u"%.*f %s", precision, value / 1048576.0, xlateText(u"MB").GetString());
    else
        text.Format(u"%.*f %s", precision, value / 1073741824.0, xlateText(u"GB").GetString());
    return text;
}
