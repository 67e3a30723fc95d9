/*
 * Computes the archive CRC with liblzma, over bytes in memory or over a device file read in
 * pieces.
 */
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"

#include <lzma.h>

#include <array>

#include "source/kx/core/hal/HalFile.h"

std::uint32_t crc32Update(std::uint32_t crc, const void* data, size_t size)
{
    return lzma_crc32(static_cast<const std::uint8_t*>(data), size, crc);
}

std::uint32_t fileCrc32(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    constexpr std::uint32_t kUnreadable = 0xFFFFFFFFu;
    HalFile file;
    if (!file.openForRead(hal, path))
        return kUnreadable;
    std::array<std::uint8_t, 8192> buffer;
    std::uint32_t crc = 0;
    for (;;) {
        const std::int32_t got = file.read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (got < 0)
            return kUnreadable;
        if (got == 0)
            return crc;
        // The result goes back in as the start value, so the pieces give the same CRC as one pass;
        // an empty file gives 0.
        crc = crc32Update(crc, buffer.data(), static_cast<size_t>(got));
    }
}
