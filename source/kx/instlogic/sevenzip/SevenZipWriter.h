// Packs files into a 7z archive of our one layout: all non-empty files in one solid LZMA stream,
// every folder on the way to a file as an entry of its own. Nothing is written while files are
// added; close() writes the whole archive in one pass. Sizes are 64-bit.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "source/kx/core/hal/HalFile.h"
#include "source/kx/instlogic/sevenzip/ArchiveProgress.h"
#include "source/kx/instlogic/sevenzip/SevenZipEntry.h"
#include "source/kx/instlogic/sevenzip/SevenZipLzma.h"

class SevenZipWriter {
public:
    SevenZipWriter() = default;
    // Closes the file without writing an archive: it stays as an empty file.
    ~SevenZipWriter() = default;
    SevenZipWriter(const SevenZipWriter&) = delete;
    SevenZipWriter& operator=(const SevenZipWriter&) = delete;

    // Finishes an archive still open (without progress), then creates or truncates the file.
    // True when it is open.
    bool open(const std::shared_ptr<HalInterface>& hal, const CString& path);
    // False when the source is not found through the device access. Each parent folder of the
    // archive name ("/" between folders) not added yet gets a folder entry with the time of this
    // file. Duplicate files are not detected.
    bool addFile(const CString& sourcePath, const CString& archiveName);
    // Writes the archive when a file is open, then closes it; a failure deletes the file. True
    // when the archive was written or no file was open.
    bool close(ArchiveProgress* progress);

private:
    struct Entry {
        SevenZipEntry entry;
        CString sourcePath;  // empty for a folder
    };

    bool writeArchive(ArchiveProgress* progress);
    LzmaResult compress(ArchiveProgress* progress, std::uint64_t total, std::uint64_t& packSize,
                        LzmaProperties& properties);
    bool writeAll(const void* data, size_t size);
    void reset();

    std::shared_ptr<HalInterface> hal_;
    std::set<CString> folders_;
    std::vector<Entry> entries_;
    CString path_;
    HalFile file_;
};
