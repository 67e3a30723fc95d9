// What a feature package stream's header lays out, and what its sink has written so far.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/content/FileEntryBase.h"

// Item types of a package header.
constexpr std::uint32_t PACKAGE_ITEM_END = 0;
constexpr std::uint32_t PACKAGE_ITEM_FILE = 1;
constexpr std::uint32_t PACKAGE_ITEM_FOLDER = 2;
constexpr std::uint32_t PACKAGE_ITEM_REGISTRY = 3;
constexpr std::uint32_t PACKAGE_ITEM_ENVIRONMENT = 4;
constexpr std::uint32_t PACKAGE_ITEM_ASSOCIATIONS = 5;
constexpr std::uint32_t PACKAGE_ITEM_SCRIPTS = 6;
constexpr std::uint32_t PACKAGE_ITEM_END_ALT = 7;
constexpr std::uint32_t PACKAGE_ITEM_SHORTCUTS = 8;
constexpr std::uint32_t PACKAGE_ITEM_IIS = 9;

// One run of bytes of the stream's data part, in header order: a file's bytes, a folder (no
// bytes), an XML document of item records, or data of an unknown type that is passed over.
struct PackageRecord {
    std::uint32_t type = 0;
    std::shared_ptr<FileEntryBase> node;  // files and folders only
    std::uint64_t size = 0;
};

// A file written completely in the current pass.
struct WrittenFile {
    CString path;
    std::uint64_t size = 0;
    std::uint32_t check = 0;  // Adler-32 of its bytes, in the archive's word order
};

// The files written completely in the current pass, in order. A package may hold many thousands
// of small files: a folder path is kept once for the files that follow one another in it, and the
// file names lie in one buffer.
class WrittenFiles {
public:
    void add(const WrittenFile& file);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    WrittenFile operator[](size_t index) const;
    CString path(size_t index) const;
    // Keeps the first `count` files.
    void resize(size_t count);
    void clear();
    // Room for `count` files whose names have `nameLength` characters in all.
    void reserve(size_t count, size_t nameLength);

private:
    struct Entry {
        std::uint64_t size = 0;
        std::uint32_t check = 0;
        std::uint32_t folder = 0;  // index in folders_
        std::uint32_t nameStart = 0;
        std::uint32_t nameLength = 0;
    };

    std::vector<CString> folders_;  // each ends with its separator; "" for a bare name
    std::u16string names_;
    std::vector<Entry> entries_;
};
