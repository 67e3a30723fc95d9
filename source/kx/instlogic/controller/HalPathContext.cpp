/*
 * Turns a folder token and a relative path into a device path: the two are joined first and then
 * expanded by the folder service, which gets this context for its base folder.
 */
#include "source/kx/instlogic/controller/HalPathContext.h"

#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/ItemPath.h"
#include "source/kx/instlogic/services/FolderServices.h"

bool HalPathContext::splitFolderToken(const CString& path, CString& token, CString& rest)
{
    const int slash = path.Find(u'/');
    if (slash < 0)
        return false;
    token = path.Left(slash);
    rest = path.Mid(slash + 1);
    return true;
}

CString& HalPathContext::resolve(CString& path, const CString& folder, const CString& relative) const
{
    // Expansion goes into a separate text, so path may be the same string as folder or relative.
    CString expanded;
    if (hal_ && folders_.expandTokensOnHal(joinPath(folder, relative), *this, *hal_, expanded))
        path = expanded;
    else
        path.Empty();
    return path;
}

CString& HalPathContext::resolveItemPath(CString& path, const FileEntryBase& entry) const
{
    const auto [token, rest] = splitItemPath(entry);
    return resolve(path, token, rest);
}
