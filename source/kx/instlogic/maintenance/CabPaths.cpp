/*
 * Builds every path and registry key from two bases: a folder asked of the device, with a fixed
 * fallback, and the installation name, which is provider and program joined by one space. The
 * unload file, the AppMgr folder and the Apps key all share that name, so changing its format
 * moves all three lookups together.
 */
#include "source/kx/instlogic/maintenance/CabPaths.h"

#include "source/kx/core/hal/HalPaths.h"

namespace {

constexpr int kSpecialFolderWindows = 36;

CString installationName(const CString& provider, const CString& programName)
{
    return provider + u" " + programName;
}

}  // namespace

CString getCabWindowsFolder(HalInterface& hal)
{
    CString folder;
    // A call that succeeds but yields empty text also takes the fallback, so callers can join onto
    // the result without testing it.
    if (!hal.getSpecialFolderPath(kSpecialFolderWindows, folder) || folder.IsEmpty())
        folder = u"/windows";
    return folder;
}

CString getUnloadFilePath(HalInterface& hal, const CString& provider, const CString& programName)
{
    return joinPath(getCabWindowsFolder(hal), installationName(provider, programName) + u".unload");
}

CString getAppMgrFolder(HalInterface& hal, const CString& provider, const CString& programName)
{
    return joinPath(joinPath(getCabWindowsFolder(hal), u"AppMgr"), installationName(provider, programName));
}

CString getCabAppsKey(const CString& provider, const CString& programName)
{
    return u"SOFTWARE\\Apps\\" + installationName(provider, programName);
}

CString getCabRemovalFolder(HalInterface& hal)
{
    CString folder;
    if (!hal.getTempPath(folder) || folder.IsEmpty())
        folder = u"/Application Data/Volatile";
    return folder;
}

CString getCabDoneMarkerPath(HalInterface& hal)
{
    return joinPath(getCabRemovalFolder(hal), u"kx_uninst_done.txt");
}

CString getUninstallerCabPath(HalInterface& hal)
{
    CString path = joinPath(getCabRemovalFolder(hal), u"TarvenInstaller.cab");
    // The fallback folder is written with forward slashes: "/Application Data/Volatile" comes out
    // as "\Application Data\Volatile".
    path.Replace(u'/', u'\\');
    return path;
}
