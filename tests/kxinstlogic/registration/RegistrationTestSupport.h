// A fresh emulated device with a controller on it, and readers of its registry store.
#pragma once

#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxcore/FixedDeviceHal.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/HalRegistry.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"

// A registry value as the store holds it: its type and bytes; type 0 when it is missing.
struct StoredValue {
    DWORD type = 0;
    std::vector<BYTE> bytes;
    bool operator==(const StoredValue&) const = default;
};

// ASCII text of a wide text, for trace lines.
inline std::string narrow(std::u16string_view text)
{
    return std::string(text.begin(), text.end());
}

// A value as its type and its bytes, texts shown as ASCII.
inline void PrintTo(const StoredValue& value, std::ostream* out)
{
    *out << "type " << value.type << " \"";
    for (BYTE b : value.bytes)
        if (b >= 0x20 && b < 0x7F)
            *out << static_cast<char>(b);
        else if (b != 0)
            *out << "\\x" << std::hex << int(b) << std::dec;
    *out << "\" (" << value.bytes.size() << " bytes)";
}

inline StoredValue storedValue(HalInterface& hal, HalRegKey root, const CString& path, const CString& name)
{
    StoredValue value;
    std::vector<BYTE> buffer(4096);
    DWORD size = static_cast<DWORD>(buffer.size());
    if (!regReadValue(hal, root, path, HAL_REG_VIEW_DEFAULT, name, value.type, buffer.data(), size))
        return {};
    value.bytes.assign(buffer.begin(), buffer.begin() + size);
    return value;
}

inline StoredValue textValue(const CString& text, DWORD type = REG_SZ)
{
    StoredValue value {type, {}};
    for (WCHAR c : text.str()) {
        value.bytes.push_back(static_cast<BYTE>(c & 0xFF));
        value.bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    value.bytes.push_back(0);
    value.bytes.push_back(0);
    return value;
}

inline StoredValue dwordValue(DWORD number)
{
    return {REG_DWORD, {BYTE(number), BYTE(number >> 8), BYTE(number >> 16), BYTE(number >> 24)}};
}

inline bool keyExists(HalInterface& hal, HalRegKey root, const CString& path)
{
    HalRegKey key = 0;
    if (!hal.regOpenKey(root, path, HAL_REG_VIEW_DEFAULT, 0, key))
        return false;
    hal.regCloseKey(key);
    return true;
}

// A device of the given type (a Windows Mobile 6 handheld unless said otherwise) with the
// installation folder "\Program Files\App".
class RegistrationDevice : public ArchiveDevice {
public:
    explicit RegistrationDevice(DeviceCode code = DeviceCode::GenericWinMobile6)
        : fixed(std::make_shared<FixedDeviceHal>(code))
    {
        controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
        makeFolder(u"\\Program Files\\App");
    }

    // How many times the registry store was written so far: the count its writers keep at the
    // start of its lock file.
    std::uint64_t registryWrites() const
    {
        std::ifstream lock(host(std::string(".device/registry.lock")), std::ios::binary);
        std::uint64_t count = 0;
        lock.read(reinterpret_cast<char*>(&count), sizeof count);
        return lock ? count : 0;
    }

    std::shared_ptr<FixedDeviceHal> fixed;
    InstallerController controller {fixed, fixed};
};
