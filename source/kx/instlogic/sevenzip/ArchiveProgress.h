// Receives the progress of writing an archive.
#pragma once

#include <cstdint>

class ArchiveProgress {
public:
    virtual void onProgress(std::uint64_t percent) = 0;
    virtual ~ArchiveProgress() = default;
};
