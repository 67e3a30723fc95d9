// Code modules of the device: LoadLibraryW, GetProcAddress, FreeLibrary.
// A module file that is an ELF shared object is loaded with dlopen and exports its symbols; any
// other existing file loads as a module without exports. "coredll.dll" is always present and
// exports the names the device profile lists that the platform implements.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

// A device path, or a bare name searched in the program's folder, then in "\Windows".
// Loading the same file again gives the same handle and counts a reference. Missing:
// nullptr with ERROR_MOD_NOT_FOUND; an ELF file the loader refuses: ERROR_BAD_EXE_FORMAT.
HMODULE LoadLibraryW(LPCWSTR name);
// Drops a reference; the last one unloads. An unknown handle: FALSE with ERROR_INVALID_HANDLE.
BOOL FreeLibrary(HMODULE module);
// A missing export: nullptr with ERROR_PROC_NOT_FOUND (also for ordinals, which no module
// offers); an unknown module: ERROR_INVALID_HANDLE.
FARPROC GetProcAddressW(HMODULE module, LPCWSTR name);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

namespace platform {

// Offers a function of the platform as an export of "coredll.dll". The export is visible only
// while the device profile lists its name (key CoredllExports).
void registerCoredllExport(std::string_view name, FARPROC function);

// The device path a module was loaded from ("\Windows\coredll.dll" for the built-in one).
// False for an unknown handle.
bool modulePath(HMODULE module, std::u16string& devicePath);

}  // namespace platform
