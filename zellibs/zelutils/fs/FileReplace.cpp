// The whole-file replacement of the installer's state files.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "zellibs/zelutils/fs/FileFunctions.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"
#include "zellibs/zelutils/xml/ByteStream.h"

namespace {

// Appends to an open file through a buffer of 64 KiB, so that a document made in small pieces
// takes few writes; remembers the first failed write and its error.
class FileAppendStream : public ByteStream {
public:
    // The stream only borrows the handle and has no destructor that flushes, so its user must call
    // flush() before closing the file or the last buffered bytes are lost.
    explicit FileAppendStream(HANDLE file) : file_(file) { }

    bool read(void*, DWORD, DWORD*) override { return false; }
    bool write(const void* bytes, DWORD count, DWORD* counter) override
    {
        if (failed_)
            return false;
        // Earlier bytes must leave first to keep the order. With 65,000 bytes held and 1,000
        // coming, the sum exceeds 65,536, so the 65,000 are written out and the 1,000 start a new
        // buffer.
        if (buffer_.size() + count > kBufferSize && !flush())
            return false;
        const auto* data = static_cast<const unsigned char*>(bytes);
        // Here the buffer is empty: any held byte plus a piece this large would have forced the
        // flush above. The piece can therefore go straight to the file without overtaking
        // anything.
        if (count >= kBufferSize) {
            if (!writeOut(data, count))
                return false;
        } else {
            buffer_.insert(buffer_.end(), data, data + count);
        }
        // Counts accepted bytes, including those still waiting in the buffer, so size() can run
        // ahead of the file itself.
        written_ += count;
        if (counter)
            *counter += count;
        return true;
    }
    bool size(DWORD* out) override
    {
        *out = static_cast<DWORD>(std::min<std::uint64_t>(written_, UINT32_MAX));
        return true;
    }
    // Earlier bytes may already be in the file, so a rewind marks the whole stream as failed and
    // every later write is refused.
    void rewind() override { fail(ERROR_INVALID_FUNCTION); }  // what follows would not overwrite

    // Writes out what the buffer holds; false once any write failed.
    bool flush()
    {
        if (!failed_ && !buffer_.empty() && writeOut(buffer_.data(), buffer_.size()))
            buffer_.clear();
        return !failed_;
    }
    bool failed() const { return failed_; }
    DWORD error() const { return error_; }

private:
    static constexpr size_t kBufferSize = 64 * 1024;

    bool writeOut(const unsigned char* data, size_t count)
    {
        // writeFile may take fewer bytes than asked, so the loop goes on from where it stopped. A
        // result of 0 counts as failure, as the loop would otherwise never end.
        for (size_t done = 0; done < count;) {
            const unsigned piece = static_cast<unsigned>(std::min<size_t>(count - done, 1u << 30));
            const int moved = writeFile(file_, data + done, piece);
            if (moved <= 0) {
                fail(GetLastError());
                return false;
            }
            done += static_cast<size_t>(moved);
        }
        return true;
    }
    // Keeps the first error only, since later ones are usually consequences of it.
    void fail(DWORD error)
    {
        if (!failed_)
            error_ = error;
        failed_ = true;
    }

    HANDLE file_;
    std::vector<unsigned char> buffer_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
    DWORD error_ = 0;
};

}  // namespace


bool replaceWholeFile(const CString& path, const void* bytes, size_t size)
{
    return replaceWholeFileFrom(path, [bytes, size](ByteStream& stream) {
        const auto* data = static_cast<const unsigned char*>(bytes);
        for (size_t done = 0; done < size;) {
            // A size_t may exceed what one DWORD count can carry, so 2.5 GiB goes out as pieces of
            // 1, 1 and 0.5 GiB. Size 0 skips the loop and leaves an empty file.
            const DWORD piece = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 30));
            if (!stream.write(data + done, piece, nullptr))
                return false;
            done += piece;
        }
        return true;
    });
}

bool replaceWholeFileFrom(const CString& path, const std::function<bool(ByteStream&)>& produce)
{
    const CString temporary = path + u".tmp";
    HANDLE file = openPlatformFile(temporary, PF_CREATE_ALWAYS | PF_WRITE | PF_DENY_WRITE, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogPrintf(u"Cannot create %s (error %u)", temporary.GetString(), static_cast<unsigned>(GetLastError()));
        return false;
    }
    FileAppendStream stream(file);
    const bool produced = produce(stream);
    const bool written = produced && stream.flush();
    // Taken before the close, which may change the last error. If the producer gave up without a
    // failed write, the thread's last error is all there is to report.
    const DWORD writeError = stream.failed() ? stream.error() : GetLastError();
    const bool closed = closePlatformFile(file);
    if (!written || !closed) {
        const DWORD error = written ? GetLastError() : writeError;
        LogPrintf(u"Cannot write %s (error %u)", temporary.GetString(), static_cast<unsigned>(error));
        // Logging and deleting may change the last error, so it is set again afterwards for the
        // caller.
        DeleteFileW(temporary);
        SetLastError(error);
        return false;
    }
    return putWrittenFileInPlace(temporary, path);
}

// Flushes before renaming, so that the new name does not come to stand for content that has not
// reached the storage. The written file must already be closed by its writer; it is used up either
// way, moved on success and deleted on failure.
bool putWrittenFileInPlace(const CString& written, const CString& path)
{
    HANDLE file = openPlatformFile(written, PF_OPEN_EXISTING | PF_WRITE, nullptr, nullptr);
    bool flushed = file != INVALID_HANDLE_VALUE && flushPlatformFile(file);
    DWORD error = GetLastError();
    // A failed close matters only after a good flush; otherwise the earlier error is the one to
    // keep.
    if (file != INVALID_HANDLE_VALUE && !closePlatformFile(file) && flushed) {
        flushed = false;
        error = GetLastError();
    }
    if (flushed && MoveFileExW(written, path, MOVEFILE_REPLACE_EXISTING))
        return true;
    if (flushed)
        error = GetLastError();
    LogPrintf(u"Cannot %s %s (error %u)", flushed ? u"replace" : u"flush", (flushed ? path : written).GetString(),
              static_cast<unsigned>(error));
    DeleteFileW(written);
    SetLastError(error);
    return false;
}

bool flushFileSystemOf(const CString& folder)
{
    // CreateFileW opens a folder only with FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE handle = CreateFileW(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool flushed = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle) == TRUE;
    if (!flushed)
        LogPrintf(u"Cannot flush the files below %s (error %u)", folder.GetString(), static_cast<unsigned>(GetLastError()));
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
    return flushed;
}
