// CRC-32 of 7z archives (reflected polynomial 0xEDB88320, initial value all ones, result
// complemented), over bytes in memory and over whole files of a device access.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "source/kx/core/hal/HalInterface.h"

// Continues `crc` (0 to start) over the bytes.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, size_t size);
// The CRC-32 of the whole file read in pieces of 8192 bytes; 0xFFFFFFFF when the file cannot be
// opened or a read fails.
std::uint32_t fileCrc32(const std::shared_ptr<HalInterface>& hal, const CString& path);
