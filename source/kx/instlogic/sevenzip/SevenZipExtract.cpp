// Extraction: the decoded stream is cut into the entries' contents, each checked against its CRC.
#include <algorithm>

#include "source/kx/instlogic/sevenzip/ArchiveProgress.h"
#include "source/kx/instlogic/sevenzip/SevenZipCrc.h"
#include "source/kx/instlogic/sevenzip/SevenZipLayout.h"
#include "source/kx/instlogic/sevenzip/SevenZipReader.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Hands decoded bytes to the entries in order, passing over entries of size 0.
class Distributor {
public:
    // Only references to the entries and the callback are kept, so both must outlive this object.
    Distributor(const std::vector<SevenZipEntry>& entries, std::uint64_t total, SevenZipExtractCallback& callback)
        : entries_(entries), total_(total), callback_(callback)
    {
    }

    // False stops the decoding.
    bool write(const std::uint8_t* data, size_t size)
    {
        // One decoded piece can cover several entries or a part of one. With entries of 3 and 5
        // bytes, a piece of 8 takes two rounds: 3 bytes and a close, then 5 bytes and a close.
        while (size > 0) {
            if (!opened_ && !openNext())
                return false;
            const SevenZipEntry& entry = entries_[index_];
            const size_t take = static_cast<size_t>(std::min<std::uint64_t>(left_, size));
            // The CRC also runs over skipped entries, because closeCurrent checks those too.
            crc_ = crc32Update(crc_, data, take);
            if (accepted_ && callback_.writeData(static_cast<DWORD>(take), data) != 0)
                return false;
            data += take;
            size -= take;
            left_ -= take;
            done_ += take;
            const std::uint64_t percent = archivePercent(done_, total_);
            // The callback hears only of a changed whole percent: with a total of 1000 bytes,
            // going from 10 to 19 done stays at 1 and reports nothing.
            if (percent != lastPercent_) {
                lastPercent_ = percent;
                callback_.onProgress(percent);
            }
            // The entry is closed as soon as its last byte is in; after the last entry there may
            // be no further write that could do it.
            if (left_ == 0 && !closeCurrent(entry))
                return false;
        }
        return true;
    }

    // Every entry with data was handed out whole.
    bool complete()
    {
        // Meant for the end of the decoding, since it moves index_ on. Entries of size 0 may
        // remain; one with data means that the stream ended too early.
        for (; index_ < entries_.size(); ++index_) {
            if (entries_[index_].size != 0)
                return false;
        }
        return !opened_;
    }

private:
    bool openNext()
    {
        while (index_ < entries_.size() && entries_[index_].size == 0)
            ++index_;
        if (index_ >= entries_.size()) {
            LogPrintf(u"7z archive: decoded bytes left after the last entry");
            return false;
        }
        const SevenZipEntry& entry = entries_[index_];
        const int answer = callback_.openEntry(entry.name, entry.size);
        // A stop leaves the entry unopened and index_ on it, so complete() would not count it as
        // handed out.
        if (answer == SEVENZIP_ENTRY_STOP)
            return false;
        accepted_ = answer == SEVENZIP_ENTRY_WRITE;
        opened_ = true;
        left_ = entry.size;
        crc_ = 0;
        return true;
    }

    // Skipped entries get no closeEntry call, but a mismatch in one still ends the extraction.
    bool closeCurrent(const SevenZipEntry& entry)
    {
        const bool match = crc_ == entry.crc;
        if (accepted_)
            callback_.closeEntry(&entry.modifiedTime, match);
        if (!match)
            LogPrintf(u"7z archive: CRC mismatch in %s", entry.name.GetString());
        opened_ = false;
        ++index_;
        return match;
    }

    const std::vector<SevenZipEntry>& entries_;
    std::uint64_t total_;
    SevenZipExtractCallback& callback_;
    size_t index_ = 0;
    bool opened_ = false;
    bool accepted_ = false;
    std::uint64_t left_ = 0;
    std::uint32_t crc_ = 0;
    std::uint64_t done_ = 0;
    std::uint64_t lastPercent_ = 0;
};

