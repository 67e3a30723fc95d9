// The device's registry API: keys under four predefined roots, typed values, handles.
// The tree lives in a store file of the device root (platform/os/internal/RegistryStore.h); every call
// sees the store as it is on disk, also when another process changed it, together with the
// changes this process holds back (platform::RegistryChangeRun).
//
// Behaviour callers rely on:
//  - Each function returns ERROR_SUCCESS or the device's error code (and also leaves that code
//    in GetLastError when it fails).
//  - Key and value names compare without regard to case and keep the case they were created with.
//    A key path separates its names with "\"; runs of separators collapse and a leading or
//    trailing one is ignored. A null or empty sub-key path names the key itself.
//  - Names: a key name has at most 255 units, a key lies at most 16 keys below its root, as on
//    the device; a value name has at most 16383 units. Longer names and deeper paths fail with
//    ERROR_INVALID_PARAMETER. Value data is at most 16 MiB.
//  - Enumeration order is sorted by the case-folded name (the order the store file lists them),
//    so an index stays valid while nothing is added or removed.
//  - A handle names its key by path: once the key is deleted (by any handle or process) the
//    handle's calls fail with ERROR_KEY_DELETED; closing it still succeeds. A key created again
//    under the same path is reached through the old handle as well.
//  - Access rights (samDesired) are accepted and not enforced, as on the device.
//  - Data is stored exactly as given: a REG_SZ holds UTF-16LE bytes including its terminating
//    zero when the caller counted it, and comes back byte for byte.
//  - Every call that changes the registry (create, set, delete) is on disk when it returns,
//    unless a RegistryChangeRun holds it back. It can also fail because of the store, and then
//    changes nothing, neither on disk nor in what later calls see (a held change fails so when it
//    is written: RegFlushKey or the end of the run report it):
//      ERROR_OUTOFMEMORY  the registry is full: the store file would grow past 256 MiB;
//      ERROR_CANTWRITE    the store or its lock file could not be written;
//      ERROR_BADDB        the store file could not be read (a link, a pipe or anything but a
//                         regular file, or larger than 256 MiB): it reads as an empty registry and
//                         is never overwritten.
#pragma once

#include <memory>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

using REGSAM = DWORD;
using PHKEY = HKEY*;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000003u));

constexpr DWORD REG_NONE = 0;
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
constexpr DWORD REG_LINK = 6;
constexpr DWORD REG_MULTI_SZ = 7;
constexpr DWORD REG_QWORD = 11;
constexpr DWORD REG_QWORD_LITTLE_ENDIAN = 11;

constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

constexpr DWORD REG_OPTION_NON_VOLATILE = 0;

constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_SET_VALUE = 0x0002;
constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr REGSAM KEY_NOTIFY = 0x0010;
constexpr REGSAM KEY_CREATE_LINK = 0x0020;
constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_EXECUTE = 0x20019;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

// Creates the key and any missing keys on its path, or opens it when it exists.
// disposition (optional): REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY.
// Errors: ERROR_INVALID_HANDLE (bad parent), ERROR_INVALID_PARAMETER (no result pointer, name too
// long), ERROR_KEY_DELETED (parent deleted), or a store error (see above).
LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
                     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);

// Opens an existing key: ERROR_FILE_NOT_FOUND when it (or a key on its path) does not exist.
LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired, PHKEY result);

// Closes a handle; the predefined roots close successfully and stay usable.
LONG RegCloseKey(HKEY key);

// Reads a value (null or "" name: the key's default value). The size protocol:
//  - data null, size given: *size receives the byte size, *type the type; ERROR_SUCCESS;
//  - data given, *size too small: ERROR_MORE_DATA, *size receives the needed size, data untouched;
//  - data given, size null: ERROR_INVALID_PARAMETER;
//  - missing value: ERROR_FILE_NOT_FOUND.
LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size);

// Writes a value, creating or replacing it; the bytes are stored as given. Null data with a
// non-zero size is ERROR_INVALID_PARAMETER.
LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);

// Deletes a value: ERROR_FILE_NOT_FOUND when it does not exist.
LONG RegDeleteValueW(HKEY key, LPCWSTR valueName);

// Deletes a sub-key together with all its sub-keys and values. ERROR_FILE_NOT_FOUND when it does
// not exist; ERROR_INVALID_PARAMETER for a null or empty sub-key (a root is never deleted).
LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey);

// The sub-key at an index. nameLength: in, the buffer's size in units (with room for the zero);
// out, the name's length without the zero. A too-small buffer gives ERROR_MORE_DATA with
// *nameLength set to the size needed including the zero. Past the end: ERROR_NO_MORE_ITEMS.
// Keys have no class: a class buffer receives "" and *classLength 0. Write times are not kept:
// a requested one is zero.
LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved, LPWSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWriteTime);

// The value at an index: name as for RegEnumKeyExW (ERROR_MORE_DATA with the size needed
// including the zero); type and data optional, data with the size protocol of RegQueryValueExW
// (the name and type are filled in also when only the data is too large).
LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                   LPBYTE data, LPDWORD dataSize);

// Counts and maxima of a key; every output is optional. Name lengths are in units without the
// zero, the data length in bytes; the class is empty, the security descriptor size and the
// write time 0.
LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved, LPDWORD subKeys,
                      LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                      LPDWORD maxValueLength, LPDWORD securityDescriptorSize, FILETIME* lastWriteTime);

// Writes the changes this process holds back (of every key) to the store. ERROR_INVALID_HANDLE
// for a bad handle, else ERROR_SUCCESS or the store's error; held changes that fail are dropped.
LONG RegFlushKey(HKEY key);

namespace platform {

class RegistryStore;

// While one lives, the registry changes of every thread of this process are made at once in what
// this process reads and written to the store together, so that a run of many changes costs one
// write of the store: when the last run ends, on RegFlushKey, before a program is started or
// waited for (it sees them), and when the process exits through exit(). They are written over the
// store as it is then: what other processes wrote meanwhile stays. A process killed before loses
// them; the store stays as its last write left it.
class RegistryChangeRun {
public:
    RegistryChangeRun();
    ~RegistryChangeRun();
    RegistryChangeRun(const RegistryChangeRun&) = delete;
    RegistryChangeRun& operator=(const RegistryChangeRun&) = delete;

    // Ends the run now: when it was the last, the held changes are written. ERROR_SUCCESS when
    // every change made while runs lasted reached the store, else the store's error
    // (ERROR_OUTOFMEMORY, ERROR_CANTWRITE, ERROR_BADDB): of that write, or the first met before
    // it (a change refused because the store cannot be read, a flush in between that failed and
    // dropped what it held). Later calls do nothing.
    LONG end();

private:
    std::shared_ptr<RegistryStore> store_;
};

// Writes the changes held back now; ERROR_SUCCESS when there are none, else as RegFlushKey.
LONG flushRegistryChanges();

// Forgets the loaded store and closes every open key handle, so that the next call loads the
// store of the current device root (tests that change KX_DEVICE_ROOT). Also runs on
// resetDeviceRootForTests.
void resetRegistryForTests();

}  // namespace platform
