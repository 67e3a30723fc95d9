// Version information of program files: the version resource of a device program or library
// (a PE file of the device), read without running anything.
#pragma once

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;  // 0xFEEF04BD
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};

// The size of the file's version information in bytes; 0 when it has none: ERROR_BAD_FORMAT for
// a file that is not a device program or library (or whose headers do not hold together),
// ERROR_RESOURCE_TYPE_NOT_FOUND for one without a version resource, or the error of opening it.
// `handle` (may be null) is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
// Copies the version information into `data` (`size` bytes, as GetFileVersionInfoSizeW gave);
// a smaller buffer fails with ERROR_INSUFFICIENT_BUFFER, since the copied block would claim
// more bytes than it holds. A version block whose own length exceeds its resource is
// ERROR_BAD_FORMAT, here and in GetFileVersionInfoSizeW.
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
// Looks up a block of the version information; only the root block "\" (the VS_FIXEDFILEINFO)
// is offered. FALSE when the data holds no valid fixed record.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
