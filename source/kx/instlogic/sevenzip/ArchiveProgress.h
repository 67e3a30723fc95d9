// Receives the progress of writing an archive.
#pragma once

#include <cstdint>

class ArchiveProgress {
public:
    virtual void onProgress(std::uint64_t percent) = 0;
    virtual ~ArchiveProgress() = default;
};

// (done * 100) / total without overflow; 0 for a total of 0.
inline std::uint64_t archivePercent(std::uint64_t done, std::uint64_t total)
{
    return total == 0 ? 0 : static_cast<std::uint64_t>(static_cast<unsigned __int128>(done) * 100 / total);
}