// Takes one entry, by exact name, and stops the decoding once it was checked.
class MemoryCallback : public SevenZipExtractCallback {
public:
    MemoryCallback(const CString& name, std::vector<std::uint8_t>& bytes) : name_(name), bytes_(bytes) { }

    int openEntry(const CString& name, std::uint64_t size) override
    {
        // The wanted entry was already checked, so the next entry with data ends the decoding.
        // With two entries of the same name, the first one counts.
        if (closed_)
            return SEVENZIP_ENTRY_STOP;
        if (name != name_)
            return SEVENZIP_ENTRY_SKIP;
        // The size is only a claim until the bytes arrive: reserve no more than a modest amount.
        bytes_.clear();
        bytes_.reserve(static_cast<size_t>(std::min<std::uint64_t>(size, 1u << 20)));
        return SEVENZIP_ENTRY_WRITE;
    }
    int writeData(DWORD count, const std::uint8_t* bytes) override
    {
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return 0;
    }
    void closeEntry(const std::uint64_t*, bool crcMatches) override
    {
        closed_ = true;
        matched_ = crcMatches;
    }
    int onFolder(const CString&, const SevenZipEntry&) override { return 0; }
    void onProgress(std::uint64_t) override { }

    bool matched() const { return matched_; }

private:
    const CString& name_;
    std::vector<std::uint8_t>& bytes_;
    bool closed_ = false;
    bool matched_ = false;
};

}  // namespace

bool SevenZipReader::extractAll(SevenZipExtractCallback& callback)
{
    if (!valid_ || !file_.isOpen())
        return false;
    // Folders carry no bytes in the stream, so the distributor passes over them; they are
    // announced here, and the callback's answer is not used.
    for (const SevenZipEntry& entry : entries_) {
        if (entry.isFolder)
            callback.onFolder(entry.name, entry);
    }
    if (!file_.seek(0, static_cast<DWORD>(kSevenZipStartHeaderSize), 0, nullptr))
        return false;
    // Bounds the reads to the pack stream, so that bytes behind it do not reach the decoder. Once
    // it is 0 the reader returns 0, as at an end of input.
    std::uint64_t packLeft = packSize_;
    Distributor distributor(entries_, unpackSize_, callback);
    const LzmaResult result = decodeSevenZipLzma(
            properties_, unpackSize_,
            [this, &packLeft](std::uint8_t* buffer, size_t size) -> std::int64_t {
                const DWORD want = static_cast<DWORD>(std::min<std::uint64_t>(packLeft, size));
                if (want == 0)
                    return 0;
                const std::int32_t got = file_.read(buffer, want);
                if (got > 0)
                    packLeft -= static_cast<std::uint64_t>(got);
                return got;
            },
            [&distributor](const std::uint8_t* bytes, size_t size) { return distributor.write(bytes, size); });
    // A stop is requested by the distributor through write, not caused by undecodable data, so it
    // gets no message here.
    if (result != LzmaResult::Ok) {
        if (result != LzmaResult::Stopped)
            LogPrintf(u"7z archive: %s: the pack stream cannot be decoded (%d)", path_.GetString(),
                      static_cast<int>(result));
        return false;
    }
    // Decoding can succeed and still leave entries without their bytes, so the entries have the
    // last word.
    return distributor.complete();
}

bool SevenZipReader::extractToMemory(const CString& name, std::vector<std::uint8_t>& bytes)
{
    bool found = false;
    // Looking first avoids decoding the archive for a name that is missing or has no data; bytes
    // is then left as it was.
    for (const SevenZipEntry& entry : entries_)
        found = found || (entry.name == name && entry.size != 0);
    if (!found)
        return false;
    MemoryCallback callback(name, bytes);
    // The result is not used: the callback stops the decoding after its entry, which makes
    // extractAll return false even when the entry was read whole. The callback's own check decides
    // instead, and when that fails bytes may hold partial or damaged content.
    extractAll(callback);
    return callback.matched() && !bytes.empty();
}
