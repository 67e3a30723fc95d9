// One entry of a 7z archive as the reader lists it.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

struct SevenZipEntry {
    std::uint64_t size = 0;          // 0 for folders and empty files
    std::uint64_t modifiedTime = 0;  // file time (100 ns since 1601)
    CString name;                    // "/" between folders
    std::uint32_t crc = 0;           // meaningful for non-empty files
    bool isFolder = false;           // attribute bit 0x10
    bool isEmptyStream = false;      // no data in the pack stream
};
