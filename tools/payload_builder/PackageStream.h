// A feature package stream as the installer decodes it: a header that describes folders, files
// and item records, then the bytes of every record in the header's order.
//
// The header: u64 header length, u32 version 5, then items, each beginning with a u32 type:
// 1 file (name, u32 flags, u64 size, u64 file time, u64 file version, extension blocks),
// 2 folder (name, u32 flags, u32 number of children, extension blocks, the children),
// 3 to 6 and 8 and above an item record (u64 size), 0 the end. Names are a u16 count of UTF-16
// units and the units; extension blocks end with a u32 0. Records follow the tree in pre-order,
// item records after it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "PayloadDescription.h"

class PackageStream : public ByteSource {
public:
    // Walks the package's folders and lays out its header. Flags and file versions are written as
    // 0, file times are the host files' last-write times. Links and special files are refused.
    bool build(const DescribedEntry& package, std::string& error);

    std::uint64_t size() const override;
    bool read(std::uint8_t* buffer, size_t count, size_t& got, std::string& error) override;

    // The sum of the sizes of the package's files.
    std::uint64_t fileBytes() const;

private:
    struct Record {
        std::uint32_t type = 0;
        std::filesystem::path source;  // empty for folders
        std::uint64_t size = 0;
    };

    bool addFolder(const std::string& name, const std::filesystem::path& source, std::string& error);
    bool addFile(const std::string& name, const std::filesystem::path& source, std::string& error);
    bool appendName(const std::string& name, std::string& error);
    // Opens the next record that has bytes; false at the end or on an error.
    bool openNextRecord(std::string& error);

    std::vector<std::uint8_t> header_;
    std::vector<Record> records_;
    size_t headerDone_ = 0;
    size_t nextRecord_ = 0;
    FileSource current_;
    std::uint64_t currentLeft_ = 0;
};
