// Little-endian numbers in the bytes of the picture files the layer reads.
#pragma once

#include "platform/ui/UiTypes.h"

namespace platform::ui {

inline WORD readLe16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

inline DWORD readLe32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

}  // namespace platform::ui
