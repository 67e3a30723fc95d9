/*
 * Builds "/"-joined paths by walking up the parents, taking the folder without a parent as the
 * root, whose name is left out.
 */
#include "source/kx/core/model/content/ItemPath.h"

#include "source/kx/core/model/content/FileList.h"

CString getItemPath(const FileEntryBase& entry)
{
    CString path = entry.getName();
    for (std::shared_ptr<FileList> folder = entry.getParent(); folder && folder->getParent();
         folder = folder->getParent())
        path = folder->getName() + u"/" + path;
    return path;
}

std::pair<CString, CString> splitItemPath(const FileEntryBase& entry)
{
    std::shared_ptr<FileList> parent = entry.getParent();
    if (!parent)
        return {CString(u"<TARGETDIR>"), CString()};
    if (!parent->getParent())
        return {entry.getName(), CString()};
    CString relative = entry.getName();
    // Ends with parent right under the root: a.dll in x in lib gives ("lib", "x/a.dll").
    while (parent->getParent()->getParent()) {
        relative = parent->getName() + u"/" + relative;
        parent = parent->getParent();
    }
    return {parent->getName(), relative};
}
