/*
 * Reads an archive that is described by a trailer behind its directory. Opening finds the trailer,
 * tests that the directory fits in the file, compares its checksum and loads the records; only
 * then can entries be looked up by name. Extraction, raw copying and verification then read an
 * entry's stored bytes at the archive start plus the entry's offset. The file position and the
 * entry table are shared, so public operations hold lock_, directly or through the one they call,
 * and the private helpers rely on that. The mutex is not recursive: code that holds it must not
 * call a public method that locks.
 */
#include "source/kx/instlogic/archive/PayloadArchive.h"

#include "source/kx/instlogic/archive/ArchiveDirectoryReader.h"
#include "source/kx/instlogic/archive/ArchiveTrailerLocator.h"
#include "source/kx/instlogic/archive/EntryDecoders.h"
#include "source/kx/instlogic/archive/FileRangeInStream.h"
#include "source/kx/instlogic/archive/MemoryEntrySink.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/FailureReason.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Many entries are optional (themes, translations, what a product may carry): whether an absent
// one is a failure is for the caller to say.
void logAbsentEntry(const CString& name)
{
    // Logged with LogPrintf, not with LogFailureReason as the failures in decode are, so that a
    // missing optional entry is not put down as the reason of a failure.
    LogPrintf(u"The payload holds no entry %s", name.GetString());
}

}  // namespace

PayloadArchive::PayloadArchive(std::shared_ptr<HalInterface> hal) : hal_(std::move(hal)) { }

PayloadArchive::~PayloadArchive()
{
    // Takes no lock: no other thread may still be using the object when it is destroyed.
    close();
}

// Returns to the unopened state and may run repeatedly, because the handle is reset after it is
// closed. path_ is kept, so getPath still names the file of a failed open.
void PayloadArchive::close()
{
    if (file_ != HAL_NO_FILE && hal_)
        hal_->closeFile(file_);
    file_ = HAL_NO_FILE;
    entries_.clear();
    directoryLoaded_ = false;
}

bool PayloadArchive::open(const CString& path, int& error)
{
    std::lock_guard<std::mutex> guard(lock_);
    // The paths are not compared: while one archive is open, a call with another path also returns
    // true and the first archive stays in use.
    if (file_ != HAL_NO_FILE)
        return true;
    const int result = openFile(path);
    if (result == ARCHIVE_OK)
        return true;
    // loadDirectory can fail with the file already open. Without this close the handle would
    // remain set, and the next open would return true for an archive whose directory was not
    // loaded.
    error = result;
    close();
    return false;
}

int PayloadArchive::openFile(const CString& path)
{
    // Set before the file is opened, because the messages of loadDirectory name the archive by it.
    path_ = path;
    // The archive is read through this handle alone, also once its name is gone: the removal of
    // the program run from its installed copy deletes the copy's payload with the other files of
    // its folder while the run still reads it.
    file_ = hal_ ? hal_->openFileWithFlags(path, PF_OPEN_EXISTING | PF_READ | PF_SHARE_DELETE, nullptr) : HAL_NO_FILE;
    if (file_ == HAL_NO_FILE) {
        LogPrintf(u"Payload archive %s cannot be opened (error %u)", path.GetString(),
                  hal_ ? hal_->getLastError() : 0u);
        return ARCHIVE_CANNOT_OPEN;
    }
    return loadDirectory();
}

