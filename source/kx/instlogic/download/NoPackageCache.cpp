/*
 * Answers the cache questions for a device that keeps no packages, so the run's own paths and
 * rollback choice stand.
 */
#include "source/kx/instlogic/download/NoPackageCache.h"

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/services/DeviceServices.h"
#include "zellibs/zelutils/log/Log.h"

void NoPackageCache::getDownloadFolder(CString& folder) const
{
    folder = device_.getWorkFolder();
}

bool NoPackageCache::planPackages(std::uint64_t, std::uint64_t, bool&)
{
    // dropRollback is left as the caller set it.
    return false;
}

void NoPackageCache::storeDownloaded(const std::shared_ptr<PayloadEntry>&, const CString& downloadedPath, CString& path)
{
    path = downloadedPath;
}

void NoPackageCache::releasePackage(const CString& path)
{
    // A failed delete is only logged; the caller is not told.
    if (!device_.getHalIn()->deleteFile(path))
        LogPrintf(u"Package %s could not be deleted", path.GetString());
}
