// Reading, writing, seeking, sizes, flushing and times of open file handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/DiskQuota.h"
#include "platform/os/internal/FileInfo.h"
#include "platform/os/internal/FileObject.h"
#include "platform/os/internal/PosixError.h"
#include "platform/os/system/SystemApi.h"

using platform::FileObject;

namespace {

// The file object of a handle that can carry data; folder handles give ERROR_ACCESS_DENIED.
std::shared_ptr<FileObject> dataFile(HANDLE handle)
{
    // A null result passes straight through. The callers return their failure value without
    // setting an error of their own, so the folder case has to set one here.
    std::shared_ptr<FileObject> file = platform::lookupHandle<FileObject>(handle);
    if (file && file->isDirectory()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// Moves the position of a file; false with the error set.
bool seek(FileObject& file, LONGLONG distance, DWORD method, LONGLONG& position)
{
    // The target is computed here instead of by lseek, so that overflow and a negative result get
    // their own errors while the position has not moved yet.
    LONGLONG base = 0;
    if (method == FILE_CURRENT) {
        base = ::lseek(file.fd(), 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st { };
        base = ::fstat(file.fd(), &st) == 0 ? st.st_size : -1;
    } else if (method != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    // A base is negative only when lseek or fstat failed, so errno still belongs to that call.
    if (base < 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_INVALID_HANDLE));
        return false;
    }
    LONGLONG target = 0;
    if (__builtin_add_overflow(base, distance, &target)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (::lseek(file.fd(), target, SEEK_SET) < 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_INVALID_PARAMETER));
        return false;
    }
    position = target;
    // Only a handle that writes can leave a hole; readers cost no look at the size.
    if (!file.canWrite())
        return true;
    struct stat st { };
    // From the end, the sign of the distance already tells whether the target lies beyond it.
    // Otherwise the size is compared: in a 100-byte file a target of 150 sets the mark, while 100
    // clears it. Target 0 can never lie beyond the end and skips the fstat.
    if (method == FILE_END)
        file.noteSeekBeyondEnd(distance > 0);
    else
        file.noteSeekBeyondEnd(target > 0 && ::fstat(file.fd(), &st) == 0 && target > st.st_size);
    return true;
}

}  // namespace

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped)
{
    // Cleared before any check, so that every early failure reports zero bytes.
    if (bytesRead)
        *bytesRead = 0;
    std::shared_ptr<FileObject> file = dataFile(handle);
    if (!file)
        return FALSE;
    // A null buffer is accepted only for a request of zero bytes, which then succeeds without
    // touching the descriptor.
    if (overlapped || (!buffer && bytesToRead)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->canRead()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    DWORD done = 0;
    // One read may give less than asked, so the loop goes on until the request is filled or the
    // file ends. Asking 100 bytes of a 60-byte file reads 60, then 0, and returns TRUE with a
    // count of 60.
    while (done < bytesToRead) {
        const ssize_t n = ::read(file->fd(), static_cast<char*>(buffer) + done, bytesToRead - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes read before the error have already moved the position, so they are reported
            // even though the call fails.
            if (bytesRead)
                *bytesRead = done;
            SetLastError(platform::errorFromErrno(errno, ERROR_READ_FAULT));
            return FALSE;
        }
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
    }
    if (bytesRead)
        *bytesRead = done;
    return TRUE;
}

namespace {

bool hostHasRoom(int fd, ULONGLONG growth)
{
    struct statvfs st { };
    // If the free space cannot be determined, the write is let through. Otherwise the blocks open
    // to unprivileged users count, in units of f_frsize: 10 blocks of 4096 bytes admit a growth of
    // up to 40960.
    return ::fstatvfs(fd, &st) != 0 || growth <= static_cast<ULONGLONG>(st.f_bavail) * st.f_frsize;
}

// What a write adds to the file's size must fit in the free space of the device's folder: the
// profile's where it names the folder, else the host's when the write begins beyond the end (the
// device fills the hole, where the host would leave it sparse; a write at the end meets the
// host's full disk by itself). Without free-space keys only a write after a seek beyond the end
// looks at the file.
bool reserveWriteGrowth(FileObject& file, DWORD bytesToWrite)
{
    const bool quotas = platform::diskSpaceKeysDefined();
    struct stat st { };
    // When the status cannot be read, the write goes ahead and reports its own error.
    if (bytesToWrite == 0 || (!quotas && !file.seekedBeyondEnd()) || ::fstat(file.fd(), &st) != 0)
        return true;
    const int flags = ::fcntl(file.fd(), F_GETFL);
    // With O_APPEND the kernel writes at the end wherever the position stands, so growth is
    // counted from the size.
    const off_t position = flags >= 0 && (flags & O_APPEND) != 0 ? st.st_size : ::lseek(file.fd(), 0, SEEK_CUR);
    if (position < 0)
        return true;
    // The growth includes the hole. With size 100, position 150 and 10 bytes to write, the end is
    // 160 and the growth 60. At position 40, 60 bytes end at 100 and add nothing.
    const ULONGLONG end = static_cast<ULONGLONG>(position) + bytesToWrite;
    const auto size = static_cast<ULONGLONG>(st.st_size);
    if (end <= size)
        return true;
    bool covered = false;
    if (quotas && !platform::reserveDiskSpace(file.hostPath(), end - size, &covered))
        return false;
    if (!covered && static_cast<ULONGLONG>(position) > size && !hostHasRoom(file.fd(), end - size))
        return false;
    // The coming write closes the hole, so later writes need no check for it. A refusal returns
    // before this and leaves the mark set, so a retry is checked again.
    file.noteSeekBeyondEnd(false);
    return true;
}

}  // namespace

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten, LPOVERLAPPED overlapped)
{
    if (bytesWritten)
        *bytesWritten = 0;
    std::shared_ptr<FileObject> file = dataFile(handle);
    if (!file)
        return FALSE;
    if (overlapped || (!buffer && bytesToWrite)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!file->canWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Space is checked for the whole request before the first byte goes out, so a refusal here
    // leaves the file's content untouched.
    if (!reserveWriteGrowth(*file, bytesToWrite)) {
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    file->noteWrite(buffer, bytesToWrite);
    DWORD done = 0;
    // A write may take only part of the data; the next round continues at the first byte not yet
    // taken.
    while (done < bytesToWrite) {
        const ssize_t n = ::write(file->fd(), static_cast<const char*>(buffer) + done, bytesToWrite - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (bytesWritten)
                *bytesWritten = done;
            SetLastError(platform::errorFromErrno(errno, ERROR_WRITE_FAULT));
            return FALSE;
        }
        done += static_cast<DWORD>(n);
    }
    if (bytesWritten)
        *bytesWritten = done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod)
{
    std::shared_ptr<FileObject> file = dataFile(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    LONGLONG offset = distance;
    // The low half is made unsigned first, or its sign bits would overwrite the high word. High 0
    // with low 0x80000000 gives 2147483648; high -1 with low 0xFFFFFFF6 gives -10. Without a high
    // word the distance is simply sign-extended.
    if (distanceHigh)
        offset = static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                       static_cast<DWORD>(distance));
    // Without a high word the caller can only see 32 bits: a position beyond them is refused
    // before the file moves.
    if (!distanceHigh) {
        // Used only for the range check. A failed query or an unknown method leaves at most 0
        // here, which no 32-bit distance can lift past the limit, so seek() gets to report the
        // actual error.
        LONGLONG current = 0;
        if (moveMethod == FILE_BEGIN) {
            current = 0;
        } else if (moveMethod == FILE_CURRENT) {
            current = ::lseek(file->fd(), 0, SEEK_CUR);
        } else if (moveMethod == FILE_END) {
            struct stat st { };
            current = ::fstat(file->fd(), &st) == 0 ? st.st_size : 0;
        }
        // From 4294967290 a distance of 10 would reach 4294967300, above the limit of 4294967295.
        // Negative sums pass on to seek(), which has its own error for them.
        if (current + offset > static_cast<LONGLONG>(std::numeric_limits<DWORD>::max())) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_SET_FILE_POINTER;
        }
    }
    LONGLONG position = 0;
    if (!seek(*file, offset, moveMethod, position))
        return INVALID_SET_FILE_POINTER;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<ULONGLONG>(position) >> 32);
    // Position 0xFFFFFFFF returns the same value as INVALID_SET_FILE_POINTER; the cleared error is
    // what tells the caller it succeeded.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(position & 0xFFFFFFFF);
}

BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD moveMethod)
{
    std::shared_ptr<FileObject> file = dataFile(handle);
    if (!file)
        return FALSE;
    LONGLONG position = 0;
    // The full 64-bit position can be returned, so the 32-bit limit of SetFilePointer does not
    // apply.
    if (!seek(*file, distance.QuadPart, moveMethod, position))
        return FALSE;
    if (newPosition)
        newPosition->QuadPart = position;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle)
{
    std::shared_ptr<FileObject> file = dataFile(handle);
    if (!file)
        return FALSE;
    if (!file->canWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const off_t position = ::lseek(file->fd(), 0, SEEK_CUR);
    // The file is cut or extended with zeros to the current position, which itself stays put. A
    // failed lseek must stop before ftruncate, and either failure leaves its errno for the error
    // below.
    if (position < 0 || ::ftruncate(file->fd(), position) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileSize(HANDLE handle, LPDWORD sizeHigh)
{
    std::shared_ptr<FileObject> file = dataFile(handle);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st { };
    if (::fstat(file->fd(), &st) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_INVALID_HANDLE));
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<ULONGLONG>(st.st_size);
    // A size of 5368709120 splits into high 1 and low 1073741824.
    if (sizeHigh)
        *sizeHigh = static_cast<DWORD>(size >> 32);
    // A low half of 0xFFFFFFFF looks like INVALID_FILE_SIZE, so callers need the cleared error to
    // tell them apart.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size & 0xFFFFFFFF);
}

BOOL FlushFileBuffers(HANDLE handle)
{
    // Looked up directly, not through dataFile(), because folder handles are valid here.
    std::shared_ptr<FileObject> file = platform::lookupHandle<FileObject>(handle);
    if (!file)
        return FALSE;
    // A folder's handle stands for the volume's: everything written to its file system goes to disk.
    if ((file->isDirectory() ? ::syncfs(file->fd()) : ::fsync(file->fd())) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_WRITE_FAULT));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE handle, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    std::shared_ptr<FileObject> file = platform::lookupHandle<FileObject>(handle);
    if (!file)
        return FALSE;
    platform::FileInfo info;
    // All three times come from this one query, and nothing is stored for the caller if it fails.
    if (!platform::queryFileInfo(file->fd(), file->hostPath(), info))
        return FALSE;
    if (creation)
        *creation = platform::makeFileTime(info.creationTime);
    if (lastAccess)
        *lastAccess = platform::makeFileTime(info.lastAccessTime);
    if (lastWrite)
        *lastWrite = platform::makeFileTime(info.lastWriteTime);
    return TRUE;
}

BOOL SetFileTime(HANDLE handle, const FILETIME*, const FILETIME* lastAccess, const FILETIME* lastWrite)
{
    std::shared_ptr<FileObject> file = platform::lookupHandle<FileObject>(handle);
    if (!file)
        return FALSE;
    if (!file->canWriteAttributes()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // A null time or the value 0 leaves that time as it is.
    const auto toTimespec = [](const FILETIME* time) {
        struct timespec ts { };
        if (!time || platform::fileTimeValue(*time) == 0) {
            // UTIME_OMIT makes futimens skip this entry and ignore its seconds.
            ts.tv_nsec = UTIME_OMIT;
            return ts;
        }
        const LONGLONG ns = platform::unixNanosecondsFromFileTime(platform::fileTimeValue(*time));
        ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
        ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
        // Division truncates toward zero, so times before 1970 can leave a negative remainder,
        // which futimens rejects. For -1 ns, seconds 0 and nanoseconds -1 become -1 and 999999999.
        if (ts.tv_nsec < 0) {
            ts.tv_nsec += 1000000000L;
            ts.tv_sec -= 1;
        }
        return ts;
    };
    // futimens expects the access time first and the modification time second; it has no place for
    // a creation time.
    const struct timespec times[2] = {toTimespec(lastAccess), toTimespec(lastWrite)};
    if (::futimens(file->fd(), times) != 0) {
        SetLastError(platform::errorFromErrno(errno, ERROR_ACCESS_DENIED));
        return FALSE;
    }
    return TRUE;
}
