// The controller's part in the removals: the operations asked of other installed products, and
// the package cache that each analysis of the target starts afresh.
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/download/NoPackageCache.h"
#include "source/kx/instlogic/engine/InstallTrace.h"
#include "source/kx/instlogic/maintenance/ProductActionIterator.h"
#include "source/kx/instlogic/maintenance/UninstallFeatureOperation.h"

void InstallerController::prepareRun()
{
    queueProductActions();
}

void InstallerController::queueProductActions()
{
    std::vector<int> handles;
    installedProducts_.collectWithActions(handles);
    for (const int handle : handles) {
        ProductActionIterator actions(installedProducts_, handle);
        std::int32_t code = 0;
        CString text;
        while (actions.next(code, text))
            pendingOperations_.push_back(
                    std::make_shared<UninstallFeatureOperation>(installedProducts_, handle, code, text));
    }
}

void InstallerController::resetMaintenanceOperation()
{
    setPackageCache(std::make_unique<NoPackageCache>(*this));
    CString folder;
    getPackageCache().getDownloadFolder(folder);
    logCacheInfo(u"No cache", folder);
}
