/*
 * Forms the file name under which an entry's package is stored, its length, and its full path in a
 * folder. All three start from the same choice of base name by entry kind; the path is joined only
 * after each raw part has passed a check. A caller must test the path for empty before using it.
 */
#include "source/kx/core/model/entries/PayloadArchiveName.h"

#include <algorithm>
#include <string>

#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Its slashes become underscores in the finished name, which then begins with "ExtraData_Redist_".
constexpr const char16_t* kRedistributableFolder = u"ExtraData/Redist/";

CString archiveBaseName(const PayloadEntry& entry, bool usePath)
{
    if (usePath && entry.getEntryKind() == PayloadEntryKind::Feature)
        return entry.getEntryPath();
    if (entry.getEntryKind() == PayloadEntryKind::Redistributable)
        return kRedistributableFolder + entry.getName();
    return entry.getName();
}

// A backslash anywhere, or a ".." between separators.
bool leavesFolder(const CString& text)
{
    return text.Find(u'\\') >= 0 || hasParentPiece(text);
}

}  // namespace

CString archiveEntryName(const PayloadEntry& entry, bool usePath)
{
    // Built in the base name's own buffer: a deep feature's path may be long, and the name is
    // asked for often.
    std::u16string name = std::move(archiveBaseName(entry, usePath).str());
    const std::u16string& version = entry.getVersion().str();
    const std::u16string& digest = entry.getDigest().str();
    // The 7 is two underscores plus the five characters of ".lzma".
    name.reserve(name.size() + version.size() + digest.size() + 7);
    name.append(u"_").append(version).append(u"_").append(digest).append(u".lzma");
    // Runs over the finished name, so slashes in the version or digest are turned too. One
    // character replaces one, which leaves the length as it was.
    std::replace(name.begin(), name.end(), u'/', u'_');
    return CString(std::move(name));
}

// Must follow the same cases as archiveBaseName, or the length and the name drift apart. A
// redistributable "VC" with version "1.0" and digest "D" gives 17 + 2 + 3 + 1 + 7 = 30.
size_t archiveEntryNameLength(const PayloadEntry& entry, bool usePath)
{
    size_t base = entry.getName().str().size();
    if (usePath && entry.getEntryKind() == PayloadEntryKind::Feature)
        base = entry.getEntryPathLength();
    else if (entry.getEntryKind() == PayloadEntryKind::Redistributable)
        base += std::char_traits<char16_t>::length(kRedistributableFolder);
    return base + entry.getVersion().str().size() + entry.getDigest().str().size() + 7;
}

CString getPayloadEntryPathIn(const CString& folder, const PayloadEntry& entry, bool usePath)
{
    // The parts are checked before the name is built, because afterwards the slashes that set off
    // a ".." piece are underscores.
    for (const CString& part : {archiveBaseName(entry, usePath), entry.getVersion(), entry.getDigest()}) {
        if (leavesFolder(part)) {
            LogPrintf(u"Payload entry %s: \"%s\" would lead out of the folder %s", entry.getName().GetString(),
                      part.GetString(), folder.GetString());
            return CString();
        }
    }
    return joinPath(folder, archiveEntryName(entry, usePath));
}
