// What SevenZipReader::extractAll drives: each non-empty file entry is opened, written in pieces
// and closed with the result of its CRC check; folders are announced before decoding starts.
#pragma once

#include <cstdint>

#include "platform/base/WinTypes.h"
#include "source/kx/instlogic/sevenzip/SevenZipEntry.h"

// Answers of openEntry.
constexpr int SEVENZIP_ENTRY_WRITE = 0;
constexpr int SEVENZIP_ENTRY_SKIP = 1;  // still decoded, and its CRC checked
constexpr int SEVENZIP_ENTRY_STOP = 2;

class SevenZipExtractCallback {
public:
    virtual int openEntry(const CString& name, std::uint64_t size) = 0;
    // 0 goes on; any other value stops the extraction.
    virtual int writeData(DWORD count, const std::uint8_t* bytes) = 0;
    // Only for entries that openEntry accepted with SEVENZIP_ENTRY_WRITE. A mismatch stops the
    // extraction after this call.
    virtual void closeEntry(const std::uint64_t* modifiedTime, bool crcMatches) = 0;
    virtual int onFolder(const CString& name, const SevenZipEntry& entry) = 0;
    virtual void onProgress(std::uint64_t percent) = 0;
    virtual ~SevenZipExtractCallback() = default;
};
