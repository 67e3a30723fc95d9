/*
 * Supplies the defaults a target inherits for operations it does not override. Symbolic links,
 * unnamed files and INI writing simply refuse, while replacing a file and checksumming a list are
 * composed from the other virtual calls. The list checksum opens each file in turn and leaves the
 * summing to computeFileChecksum, which reads in bounded chunks.
 */
#include "source/kx/core/hal/HalInterface.h"

#include <algorithm>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "zellibs/zelutils/digest/Adler32.h"

namespace {
constexpr std::uint64_t kChecksumBufferSize = 524288;
}

HalInterface::~HalInterface() = default;

bool HalInterface::createSymbolicLink(const CString&, const CString&, bool)
{
    return false;
}

bool HalInterface::moveFileReplacing(const CString& source, const CString& destination)
{
    if (moveFileEx(source, destination, MOVEFILE_REPLACE_EXISTING))
        return true;
    bool isFolder = false;
    // The order of the tests matters: a destination that is missing or a folder ends here with
    // false, and the move runs only after the old file was deleted.
    return exists(destination, &isFolder) && !isFolder && deleteFile(destination) && moveFile(source, destination);
}

HalFileHandle HalInterface::openUnnamedForWrite(const CString&)
{
    return HAL_NO_FILE;
}

bool HalInterface::nameOpenFile(HalFileHandle, const CString&)
{
    return false;
}

bool HalInterface::writeIniKey(const CString&, const CString&, const CString&, const CString&)
{
    return false;
}

// Entries keep the order of the paths. When a file cannot be opened the walk stops there: that
// entry, the ones after it and the one before it read (0, 0), so a caller that resumes an
// interrupted copy trusts none of the files around the gap.
bool HalInterface::getFilesChecksums(const std::vector<CString>& paths, std::vector<FileChecksumEntry>& entries)
{
    if (paths.empty())
        return false;
    entries.resize(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const HalFileHandle file = openForRead(paths[i]);
        if (file == HAL_NO_FILE) {
            // With five paths and the third failing (i = 2), entries 1 to 4 are cleared and only
            // entry 0 keeps its values. The result is still true, so the caller has to look at the
            // entries.
            for (size_t j = (i > 0 ? i - 1 : 0); j < entries.size(); ++j)
                entries[j] = FileChecksumEntry {};
            return true;
        }
        std::uint64_t size = 0;
        if (!getOpenFileSize(file, size))
            size = 0;
        entries[i].size = static_cast<std::uint32_t>(size);
        entries[i].checksum = computeFileChecksum(*this, file, 0, size);
        closeFile(file);
    }
    return true;
}

std::uint32_t computeFileChecksum(HalInterface& hal, HalFileHandle file, std::uint64_t start, std::uint64_t count)
{
    Adler32 adler;
    if (file == HAL_NO_FILE)
        return adler.final();
    // The offset travels in two halves: 0x100000010 becomes low 0x10 and high 1.
    if (!hal.seek(file, 0, static_cast<DWORD>(start & 0xFFFFFFFFu), static_cast<LONG>(start >> 32), nullptr))
        return 0;
    // Sized to the smaller of count and the chunk limit, so a small range does not allocate 512
    // KiB.
    std::vector<std::uint8_t> buffer(static_cast<size_t>(std::min(count, kChecksumBufferSize)));
    std::uint64_t remaining = count;
    while (remaining > 0) {
        const auto ask = static_cast<DWORD>(std::min(remaining, kChecksumBufferSize));
        const std::int32_t got = hal.read(file, buffer.data(), ask);
        // A read of 0 bytes must end the loop too, or a file shorter than count would keep it
        // running forever.
        if (got <= 0)
            return 0;
        adler.update(static_cast<unsigned>(got), buffer.data());
        // The minimum keeps the unsigned remainder from wrapping below zero.
        remaining -= std::min<std::uint64_t>(remaining, static_cast<std::uint64_t>(got));
    }
    return adler.final();
}
