// Shortcuts of the device's shell. A shortcut file "<Name>.lnk" holds one line in the device's
// 8-bit code page: the target's length in bytes plus 2, "#", and the target in double quotes
// ("12#\"\App\a.exe\""). Where it goes depends on the device type and the link position:
//
//   device                       start menu (LinkPos 1)             desktop (LinkPos 0)
//   Dv71 (5)                     start menu + cold-boot programs    \Windows\Desktop + cold-boot desktop
//   Nvq4 (9)                     start menu                         start menu
//   total stations (15, 16, 17)  launcher "/ROMDisk2/INI/<Name with blanks as _>.ini"
//   Mx71 (20)                    start menu + boot programs         \Windows\Desktop + boot desktop
//                                (below FolderName)
//   any other                    programs folder                    programs folder
//
// Copies go to "\SystemCF\RKStartup\ColdBootCopy\Windows\Desktop" / "...\Programs" (Dv71) and
// "\HARDDISK\Windows\BOOT\DESKTOP\" / "\HARDDISK\Windows\BOOT\Programs\<FolderName>" (Mx71); their
// folders are created first. A launcher file is an ini section "[Launcher]" with view_name,
// exe_path, end_notification (ON for 17, OFF for 15 and 16), display_order and full_screen.
// Shortcut and folder names come from the project: a Name or FolderName holding a ".." piece or
// a root is refused (false, logged, nothing written or removed).
#pragma once

#include "source/kx/core/hal/HalInterface.h"

// True when every file of the device's row was written whole. A file that could not be written
// whole is removed; a copy that fails may leave the first file made.
bool createDeviceShortcut(HalInterface& hal, const Shortcut& shortcut, const CString& target);
// True when every file of the device's row existed and was deleted; on the Nvq4 the start menu
// file is deleted and the result is that of the programs folder. False for an empty Name.
bool removeDeviceShortcut(HalInterface& hal, const Shortcut& shortcut);
