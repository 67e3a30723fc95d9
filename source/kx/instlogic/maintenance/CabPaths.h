// Where the device's CAB installer keeps an installation, and where its removal works.
#pragma once

#include "source/kx/core/hal/HalInterface.h"

// The Windows folder of the device access, "/windows" when it names none.
CString getCabWindowsFolder(HalInterface& hal);
// "<Windows>\<provider> <program>.unload".
CString getUnloadFilePath(HalInterface& hal, const CString& provider, const CString& programName);
// "<Windows>\AppMgr\<provider> <program>": the installation's provisioning documents.
CString getAppMgrFolder(HalInterface& hal, const CString& provider, const CString& programName);
// "SOFTWARE\Apps\<provider> <program>" under HKEY_LOCAL_MACHINE.
CString getCabAppsKey(const CString& provider, const CString& programName);
// The temporary folder of the device access, "/Application Data/Volatile" when it names none.
CString getCabRemovalFolder(HalInterface& hal);
// "kx_uninst_done.txt" in the removal folder: the uninstaller CAB deletes it when it is done.
CString getCabDoneMarkerPath(HalInterface& hal);
// "TarvenInstaller.cab" in the removal folder, with backslashes only.
CString getUninstallerCabPath(HalInterface& hal);
