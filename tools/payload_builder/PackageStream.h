// A feature package stream as the installer decodes it: a header that describes folders, files
// and item records, then the bytes of every record in the header's order.
//
// The header: u64 header length, u32 version 5, then items, each beginning with a u32 type:
// 1 file (name, u32 flags, u64 size, u64 file time, u64 file version, extension blocks),
// 2 folder (name, u32 flags, u32 number of children, extension blocks, the children),
// 3 to 6 and 8 and above an item record (u64 size), 0 the end. Names are a u16 count of UTF-16
// units and the units; extension blocks end with a u32 0. Records follow the tree in pre-order,
// item records after it. A package made from a project's feature carries the flags of its
// folders and files, their versions, and item records generated from the feature's components.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "ByteSource.h"
#include "PayloadDescription.h"
#include "source/kx/core/model/content/FileList.h"

class PackageStream : public ByteSource {
public:
    // Walks the package's folders (or the project feature's tree) and lays out its header. Entries
    // packed from a host folder have flags 0; file versions come from the files' version
    // resources (hostFileVersion), file times are the host files' last-write times. Links and
    // special files are refused.
    bool build(const DescribedEntry& package, std::string& error);

    std::uint64_t size() const override;
    bool read(std::uint8_t* buffer, size_t count, size_t& got, std::string& error) override;

    // The sum of the sizes of the package's files.
    std::uint64_t fileBytes() const;

private:
    struct Record {
        std::uint32_t type = 0;
        std::filesystem::path source;  // empty for folders and generated records
        std::uint64_t size = 0;
        std::string bytes;  // a generated record's bytes
    };

    bool addModelEntry(const FileEntryBase& entry, const std::filesystem::path& base, std::string& error);
    void appendFileItem(std::uint32_t flags, std::uint64_t size, std::uint64_t time, std::uint64_t version);
    void appendFolderItem(std::uint32_t flags, std::uint32_t children);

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
    const std::string* currentBytes_ = nullptr;  // a generated record being read
    std::uint64_t currentLeft_ = 0;
};
