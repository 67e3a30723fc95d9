// Whole files through a device access: reading, writing, copying between two accesses, SHA-1
// digests, the writable test of a folder and the creation of folder chains.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"

// The whole file in one read; false for an empty file, a file larger than one read can report
// (2 GiB - 1 bytes, checked before anything is allocated), or a short read.
bool readWholeFile(const std::shared_ptr<HalInterface>& hal, std::vector<std::uint8_t>& bytes, const CString& path);
// The lines of a small text file (a record the installer keeps on the device), read whole when
// it holds at most maxBytes: split at LF, a CR before it dropped, empty lines kept. `lastCut`,
// when given, tells whether the last line lacks its LF. False when the file is missing, empty,
// larger or cannot be read.
bool readTextLines(const std::shared_ptr<HalInterface>& hal, const CString& path, std::uint64_t maxBytes,
                   std::vector<std::string>& lines, bool* lastCut = nullptr);
// Creates or truncates the file and writes all bytes; an empty vector gives an empty file.
bool writeWholeFile(const std::shared_ptr<HalInterface>& hal, const std::vector<std::uint8_t>& bytes,
                    const CString& path);
// Copies a file from one access to another (or within one access through its copyFile). Any
// short read or write fails the copy; both files are closed on every path.
bool copyFileBetweenHals(const std::shared_ptr<HalInterface>& sourceHal, const CString& sourcePath,
                         const std::shared_ptr<HalInterface>& targetHal, const CString& targetPath);
// SHA-1 of the file as 40 upper-case hexadecimal digits; empty text when the file cannot be
// opened or read to its end.
CString computeFileDigest(const std::shared_ptr<HalInterface>& hal, const CString& path);
// True when a file "testInstaller" can be created in the folder (it is deleted again).
bool isFolderWritable(const std::shared_ptr<HalInterface>& hal, const CString& folder);
// Creates every missing folder of the path, shortest first; true when the whole path is a folder
// at the end. Stops at the first level that cannot be created.
bool createDirectoryRec(const std::shared_ptr<HalInterface>& hal, const CString& path);
bool createDirectoryRec(HalInterface& hal, const CString& path);
// The folder and its parents that do not exist yet, deepest first: what createDirectoryRec would
// make, and what a step that made them removes again when it is undone.
std::vector<CString> missingFolders(HalInterface& hal, const CString& folder);
// This installer's own revision number (166337).
int getInstallerRevisionNumber();
