// What the device tells about its screen, its platform and its special folders: GetSystemMetrics,
// SystemParametersInfoW and SHGetSpecialFolderPath, answered from the device profile
// (platform/os/device/DeviceProfile.h). Keys, with their defaults:
//   [Screen]          Width=480  Height=640
//   [System]          PlatformType=PocketPC   PlatformName=   (texts of SPI_GETPLATFORMTYPE and
//                     SPI_GETPLATFORMNAME)
//   [SpecialFolders]  <CSIDL number>=<device folder>, e.g. "36=\Windows"; defaults:
//                     2 \Windows\Start Menu\Programs   5 \My Documents   6 \Windows\Favorites
//                     7 \Windows\StartUp   8 \Windows\Recent   11 \Windows\Start Menu
//                     16 \Windows\Desktop   20 \Windows\Fonts   26 \Application Data
//                     36 \Windows   38 \Program Files
//                     An empty value removes a folder: the query for it then fails.
// Storage cards are folders at the top of the device whose attributes carry
// FILE_ATTRIBUTE_TEMPORARY (0x100), set with SetFileAttributesW; their free space comes from the
// [DiskSpace] section of the profile (GetDiskFreeSpaceExW).
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using HWND = struct HWND__*;

// The metrics GetSystemMetrics knows, by their indices on the device.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CYMENU = 15;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CYVSCROLL = 20;
constexpr int SM_CXHSCROLL = 21;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXFOCUSBORDER = 83;
constexpr int SM_CYFOCUSBORDER = 84;

// The screen width (SM_CXSCREEN) and height (SM_CYSCREEN) in pixels, from the profile (a size
// outside 1 to 32767 gives the default 480x640); 0 for any other index, as the device answers for
// metrics it does not know. Once the window layer runs, it answers instead (the screen size as
// changed at run time, and the metrics of its windows).
int GetSystemMetrics(int index);

namespace platform {
using SystemMetricsProvider = int (*)(int index);
void setSystemMetricsProvider(SystemMetricsProvider provider);
}  // namespace platform

constexpr UINT SPI_GETWORKAREA = 48;
constexpr UINT SPI_VALUE65 = 65;
constexpr UINT SPI_GETPLATFORMTYPE = 257;
constexpr UINT SPI_GETPLATFORMNAME = 260;

// The platform texts: `uiParam` is the size of `pvParam` in bytes; the text with its NUL is
// copied there. A buffer too small for it: FALSE with ERROR_INSUFFICIENT_BUFFER.
// SPI_GETWORKAREA: the whole screen as GetSystemMetrics gives it (the device has no task bar
// that takes from it here), into the RECT at `pvParam`.
// SPI_VALUE65: a value of the device that the soft keyboard changes while it sets itself up and
// puts back; nothing here acts on it, it is only kept (0 at start, for the whole process). With
// `pvParam` the value is read into the UINT there; with a null `pvParam`, `uiParam` becomes the
// value.
// Any other action, or a null buffer: FALSE with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoW(UINT action, UINT uiParam, PVOID pvParam, UINT winIni);

constexpr int CSIDL_PROGRAMS = 0x02;
constexpr int CSIDL_PERSONAL = 0x05;
constexpr int CSIDL_FAVORITES = 0x06;
constexpr int CSIDL_STARTUP = 0x07;
constexpr int CSIDL_RECENT = 0x08;
constexpr int CSIDL_STARTMENU = 0x0B;
constexpr int CSIDL_DESKTOPDIRECTORY = 0x10;
constexpr int CSIDL_FONTS = 0x14;
constexpr int CSIDL_APPDATA = 0x1A;
constexpr int CSIDL_WINDOWS = 0x24;
constexpr int CSIDL_PROGRAM_FILES = 0x26;

// The device folder of a special-folder id, without a trailing separator, into a buffer of
// MAX_PATH units. With `create` set a missing folder (and its parents) is created. FALSE with
// ERROR_INVALID_PARAMETER for an unknown id or a null buffer, ERROR_FILENAME_EXCED_RANGE when the
// path does not fit, or the error of the folder creation.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
