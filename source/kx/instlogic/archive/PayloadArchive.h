// The installer's payload: an archive appended to the program file, or the file "setup.kxres"
// beside it. Opens and checks the trailer and directory, verifies entries, and decodes one entry
// at a time into an EntrySink. Every byte is read through the input device access.
//
// One operation runs at a time: the file position is shared, so a verification on one thread and
// an extraction on another take turns. A sink must not call back into its archive.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/archive/ArchiveFormat.h"
#include "source/kx/instlogic/archive/EntrySink.h"

class PayloadArchive {
public:
    explicit PayloadArchive(std::shared_ptr<HalInterface> hal);
    virtual ~PayloadArchive();
    PayloadArchive(const PayloadArchive&) = delete;
    PayloadArchive& operator=(const PayloadArchive&) = delete;

    // True at once, error untouched, when a file is already open. Errors: ARCHIVE_CANNOT_OPEN
    // (the file), ARCHIVE_DAMAGED (no trailer; a directory or entry outside the file's bytes, or
    // records that do not fill the directory), ARCHIVE_CHECK_MISMATCH (the directory check). A
    // failed open leaves the archive closed, so another file can be opened next.
    bool open(const CString& path, int& error);
    // "setup.kxres" in the program's folder, else the program file itself; the error is that of
    // the last attempt.
    bool openDefault(int& error);

    CString getPath() const;  // of the last open
    unsigned getEntryCount() const;
    // Throws std::out_of_range for an index at or past the count.
    ArchiveEntry getEntry(unsigned index) const;
    // The first entry of exactly that name (case counts); -1 when none or nothing is open.
    int findEntry(const CString& name) const;

    // Decodes the entry by its method. False when it is absent, its method is unknown, decoding
    // fails, or the Adler-32 of its stored bytes differs from its check; the sink may then hold a
    // partial result. A stored entry answers with the sink's end.
    bool extractEntry(const CString& name, EntrySink& sink);
    bool extractToBuffer(const CString& name, std::vector<std::uint8_t>& bytes);
    // Recomputes the check of the stored bytes: ARCHIVE_ENTRY_NOT_FOUND or ARCHIVE_CHECK_MISMATCH.
    bool verifyEntry(const CString& name, int& error);
    // The stored bytes unchanged, checked like an extraction, with the entry's recorded size and
    // method (set whenever the entry exists); false when absent, outputs untouched.
    bool copyEntryRaw(const CString& name, EntrySink& sink, std::uint64_t& size, std::uint32_t& method);
    bool copyEntryRawToBuffer(const CString& name, std::vector<std::uint8_t>& bytes, std::uint64_t& size,
                              std::uint32_t& method);

private:
    int openFile(const CString& path);
    int loadDirectory();
    void close();
    const ArchiveEntry* find(const CString& name) const;
    bool decode(const ArchiveEntry& entry, EntrySink& sink, bool raw);

    std::shared_ptr<HalInterface> hal_;
    mutable std::mutex lock_;
    CString path_;
    HalFileHandle file_ = HAL_NO_FILE;
    ArchiveTrailer trailer_;
    std::vector<ArchiveEntry> entries_;
    bool directoryLoaded_ = false;
};
