// What a feature package stream's header lays out, and what its sink has written so far.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/content/FileEntryBase.h"

class FileList;
class FileStore;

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
// A file is held as its place in its folder's store, not as an entry of its own: a package may
// hold many thousands of files.
class PackageRecord {
public:
    static PackageRecord file(std::shared_ptr<FileStore> files, std::uint32_t index, std::uint64_t size);
    static PackageRecord folder(std::shared_ptr<FileList> folder);
    // A record of item documents, or of data of an unknown type.
    static PackageRecord other(std::uint32_t type, std::uint64_t size);

    std::uint32_t type() const { return type_; }
    std::uint64_t size() const { return size_; }
    // The folder of a folder record; null for other records.
    std::shared_ptr<FileList> getFolder() const;
    // A folder's node, or a file's entry made for the caller; null for other records.
    std::shared_ptr<FileEntryBase> entry() const;
    // The name of the file or folder; empty for other records.
    std::u16string name() const;
    // True for a file or folder record.
    bool named() const { return owner_ != nullptr; }

private:
    friend class PackageRecords;

    PackageRecord(std::uint32_t type, std::uint32_t file, std::uint64_t size, std::shared_ptr<const void> owner)
        : type_(type), file_(file), size_(size), owner_(std::move(owner))
    {
    }

    std::uint32_t type_ = 0;
    std::uint32_t file_ = 0;  // a file's place in its store
    std::uint64_t size_ = 0;
    std::shared_ptr<const void> owner_;  // a file's folder's store (FileStore), or a folder (FileList)
};

// A package's records in stream order, 4 bytes each: a record keeps its size (one of 4 GiB or
// more in a list of its own), and the rest in runs of records that follow one another: of one
// kind and owner (a folder's store, or a folder), a file of the next place in its store. The
// owners are held in a table of the list's own, each once for the records that follow one another
// in it. Held in blocks: the records of many thousands of files are added without being copied
// into an ever larger array, nor its doubled room left over. A record read back is made for the
// caller.
class PackageRecords {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = PackageRecord;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = PackageRecord;

        const_iterator(const PackageRecords* records, size_t at) : records_(records), at_(at) { }
        PackageRecord operator*() const { return (*records_)[at_]; }
        const_iterator& operator++()
        {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const PackageRecords* records_;
        size_t at_;
    };

    void push_back(const PackageRecord& record);
    PackageRecord operator[](size_t index) const;
    size_t size() const { return sizes_.size(); }
    bool empty() const { return sizes_.empty(); }
    void clear();
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, sizes_.size()}; }

private:
    // What a run's place holds: a kind in its top bits, and for a file or folder its owner's number.
    static constexpr std::uint32_t kOther = 0;
    static constexpr std::uint32_t kFile = 1u << 30;
    static constexpr std::uint32_t kFolder = 2u << 30;
    static constexpr std::uint32_t kKinds = 3u << 30;

    // The size of a record whose size is in `largeSizes_`.
    static constexpr std::uint32_t kLargeSize = UINT32_MAX;

    // Records from `first` on, up to the next run's first.
    struct Run {
        size_t first = 0;
        std::uint32_t place = 0;  // the kind in the top bits, and for a file or folder its owner's number
        std::uint32_t value = 0;  // the first file's place in its store, or another record's type
    };

    // A record's value: a file's place in its store, or another record's type.
    static std::uint32_t valueAt(const Run& run, size_t index);

    std::deque<std::uint32_t> sizes_;
    std::vector<Run> runs_;
    std::vector<std::shared_ptr<const void>> owners_;
    std::vector<std::pair<size_t, std::uint64_t>> largeSizes_;  // by the record's place, ascending
};

// A file written completely in the current pass.
struct WrittenFile {
    CString path;
    std::uint64_t size = 0;
    std::uint32_t check = 0;  // Adler-32 of its bytes, in the archive's word order
};

// The files written completely in the current pass, in order. A package may hold many thousands
// of small files: each is kept as its checksum alone, in runs of files that follow one another in
// one folder and in the package's records, each run holding its folder's path and its first file's
// record, whose node names the file and holds its size. A path that does not end in its node's
// name is kept whole, with its size, as a run of its own.
class WrittenFiles {
public:
    // `record` is the file's place among the package's records, whose node has `name`.
    void add(const WrittenFile& file, std::uint32_t record, std::u16string_view name);
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    // The size of the file, read from its record among `records` unless its path is kept whole.
    std::uint64_t fileSize(size_t index, const PackageRecords& records) const;
    std::uint32_t check(size_t index) const { return entries_.at(index); }
    // The path of the file, its name read from the node of its record among `records`.
    CString path(size_t index, const PackageRecords& records) const;
    // The files' names are read from `records` no longer: each path is kept whole.
    void keepWholePaths(const PackageRecords& records);
    // Keeps the first `count` files.
    void resize(size_t count);
    void clear();
    void reserve(size_t count) { entries_.reserve(count); }

private:
    static constexpr std::uint32_t kWhole = 0xFFFFFFFFu;  // the folder path is the whole path

    struct Folder {
        std::uint32_t first = 0;   // the first entry in it
        std::uint32_t record = 0;  // the first entry's record, or kWhole
        CString path;              // ends with its separator; "" for a bare name; or a whole path
        std::uint64_t size = 0;    // the size of the file whose whole path it is
    };

    const Folder& folderOf(size_t index) const;

    std::vector<Folder> folders_;
    std::vector<std::uint32_t> entries_;  // the files' checksums
};
