// Reads the header of a feature package stream: the tree of folders and files, which becomes the
// feature's content tree, and the table of records whose bytes follow the header.
//
// Names come from the package and are checked before a node is made: a top-level name is one
// folder token ("<INSTALLDIR>") or one plain name, and every name below it is one plain name (no
// separator, drive, token or control character, not empty, not only dots and blanks), so no path
// built from the tree leaves the folder its token names. A name must also be one the installed
// log can record as it is: no U+FFFE, U+FFFF or unpaired surrogate. Folders nest at most kMaxPackageDepth deep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/archive/PackageRecord.h"

constexpr std::uint32_t kMaxPackageVersion = 5;
constexpr int kMaxPackageDepth = 64;
// The smallest header: its length, the version and an end item.
constexpr std::uint64_t kMinPackageHeader = 16;
// The shipped headers take some tens of kilobytes; one of many thousands of files some megabytes.
constexpr std::uint64_t kMaxPackageHeader = 16u << 20;

// Reads a header as its bytes come, never holding it whole: what a piece leaves of an item that
// is not whole yet is kept for the next piece. The top-level items go into the tree, the records
// are appended in stream order, each once its item is whole.
class PackageHeaderReader {
public:
    // `length` is the header's, its own length field included. Where `names` is given (the
    // project's tree of the feature the package was made from), a file takes the text of its
    // name from the file of the same place and name there, rather than a copy of its own; the
    // items are looked for there in the order they come. Both trees must outlive the reader.
    PackageHeaderReader(std::uint64_t length, FileList& tree, PackageRecords& records, const FileList* names = nullptr);
    ~PackageHeaderReader();
    PackageHeaderReader(const PackageHeaderReader&) = delete;
    PackageHeaderReader& operator=(const PackageHeaderReader&) = delete;

    // The header's next bytes, no more than are left of it. False, with the reason logged, for a
    // length field that differs from the length, a version above 5, an item list that runs past
    // the header, an unsafe name or too deep a nesting; a false read ends the header.
    bool read(const std::uint8_t* bytes, size_t count);
    // Every byte of the header was read, and its item list with it.
    bool complete() const;

private:
    class Items;
    std::unique_ptr<Items> items_;
};

// The same for a header held whole (`length` bytes in `bytes`).
bool readPackageHeader(const std::uint8_t* bytes, std::uint64_t length, FileList& tree, PackageRecords& records);

// True for a name the package may give an entry below its top level.
bool isPlainPackageName(const CString& name);
// True for "<NAME>", NAME being letters, digits and '_'.
bool isPackageTokenName(const CString& name);
