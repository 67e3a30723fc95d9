// Reads the header of a feature package stream: the tree of folders and files, which becomes the
// feature's content tree, and the table of records whose bytes follow the header.
//
// Names come from the package and are checked before a node is made: a top-level name is one
// folder token ("<INSTALLDIR>") or one plain name, and every name below it is one plain name (no
// separator, drive, token or control character, not empty, not only dots and blanks), so no path
// built from the tree leaves the folder its token names. A name must also be one the installed
// log can record as it is: no U+FFFE, U+FFFF or unpaired surrogate. Folders nest at most kMaxPackageDepth deep.
#pragma once

#include <cstdint>
#include <vector>

#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/archive/PackageRecord.h"

constexpr std::uint32_t kMaxPackageVersion = 5;
constexpr int kMaxPackageDepth = 64;
// The smallest header: its length, the version and an end item.
constexpr std::uint64_t kMinPackageHeader = 16;
// Headers are held whole in memory; the shipped ones take some tens of kilobytes.
constexpr std::uint64_t kMaxPackageHeader = 16u << 20;

// `bytes` holds the whole header (`length` bytes, its own length field first). The top-level
// items go into `tree`, the records are appended in stream order. False, with the reason
// logged, for a length field that differs from `length`, a version above 5, an item list that
// runs past the header, an unsafe name or too deep a nesting.
bool readPackageHeader(const std::uint8_t* bytes, std::uint64_t length, FileList& tree, PackageRecords& records);

// True for a name the package may give an entry below its top level.
bool isPlainPackageName(const CString& name);
// True for "<NAME>", NAME being letters, digits and '_'.
bool isPackageTokenName(const CString& name);
