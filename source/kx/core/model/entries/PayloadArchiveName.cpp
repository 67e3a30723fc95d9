#include "source/kx/core/model/entries/PayloadArchiveName.h"

#include "source/kx/core/hal/HalPaths.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

CString archiveBaseName(const PayloadEntry& entry, bool usePath)
{
    if (usePath && entry.getEntryKind() == PayloadEntryKind::Feature)
        return entry.getEntryPath();
    if (entry.getEntryKind() == PayloadEntryKind::Redistributable)
        return u"ExtraData/Redist/" + entry.getName();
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
    CString name = archiveBaseName(entry, usePath) + u"_" + entry.getVersion() + u"_" + entry.getDigest() + u".lzma";
    name.Replace(u'/', u'_');
    return name;
}

CString getPayloadEntryPathIn(const CString& folder, const PayloadEntry& entry, bool usePath)
{
    for (const CString& part : {archiveBaseName(entry, usePath), entry.getVersion(), entry.getDigest()}) {
        if (leavesFolder(part)) {
            LogPrintf(u"Payload entry %s: \"%s\" would lead out of the folder %s", entry.getName().GetString(),
                      part.GetString(), folder.GetString());
            return CString();
        }
    }
    return joinPath(folder, archiveEntryName(entry, usePath));
}
