// The archive writer's streams over host files, for the builder.
#pragma once

#include <cstdio>
#include <memory>

#include "source/kx/instlogic/archive/ArchiveReadStream.h"
#include "source/kx/instlogic/archive/ArchiveWriteStream.h"

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using HostFile = std::unique_ptr<std::FILE, FileCloser>;

// The whole content of a host file open for reading, from its start.
class HostFileReadStream : public ArchiveReadStream {
public:
    // Rewinds the file and takes its size.
    explicit HostFileReadStream(std::FILE* file);

    std::uint64_t getSize() override { return size_; }
    bool read(DWORD count, std::uint8_t* buffer, DWORD& delivered) override;

private:
    std::FILE* file_;
    std::uint64_t size_ = 0;
};

class HostFileWriteStream : public ArchiveWriteStream {
public:
    explicit HostFileWriteStream(HostFile file) : file_(std::move(file)) { }

    bool write(DWORD count, const std::uint8_t* bytes) override;
    bool close() override;

private:
    HostFile file_;
};
