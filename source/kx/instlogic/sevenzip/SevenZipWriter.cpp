/*
 * Collects entries first and produces the archive when it is closed. Closing pulls the source
 * files through the LZMA encoder into the output file, then appends the header and the record
 * locating it, and finally goes back to fill in the start header. File CRCs become known only
 * while the sources are being compressed, so the header has to be built after that. The entry list
 * is shared by these steps and must not change while they run.
 */
#include "source/kx/instlogic/sevenzip/SevenZipWriter.h"

#include <algorithm>

#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Reads the sources of the non-empty file entries one after the other, each up to its recorded
// size, and stores each file's CRC once its last byte was read.
class PackInput {
public:
    PackInput(const std::shared_ptr<HalInterface>& hal, std::vector<std::pair<SevenZipEntry*, CString>> files,
              ArchiveProgress* progress, std::uint64_t total)
        : hal_(hal), files_(std::move(files)), progress_(progress), total_(total)
    {
    }

    std::int64_t read(std::uint8_t* buffer, size_t size)
    {
        // The isOpen() part keeps the loop going after the last file was opened, until its CRC has
        // been stored.
        while (next_ < files_.size() || file_.isOpen()) {
            if (!file_.isOpen() && !openNext())
                return -1;
            // Runs on the call after a file's last byte was delivered. The caller therefore has to
            // read until it gets 0, as the encoder does, or the last CRC stays unset.
            if (left_ == 0) {
                files_[next_ - 1].first->crc = crc_;
                file_.close();
                continue;
            }
            // Bounded by the recorded size, so a source that has grown since it was added
            // contributes only that many bytes and the sizes in the header stay right.
            const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(left_, size));
            const std::int32_t got = file_.read(buffer, want);
            if (got <= 0) {
                LogPrintf(u"7z archive: %s ends before its %I64u bytes", files_[next_ - 1].second.GetString(),
                          files_[next_ - 1].first->size);
                return -1;
            }
            left_ -= static_cast<std::uint64_t>(got);
            crc_ = crc32Update(crc_, buffer, static_cast<size_t>(got));
            done_ += static_cast<std::uint64_t>(got);
            if (progress_)
                progress_->onProgress(archivePercent(done_, total_));
            return got;
        }
        return 0;
    }

private:
    bool openNext()
    {
        // next_ moves past the file being opened, which is why read() refers to the current one as
        // next_ - 1.
        const auto& [entry, source] = files_[next_++];
        left_ = entry->size;
        crc_ = 0;
        if (!file_.openForRead(hal_, source)) {
            LogPrintf(u"7z archive: cannot open %s", source.GetString());
            return false;
        }
        return true;
    }

    std::shared_ptr<HalInterface> hal_;
    std::vector<std::pair<SevenZipEntry*, CString>> files_;
    ArchiveProgress* progress_;
    std::uint64_t total_;
    size_t next_ = 0;
    HalFile file_;
    std::uint64_t left_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t done_ = 0;
};

}  // namespace

bool SevenZipWriter::open(const std::shared_ptr<HalInterface>& hal, const CString& path)
{
    // Comes before the assignments because finishing the old archive still needs its hal_ and
    // path_. It also clears the entry list, so files must be added after open().
    close(nullptr);
    hal_ = hal;
    path_ = path;
    return file_.openForWrite(hal, path);
}

bool SevenZipWriter::addFile(const CString& sourcePath, const CString& archiveName)
{
    bool isFolder = false;
    std::uint64_t size = 0;
    std::uint64_t modified = 0;
    if (!hal_ || !hal_->exists(sourcePath, &isFolder) ||
        (!isFolder &&
         !(hal_->getFileSize(sourcePath, size) && hal_->getFileTimes(sourcePath, nullptr, nullptr, &modified)))) {
        LogPrintf(u"7z archive: %s not found", sourcePath.GetString());
        return false;
    }
    // A folder whose time cannot be read keeps none.
    if (isFolder)
        hal_->getFileTimes(sourcePath, nullptr, nullptr, &modified);
    // For "a/b/c.txt" this visits "a" and then "a/b", so the outer folder's entry precedes the
    // inner one. folders_ remembers the prefixes already given an entry here.
    for (int slash = archiveName.Find(u'/'); slash >= 0; slash = archiveName.Find(u'/', slash + 1)) {
        const CString folder = archiveName.Left(slash);
        if (folders_.insert(folder).second) {
            Entry parent;
            parent.entry.name = folder;
            parent.entry.isFolder = true;
            parent.entry.modifiedTime = modified;
            entries_.push_back(std::move(parent));
        }
    }
    Entry entry;
    entry.entry.name = archiveName;
    entry.entry.isFolder = isFolder;
    entry.entry.size = isFolder ? 0 : size;
    entry.entry.modifiedTime = modified;
    entry.sourcePath = isFolder ? CString() : sourcePath;
    entries_.push_back(std::move(entry));
    return true;
}

