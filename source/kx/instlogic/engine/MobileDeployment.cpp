#include <algorithm>
#include <memory>

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// How the parent folder lists the entry: a real folder, a link, or anything else.
enum class EntryKind { Missing, Folder, Link, Other };

EntryKind entryKind(HalInterface& hal, const CString& path)
{
    bool isFolder = false;
    if (!hal.exists(path, &isFolder))
        return EntryKind::Missing;
    const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    if (cut < 0)
        return EntryKind::Other;
    const CString parent = cut == 0 ? CString(u"\\") : path.Left(cut);
    const CString name = path.Mid(cut + 1);
    std::shared_ptr<HalFindEnumerator> entry;
    if (!hal.findFirst(parent, entry))
        return EntryKind::Other;
    do {
        CString found;
        entry->getName(found);
        if (found.CompareNoCase(name) != 0)
            continue;
        if (entry->isLink())
            return EntryKind::Link;
        return entry->isDirectory() && isFolder ? EntryKind::Folder : EntryKind::Other;
    } while (entry->next());
    return EntryKind::Other;
}

}  // namespace

bool InstallationProcess::removeMobileDeployment()
{
    // Only the deployment kept for a mobile device lies on the input side; anywhere else the
    // deployment folder is the program's own installation folder, which this never removes.
    if (!services_.usesInputSideDeployment()) {
        LogPrintf(u"No mobile deployment to remove: the deployment folder is the installation folder");
        return false;
    }
    const CString folder = services_.getDeploymentFolder();
    const auto hal = services_.getHalIn();
    switch (entryKind(*hal, folder)) {
    case EntryKind::Missing:
        LogPrintf(u"No mobile deployment at %s", folder.GetString());
        return true;
    case EntryKind::Folder:
        break;
    case EntryKind::Link:
    case EntryKind::Other:
        // Never followed: what a link leads to is not the deployment.
        LogPrintf(u"The mobile deployment %s is not a folder; left as it is", folder.GetString());
        return false;
    }
    const bool removed = deleteTree(hal, folder, nullptr) && hal->removeDirectory(folder);
    LogPrintf(removed ? u"Removed the mobile deployment %s" : u"Could not remove the mobile deployment %s",
              folder.GetString());
    return removed;
}
