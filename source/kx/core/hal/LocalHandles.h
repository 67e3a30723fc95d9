// Conversions between the device's handles and the 32-bit handles of a device access.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"
#include "source/kx/core/hal/HalInterface.h"

namespace localhal {

inline HANDLE toHandle(HalFileHandle file)
{
    return file == HAL_NO_FILE
                   ? INVALID_HANDLE_VALUE
                   : reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(file)));
}

// HAL_NO_FILE for the invalid handle and for a value that a 32-bit handle cannot carry.
inline HalFileHandle toHalFile(HANDLE handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (handle == INVALID_HANDLE_VALUE || value == 0 || value > 0x7FFFFFFFu)
        return HAL_NO_FILE;
    return static_cast<HalFileHandle>(value);
}

inline HKEY toHkey(HalRegKey key)
{
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(key));
}

// False for a key that a 32-bit handle cannot carry.
inline bool toHalKey(HKEY key, HalRegKey& out)
{
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    if (value > 0xFFFFFFFFu)
        return false;
    out = static_cast<HalRegKey>(value);
    return true;
}

}  // namespace localhal