bool SevenZipWriter::close(ArchiveProgress* progress)
{
    if (!file_.isOpen()) {
        reset();
        return true;
    }
    const bool written = writeArchive(progress);
    // Runs even when writing failed, so that the file is closed before it is deleted. A failing
    // close also counts as a failed archive.
    const bool closed = file_.close();
    if (!written || !closed) {
        LogPrintf(u"7z archive: writing %s failed", path_.GetString());
        hal_->deleteFile(path_);
    }
    reset();
    return written && closed;
}

void SevenZipWriter::reset()
{
    folders_.clear();
    entries_.clear();
}

bool SevenZipWriter::writeAll(const void* data, size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // Pieces of at most 1 MiB fit both the DWORD length and the signed 32-bit result. A short
        // write is treated as an error, not continued.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(size, 1u << 20));
        if (file_.write(bytes, piece) != static_cast<std::int32_t>(piece))
            return false;
        bytes += piece;
        size -= piece;
    }
    return true;
}

LzmaResult SevenZipWriter::compress(ArchiveProgress* progress, std::uint64_t total, std::uint64_t& packSize,
                                    LzmaProperties& properties)
{
    std::vector<std::pair<SevenZipEntry*, CString>> files;
    for (Entry& entry : entries_) {
        // The same filter and order as in buildSevenZipHeader, so the data in the stream lines up
        // with the sizes and CRCs listed there. The pointers lead into entries_, which is how the
        // CRCs get back to the entries.
        if (!entry.entry.isFolder && entry.entry.size != 0)
            files.emplace_back(&entry.entry, entry.sourcePath);
    }
    PackInput input(hal_, std::move(files), progress, total);
    packSize = 0;
    return encodeSevenZipLzma([&input](std::uint8_t* buffer, size_t size) { return input.read(buffer, size); },
                              [this, &packSize](const std::uint8_t* bytes, size_t size) {
                                  packSize += size;
                                  return writeAll(bytes, size);
                              },
                              properties);
}

bool SevenZipWriter::writeArchive(ArchiveProgress* progress)
{
    // Reserves the first 32 bytes; the real values depend on sizes and CRCs not known yet.
    const auto provisional = buildSevenZipStartHeader(SevenZipNextHeader());
    if (!file_.rewind(nullptr) || !writeAll(provisional.data(), provisional.size()))
        return false;
    SevenZipContents contents;
    for (const Entry& entry : entries_)
        contents.unpackSize += entry.entry.size;
    if (compress(progress, contents.unpackSize, contents.packSize, contents.properties) != LzmaResult::Ok)
        return false;
    // Copied only after compress(), which has filled in the CRCs.
    for (const Entry& entry : entries_)
        contents.entries.push_back(entry.entry);
    const std::vector<std::uint8_t> header = buildSevenZipHeader(contents);
    SevenZipHeaderLocation location;
    location.position = contents.packSize;
    location.size = header.size();
    location.crc = crc32Update(0, header.data(), header.size());
    const std::vector<std::uint8_t> record = buildSevenZipEncodedHeader(location);
    SevenZipNextHeader next;
    // The record follows the header: with 1000 packed bytes and a 200-byte header, the header's
    // position is 1000 and this offset is 1200, which is byte 1232 of the file.
    next.offset = contents.packSize + header.size();
    next.size = record.size();
    next.crc = crc32Update(0, record.data(), record.size());
    const auto start = buildSevenZipStartHeader(next);
    // The start header is overwritten last, once everything it points to has been written.
    return writeAll(header.data(), header.size()) && writeAll(record.data(), record.size()) && file_.rewind(nullptr) &&
           writeAll(start.data(), start.size());
}