int PayloadArchive::loadDirectory()
{
    // Called only from openFile with a valid handle, so hal_ is not null here. Each step uses what
    // the one before it established: trailer, bounds, checksum, records.
    std::uint64_t fileSize = 0;
    std::uint64_t trailerAt = 0;
    if (!hal_->getOpenFileSize(file_, fileSize) || !locateArchiveTrailer(*hal_, file_, fileSize, trailer_, trailerAt)) {
        LogPrintf(u"Payload archive %s: no trailer", path_.GetString());
        return ARCHIVE_DAMAGED;
    }
    // The directory lies between the archive start and the trailer, and holds at least the fixed
    // part of every record it claims.
    const ArchiveTrailer& t = trailer_;
    // The order matters: the offset is known to be at or before the trailer when it is subtracted,
    // so the unsigned difference cannot wrap. With the trailer at 1000 and the directory at 900, a
    // size of 100 still fits and 101 is refused. The entry count is widened to 64 bits before the
    // multiplication, so a huge count cannot wrap to a small product and pass.
    if (t.archiveStart > t.directoryOffset || t.directoryOffset > trailerAt ||
        t.directorySize > trailerAt - t.directoryOffset ||
        std::uint64_t(t.entryCount) * kDirectoryRecordFixedSize > t.directorySize) {
        LogPrintf(u"Payload archive %s: a directory of %I64u bytes for %u entries at %I64u (data from %I64u) does not "
                  u"fit before the trailer at %I64u",
                  path_.GetString(), t.directorySize, t.entryCount, t.directoryOffset, t.archiveStart, trailerAt);
        return ARCHIVE_DAMAGED;
    }
    // The checked range runs kArchiveTrailerCheckedSize bytes past the directory. Where the
    // directory ends right at the trailer, the first bytes of the trailer are thus covered by the
    // same check.
    const DWORD check =
            computeFileChecksum(*hal_, file_, t.directoryOffset, t.directorySize + kArchiveTrailerCheckedSize);
    if (check != t.check) {
        LogPrintf(u"Payload archive %s: directory check %08x, recorded %08x", path_.GetString(), check, t.check);
        return ARCHIVE_CHECK_MISMATCH;
    }
    if (!readArchiveDirectory(*hal_, file_, t, entries_)) {
        LogPrintf(u"Payload archive %s: the directory cannot be read", path_.GetString());
        return ARCHIVE_DAMAGED;
    }
    // Set last, so that find returns nothing until every test above has passed.
    directoryLoaded_ = true;
    return ARCHIVE_OK;
}

// A "setup.kxres" that exists but cannot be opened or is damaged also leads on to the program
// file, which works because a failed open closes the archive again. If the second attempt
// succeeds, error still holds the code of the first, so it means something only when the result is
// false.
bool PayloadArchive::openDefault(int& error)
{
    const CString program = AppFolders::instance().getModulePath();
    CString resources;
    replaceFileName(program, u"setup.kxres", resources);
    // The payload file beside the program is optional: without it the program carries its own.
    if (hal_ && !hal_->exists(resources, nullptr))
        LogPrintf(u"No payload file %s beside the program: the program's own payload is read", resources.GetString());
    else if (open(resources, error))
        return true;
    return open(program, error);
}

CString PayloadArchive::getPath() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return path_;
}

unsigned PayloadArchive::getEntryCount() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return static_cast<unsigned>(entries_.size());
}

ArchiveEntry PayloadArchive::getEntry(unsigned index) const
{
    std::lock_guard<std::mutex> guard(lock_);
    // Returned as a copy, which stays valid after the lock is released, whatever happens to
    // entries_ later.
    return entries_.at(index);
}

int PayloadArchive::findEntry(const CString& name) const
{
    std::lock_guard<std::mutex> guard(lock_);
    const ArchiveEntry* entry = find(name);
    // The records lie in one contiguous vector, so the distance from its start is the index: a
    // match in the third record gives 2.
    return entry ? static_cast<int>(entry - entries_.data()) : -1;
}

