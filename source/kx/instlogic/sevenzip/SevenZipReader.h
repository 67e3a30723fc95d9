// Reads the 7z archives SevenZipWriter writes, and only that layout: one pack stream, one folder
// with one LZMA coder, the header stored behind an encoded-header record with a Copy coder.
// Every size is checked against the file before anything is read or made for it, and every
// entry's CRC is checked while extracting.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/instlogic/sevenzip/SevenZipEntry.h"
#include "source/kx/instlogic/sevenzip/SevenZipExtractCallback.h"
#include "source/kx/instlogic/sevenzip/SevenZipLzma.h"

class SevenZipReader {
public:
    // Closes a file still open, opens the archive and reads its start header, encoded-header
    // record and header. True only when all three are valid; the entries are then known.
    bool open(const std::shared_ptr<HalInterface>& hal, const CString& path);
    // Copies of all entries, in archive order.
    void listEntries(std::vector<SevenZipEntry>& entries) const;
    // Announces the folders, then decodes the pack stream and hands each non-empty file to the
    // callback. True when every byte was decoded and every CRC matched without a stop. May run
    // again on the same archive.
    bool extractAll(SevenZipExtractCallback& callback);
    // The entry of exactly that name (case included); true when it was found, its CRC matched
    // and it is not empty. The whole stream is decoded.
    bool extractToMemory(const CString& name, std::vector<std::uint8_t>& bytes);

private:
    bool readAt(std::uint64_t position, std::vector<std::uint8_t>& bytes, std::uint64_t size);

    std::shared_ptr<HalInterface> hal_;
    std::vector<SevenZipEntry> entries_;
    CString path_;
    HalFile file_;
    std::uint64_t fileSize_ = 0;
    std::uint64_t packSize_ = 0;
    std::uint64_t unpackSize_ = 0;
    LzmaProperties properties_ {};
    bool valid_ = false;
};
