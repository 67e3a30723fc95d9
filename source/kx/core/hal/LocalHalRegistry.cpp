// LocalHal: the registry.
#include <algorithm>
#include <vector>

#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/hal/LocalHandles.h"

using localhal::toHalKey;
using localhal::toHkey;

namespace {

constexpr DWORD kCreateAccess = 0x20006;     // KEY_WRITE
constexpr DWORD kOpenWriteAccess = 0x2001F;  // read and write
constexpr DWORD kOpenReadAccess = 0x20019;   // KEY_READ
// Room for 259 units and the zero. Registry key names are at most 255 units long, so unlike value
// names they need no second, larger buffer.
constexpr DWORD kKeyNameUnits = 260;
constexpr DWORD kValueNameUnits = 256;  // 255 units and the zero

// The registry separates keys by backslashes only and would take a slash as part of a key's name.
// "Software/Tools" therefore becomes "Software\Tools" before it reaches the device.
CString withBackslashes(const CString& path)
{
    CString result(path);
    result.Replace(u'/', u'\\');
    return result;
}

// Hands out an opened key, or closes it when a 32-bit key handle cannot carry it.
bool keepKey(HKEY opened, HalRegKey& key)
{
    // toHalKey writes key only when the value fits into 32 bits, so on failure the caller's key is
    // unchanged.
    if (toHalKey(opened, key))
        return true;
    // Nobody else knows this handle, so it would stay open for good if it were not closed here.
    // The error is set after the close so that the close cannot replace it.
    RegCloseKey(opened);
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return false;
}

}  // namespace

// A key that already exists is opened instead, and the caller is not told which of the two
// happened.
bool LocalHal::regCreateKey(HalRegKey root, const CString& path, DWORD view, HalRegKey& key)
{
    const CString keyPath = withBackslashes(path);
    // The view's bits are added, not or-ed, so an override of registryAccessFlags must not return
    // a bit that the access value already holds. With the 0 given here the sum stays 0x20006.
    const DWORD access = registryAccessFlags(view, keyPath) + kCreateAccess;
    HKEY created = nullptr;
    const LONG result = RegCreateKeyExW(toHkey(root), keyPath, 0, nullptr, 0, access, nullptr, &created, nullptr);
    if (result != ERROR_SUCCESS)
        return false;
    return keepKey(created, key);
}

bool LocalHal::regOpenKey(HalRegKey root, const CString& path, DWORD view, int writeAccess, HalRegKey& key)
{
    const CString keyPath = withBackslashes(path);
    // The test is for exactly 1: a writeAccess of 2 opens the key for reading.
    const DWORD access = registryAccessFlags(view, keyPath) + (writeAccess == 1 ? kOpenWriteAccess : kOpenReadAccess);
    HKEY opened = nullptr;
    if (RegOpenKeyExW(toHkey(root), keyPath, 0, access, &opened) != ERROR_SUCCESS)
        return false;
    return keepKey(opened, key);
}

bool LocalHal::regKeyIsEmpty(HalRegKey root, const CString& path, DWORD view, bool& empty)
{
    HalRegKey key = 0;
    // Read access is enough for the counts below, so this also works on keys that the caller may
    // not change.
    if (!regOpenKey(root, path, view, 0, key))
        return false;
    DWORD subKeys = 0;
    DWORD values = 0;
    const LONG result = RegQueryInfoKeyW(toHkey(key), nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values,
                                         nullptr, nullptr, nullptr, nullptr);
    if (result == ERROR_SUCCESS)
        empty = subKeys == 0 && values == 0;
    // The key was opened only for this question and is closed whether or not the query succeeded.
    regCloseKey(key);
    return result == ERROR_SUCCESS;
}

bool LocalHal::regEnumKeys(HalRegKey key, DWORD index, CString& name, CString& className)
{
    WCHAR nameBuffer[kKeyNameUnits] = {};
    WCHAR classBuffer[kKeyNameUnits] = {};
    // Both counts go in as the room of the buffer and come back as the length without the zero, so
    // they have to be set again for every call.
    DWORD nameUnits = kKeyNameUnits;
    DWORD classUnits = kKeyNameUnits;
    const LONG result =
            RegEnumKeyExW(toHkey(key), index, nameBuffer, &nameUnits, nullptr, classBuffer, &classUnits, nullptr);
    if (result != ERROR_SUCCESS)
        return false;
    name = CString(nameBuffer, static_cast<int>(std::min(nameUnits, kKeyNameUnits - 1)));
    className = CString(classBuffer, static_cast<int>(std::min(classUnits, kKeyNameUnits - 1)));
    return true;
}

// Any failure ends an enumeration, not only the end of the list: a script that loops until
// false must stop on a bad handle too. A name longer than the first buffer is fetched again
// with a buffer of the size the device asks for.
bool LocalHal::regEnumValues(HalRegKey key, DWORD index, CString& name, DWORD& type)
{
    // Cleared first so that a failed call leaves no name or type of an earlier round behind.
    name.Empty();
    type = 0;
    std::vector<WCHAR> buffer(kValueNameUnits, u'\0');
    DWORD units = kValueNameUnits;
    LONG result = RegEnumValueW(toHkey(key), index, buffer.data(), &units, nullptr, &type, nullptr, nullptr);
    // Here units holds the length that the device asks for. For a name of 300 units the buffer
    // grows to 301, and the second call reads all 300 and the zero. If that call fails too, the
    // enumeration ends.
    if (result == ERROR_MORE_DATA && units >= kValueNameUnits) {
        buffer.assign(static_cast<size_t>(units) + 1, u'\0');
        units = static_cast<DWORD>(buffer.size());
        result = RegEnumValueW(toHkey(key), index, buffer.data(), &units, nullptr, &type, nullptr, nullptr);
    }
    if (result != ERROR_SUCCESS) {
        // A failed call may already have written the type.
        type = 0;
        return false;
    }
    name = CString(buffer.data(), static_cast<int>(std::min<size_t>(units, buffer.size() - 1)));
    return true;
}

bool LocalHal::regQueryValue(HalRegKey key, const CString& name, DWORD& type, BYTE* data, DWORD& size)
{
    return RegQueryValueExW(toHkey(key), name, nullptr, &type, data, &size) == ERROR_SUCCESS;
}

bool LocalHal::regSetValue(HalRegKey key, const CString& name, DWORD type, const BYTE* data, DWORD size)
{
    return RegSetValueExW(toHkey(key), name, 0, type, data, size) == ERROR_SUCCESS;
}

// The view is ignored because RegDeleteKeyW takes no access bits.
bool LocalHal::regDeleteKey(HalRegKey root, const CString& path, DWORD)
{
    return RegDeleteKeyW(toHkey(root), withBackslashes(path)) == ERROR_SUCCESS;
}

bool LocalHal::regDeleteValue(HalRegKey key, const CString& name)
{
    return RegDeleteValueW(toHkey(key), name) == ERROR_SUCCESS;
}

bool LocalHal::regCloseKey(HalRegKey key)
{
    return RegCloseKey(toHkey(key)) == ERROR_SUCCESS;
}

// regCreateKey and regOpenKey both ask here, and regKeyIsEmpty does so through regOpenKey, so an
// override changes all three.
DWORD LocalHal::registryAccessFlags(DWORD, const CString&)
{
    return 0;
}