// Searches linearly and returns a pointer into entries_. The caller must hold lock_ for as long as
// it uses the pointer, since close empties the vector.
const ArchiveEntry* PayloadArchive::find(const CString& name) const
{
    if (!directoryLoaded_)
        return nullptr;
    for (const ArchiveEntry& entry : entries_) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

bool PayloadArchive::extractEntry(const CString& name, EntrySink& sink)
{
    std::lock_guard<std::mutex> guard(lock_);
    const ArchiveEntry* entry = find(name);
    if (!entry) {
        logAbsentEntry(name);
        return false;
    }
    return decode(*entry, sink, false);
}

bool PayloadArchive::extractToBuffer(const CString& name, std::vector<std::uint8_t>& bytes)
{
    MemoryEntrySink sink(bytes);
    return extractEntry(name, sink);
}

bool PayloadArchive::copyEntryRaw(const CString& name, EntrySink& sink, std::uint64_t& size, std::uint32_t& method)
{
    std::lock_guard<std::mutex> guard(lock_);
    const ArchiveEntry* entry = find(name);
    if (!entry) {
        logAbsentEntry(name);
        return false;
    }
    size = entry->size;
    method = entry->method;
    return decode(*entry, sink, true);
}

bool PayloadArchive::copyEntryRawToBuffer(const CString& name, std::vector<std::uint8_t>& bytes, std::uint64_t& size,
                                          std::uint32_t& method)
{
    MemoryEntrySink sink(bytes);
    return copyEntryRaw(name, sink, size, method);
}

bool PayloadArchive::verifyEntry(const CString& name, int& error)
{
    std::lock_guard<std::mutex> guard(lock_);
    const ArchiveEntry* entry = find(name);
    if (!entry) {
        logAbsentEntry(name);
        error = ARCHIVE_ENTRY_NOT_FOUND;
        return false;
    }
    // Sums the bytes as they are stored, without decoding them, so no sink is needed. It is
    // compared with the same recorded check that decode uses; error is left alone when they agree.
    const DWORD check = computeFileChecksum(*hal_, file_, trailer_.archiveStart + entry->offset, entry->storedSize);
    if (check == entry->check)
        return true;
    LogFailureReason(u"Payload entry %s: check %08x, recorded %08x", name.GetString(), check, entry->check);
    error = ARCHIVE_CHECK_MISMATCH;
    return false;
}

// The stored bytes pass through an Adler-32 as they are read; whatever the decoder left of them
// is read too, so the whole entry is compared with its check before the result counts.
bool PayloadArchive::decode(const ArchiveEntry& entry, EntrySink& sink, bool raw)
{
    // A raw copy is treated as a stored entry whatever method is recorded, so an entry whose
    // method is unknown here can still be copied out.
    const std::uint32_t method = raw ? ARCHIVE_METHOD_STORED : entry.method;
    if (method != ARCHIVE_METHOD_STORED && method != ARCHIVE_METHOD_LZMA && method != ARCHIVE_METHOD_ZLIB) {
        LogFailureReason(u"Payload entry %s: unknown method %u", entry.name.GetString(), method);
        return false;
    }
    const std::uint64_t at = trailer_.archiveStart + entry.offset;
    // The 64-bit position is passed as two halves: 0x100000010 becomes low part 0x10 and high part
    // 1.
    if (!hal_->seek(file_, 0, static_cast<DWORD>(at), static_cast<LONG>(at >> 32), nullptr)) {
        LogFailureReason(u"Payload entry %s: cannot move to %I64u", entry.name.GetString(), at);
        return false;
    }
    // The stream is given a length but no offset: it reads from where the handle stands, so the
    // seek has to come first.
    FileRangeInStream input(*hal_, file_, entry.storedSize);
    bool decoded = false;
    if (method == ARCHIVE_METHOD_STORED) {
        decoded = copyStoredBytes(sink, input, entry.storedSize);
    } else if (method == ARCHIVE_METHOD_LZMA) {
        const int result = decodeLzmaStream(sink, input);
        if (result == LZMA_DECODE_WRITE_ERROR) {
            // The entry's destination stopped the decoding; where it told why (a cancel, a folder
            // or file that cannot be written), that stays the failure's reason.
            LogFailureReason(u"Payload entry %s: not extracted, its destination took no more",
                             entry.name.GetString());
            // Leaves before the general message below, which would blame the entry's method for a
            // failure of the destination.
            return false;
        }
        decoded = result == LZMA_DECODE_OK;
        if (!decoded)
            LogFailureReason(u"Payload entry %s: LZMA decoding failed (%d)", entry.name.GetString(), result);
    } else {
        decoded = inflateEntry(sink, input, entry.size);
    }
    if (!decoded) {
        LogFailureReason(u"Payload entry %s: not extracted (method %u)", entry.name.GetString(), method);
        return false;
    }
    if (!input.drain()) {
        LogFailureReason(u"Payload entry %s: stored bytes cut short", entry.name.GetString());
        return false;
    }
    // The sink has received its output by now, so even a complete result has to be discarded by
    // the caller when this comparison fails.
    if (const DWORD check = input.checksum(); check != entry.check) {
        LogFailureReason(u"Payload entry %s: check %08x, recorded %08x", entry.name.GetString(), check, entry.check);
        return false;
    }
    // For a stored or raw copy the sink is ended only after the check has matched, and its answer
    // becomes the result. For the other two methods end is not called here.
    return method == ARCHIVE_METHOD_STORED ? sink.end() : true;
}
