#include "source/kx/core/hal/HalRegistry.h"

#include <cstring>
#include <vector>

#include "platform/os/registry/Registry.h"

namespace {

// Reads a text-like value of one of the accepted types into units followed by a zero unit, so
// that the text ends inside the buffer whether or not the stored data carried its own zero.
bool readTextUnits(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                   std::initializer_list<DWORD> acceptedTypes, std::vector<WCHAR>& units)
{
    DWORD type = 0;
    DWORD size = 0;
    if (!regReadValue(hal, root, path, view, name, type, nullptr, size))
        return false;
    bool accepted = false;
    for (DWORD t : acceptedTypes)
        accepted = accepted || t == type;
    if (!accepted)
        return false;
    units.assign(static_cast<size_t>(size) / 2 + 2, u'\0');
    DWORD readSize = size;
    if (!regReadValue(hal, root, path, view, name, type, reinterpret_cast<BYTE*>(units.data()), readSize))
        return false;
    // The value may have changed between the two reads: keep only what was read, and the zero.
    units.resize(static_cast<size_t>(readSize) / 2 + 1);
    units.back() = u'\0';
    for (DWORD t : acceptedTypes)
        if (t == type)
            return true;
    return false;
}

// A key path of nothing but separators names the key it starts from, not a key below it.
bool namesNoKey(const CString& path)
{
    for (int i = 0; i < path.GetLength(); ++i) {
        if (path[i] != u'\\' && path[i] != u'/')
            return false;
    }
    return true;
}

}  // namespace

bool regWriteValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name, DWORD type,
                   const BYTE* data, DWORD size)
{
    HalRegKey key = 0;
    if (!hal.regCreateKey(root, path, view, key))
        return false;
    const bool written = hal.regSetValue(key, name, type, data, size);
    hal.regCloseKey(key);
    return written;
}

bool writeRegistryDwordValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                             DWORD value)
{
    BYTE data[4];
    std::memcpy(data, &value, sizeof data);
    return regWriteValue(hal, root, path, view, name, REG_DWORD, data, sizeof data);
}

bool writeRegistryStringValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                              const CString& text, bool expand)
{
    const auto size = static_cast<DWORD>((static_cast<size_t>(text.GetLength()) + 1) * sizeof(WCHAR));
    return regWriteValue(hal, root, path, view, name, expand ? REG_EXPAND_SZ : REG_SZ,
                         reinterpret_cast<const BYTE*>(text.GetString()), size);
}

bool regReadValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name, DWORD& type,
                  BYTE* data, DWORD& size)
{
    HalRegKey key = 0;
    if (!hal.regOpenKey(root, path, view, 0, key))
        return false;
    const bool read = hal.regQueryValue(key, name, type, data, size);
    hal.regCloseKey(key);
    return read;
}

bool readRegistryStringValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                             CString& text)
{
    text.Empty();
    std::vector<WCHAR> units;
    if (!readTextUnits(hal, root, path, view, name, {REG_SZ, REG_EXPAND_SZ}, units))
        return false;
    text = CString(units.data());
    return true;
}

bool readRegistryDwordValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                            DWORD& value)
{
    value = 0;
    DWORD type = 0;
    BYTE data[4] = {};
    DWORD size = sizeof data;
    if (!regReadValue(hal, root, path, view, name, type, data, size))
        return false;
    if (type != REG_DWORD || size != sizeof data)
        return false;
    std::memcpy(&value, data, sizeof data);
    return true;
}

bool regReadMultiStringValue(HalInterface& hal, HalRegKey root, const CString& path, DWORD view, const CString& name,
                             std::vector<CString>& texts)
{
    texts.clear();
    std::vector<WCHAR> units;
    if (!readTextUnits(hal, root, path, view, name, {REG_MULTI_SZ}, units))
        return false;
    size_t pos = 0;
    while (pos < units.size() && units[pos] != u'\0') {
        CString part(&units[pos]);
        pos += static_cast<size_t>(part.GetLength()) + 1;
        texts.push_back(std::move(part));
    }
    return true;
}

bool regDeleteKeyTree(HalInterface& hal, HalRegKey root, const CString& path, DWORD view)
{
    if (hal.regDeleteKey(root, path, view))
        return true;
    // Such a path opens the root (or the given key) itself: emptying it would wipe a whole hive
    // for a path that expanded to nothing.
    if (namesNoKey(path))
        return false;
    HalRegKey key = 0;
    if (hal.regOpenKey(root, path, view, 0, key) && key != 0) {
        CString name;
        CString className;
        while (hal.regEnumKeys(key, 0, name, className)) {
            if (!regDeleteKeyTree(hal, key, name, view))
                break;
        }
        hal.regCloseKey(key);
    }
    return hal.regDeleteKey(root, path, view);
}
