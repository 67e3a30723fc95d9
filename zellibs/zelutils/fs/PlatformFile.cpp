// File access from one flag word over the device's CreateFileW family.
#include "zellibs/zelutils/fs/PlatformFile.h"

#include <climits>
#include <mutex>
#include <set>

#include "platform/base/FileTime.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "zellibs/zelutils/fs/FileFind.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

// Handles opened on folders, so that getFileStatus can say "folder" for them.
std::mutex g_folderHandlesLock;
// Shared by all threads and guarded by the lock above. openPlatformFile adds entries and
// closePlatformFile removes them, so a folder handle closed in another way would leave its value
// here, and a later file given the same value would pass for a folder.
std::set<HANDLE> g_folderHandles;

// Goes through the table in order and lets the last match win: PF_OPEN_EXISTING with
// PF_CREATE_ALWAYS gives CREATE_ALWAYS. The result 0 means that no disposition bit was set, which
// openPlatformFile rejects.
DWORD dispositionOf(unsigned flags)
{
    static const struct {
        unsigned bit;
        DWORD disposition;
    } kDispositions[] = {
            {PF_OPEN_EXISTING, OPEN_EXISTING},
            {PF_CREATE_NEW, CREATE_NEW},
            {PF_OPEN_ALWAYS, OPEN_ALWAYS},
            {PF_CREATE_ALWAYS, CREATE_ALWAYS},
            {PF_TRUNCATE_EXISTING, TRUNCATE_EXISTING},
    };
    DWORD disposition = 0;
    for (const auto& entry : kDispositions) {
        if ((flags & entry.bit) == 0)
            continue;
        if (disposition != 0)
            DBGCHK("open flags name more than one disposition; the later one is used");
        disposition = entry.disposition;
    }
    if ((flags & PF_TRUNCATE_EXISTING) && !(flags & PF_WRITE))
        DBGCHK("truncating a file needs write access");
    return disposition;
}

int errorClassOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
        return PF_ERROR_NOT_FOUND;
    case ERROR_ACCESS_DENIED:
        return PF_ERROR_ACCESS_DENIED;
    case ERROR_SHARING_VIOLATION:
        return PF_ERROR_SHARING;
    case ERROR_FILE_EXISTS:
        return PF_ERROR_EXISTS;
    default:
        return PF_ERROR_OTHER;
    }
}

}  // namespace

HANDLE openPlatformFile(const CString& path, unsigned flags, bool* created, int* errorClass)
{
    // Both outputs get a value before the first return, so callers can read them after a failure
    // too.
    if (created)
        *created = false;
    if (errorClass)
        *errorClass = PF_ERROR_NONE;
    const DWORD disposition = dispositionOf(flags);
    if (disposition == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        if (errorClass)
            *errorClass = PF_ERROR_OTHER;
        return INVALID_HANDLE_VALUE;
    }
    DWORD access = 0;
    if (flags & PF_READ)
        access |= GENERIC_READ;
    if (flags & PF_WRITE)
        access |= GENERIC_WRITE;
    if (flags & PF_WRITE_ATTRIBUTES)
        access |= FILE_WRITE_ATTRIBUTES;
    // Reading and writing by others are shared unless denied, while deleting is shared only on
    // request. The flags PF_CREATE_ALWAYS, PF_WRITE and PF_DENY_WRITE, as replaceWholeFileFrom
    // passes them, leave just FILE_SHARE_READ.
    DWORD share = 0;
    if (!(flags & PF_DENY_READ))
        share |= FILE_SHARE_READ;
    if (!(flags & PF_DENY_WRITE))
        share |= FILE_SHARE_WRITE;
    if (flags & PF_SHARE_DELETE)
        share |= FILE_SHARE_DELETE;
    DWORD attributes = 0;
    if (flags & PF_OVERLAPPED)
        attributes |= FILE_FLAG_OVERLAPPED;
    if (flags & PF_TEMPORARY)
        attributes |= FILE_ATTRIBUTE_TEMPORARY;
    if (flags & PF_HIDDEN)
        attributes |= FILE_ATTRIBUTE_HIDDEN;
    if (flags & PF_DELETE_ON_CLOSE)
        attributes |= FILE_FLAG_DELETE_ON_CLOSE;
    if (flags & PF_FOLDER)
        attributes |= FILE_FLAG_BACKUP_SEMANTICS;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, hence it is used only when nothing else was
    // chosen.
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;

    HANDLE file = CreateFileW(path.GetString(), access, share, nullptr, disposition, attributes, nullptr);
    // Read at once and on success too, because with OPEN_ALWAYS the value ERROR_ALREADY_EXISTS is
    // the only sign that the file was there before.
    const DWORD error = GetLastError();
    if (file == INVALID_HANDLE_VALUE) {
        if (errorClass)
            *errorClass = errorClassOf(error);
        // A missing file or folder is an answer callers ask for; anything else is worth a line.
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            LogPrintf(u"Could not open %s (flags 0x%x, error %u)", path.GetString(), flags, error);
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_ALWAYS reports true even when it emptied an existing file.
    if (created) {
        *created = disposition == CREATE_NEW || disposition == CREATE_ALWAYS ||
                   (disposition == OPEN_ALWAYS && error != ERROR_ALREADY_EXISTS);
    }
    // PF_FOLDER permits opening a folder but does not prove that the path is one, so the
    // attributes decide whether the handle is recorded.
    if (flags & PF_FOLDER) {
        DWORD found = GetFileAttributesW(path.GetString());
        if (found != INVALID_FILE_ATTRIBUTES && (found & FILE_ATTRIBUTE_DIRECTORY)) {
            std::lock_guard<std::mutex> guard(g_folderHandlesLock);
            g_folderHandles.insert(file);
        }
    }
    // The attribute query may have changed the last error; callers get the one CreateFileW left.
    SetLastError(error);
    return file;
}

int readFile(HANDLE file, void* buffer, unsigned size)
{
    if (file == INVALID_HANDLE_VALUE || (!buffer && size > 0))
        return -1;
    DWORD got = 0;
    // The count is returned as an int, so a request for 3,000,000,000 bytes is cut to
    // 2,147,483,647. Callers that need more must loop.
    const DWORD wanted = size > INT_MAX ? DWORD(INT_MAX) : DWORD(size);
    // The end of the file can show up as success with no bytes or as ERROR_HANDLE_EOF; both become
    // 0.
    if (!ReadFile(file, buffer, wanted, &got, nullptr))
        return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    return static_cast<int>(got);
}

int writeFile(HANDLE file, const void* bytes, unsigned size)
{
    if (file == INVALID_HANDLE_VALUE || (!bytes && size > 0))
        return -1;
    DWORD done = 0;
    // Limited as in readFile, so the result may be less than asked; FileAppendStream::writeOut
    // loops for that reason.
    const DWORD wanted = size > INT_MAX ? DWORD(INT_MAX) : DWORD(size);
    if (!WriteFile(file, bytes, wanted, &done, nullptr))
        return -1;
    return static_cast<int>(done);
}

int64_t seekFile(HANDLE file, int origin, int64_t offset)
{
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    DWORD method;
    switch (origin) {
    case PF_SEEK_SET:
        method = FILE_BEGIN;
        break;
    case PF_SEEK_CUR:
        method = FILE_CURRENT;
        break;
    case PF_SEEK_END:
        method = FILE_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    LARGE_INTEGER distance;
    // The distance is signed: a negative offset moves back from the current position or the end.
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(file, distance, &position, method))
        return -1;
    return position.QuadPart;
}

bool flushPlatformFile(HANDLE file)
{
    return file != INVALID_HANDLE_VALUE && FlushFileBuffers(file) != FALSE;
}

bool closePlatformFile(HANDLE file)
{
    if (file == INVALID_HANDLE_VALUE)
        return false;
    {
        // The entry goes before the handle is closed. Once closed, its value may be given to a
        // folder that another thread opens, and erasing afterwards would remove that new entry.
        std::lock_guard<std::mutex> guard(g_folderHandlesLock);
        g_folderHandles.erase(file);
    }
    return CloseHandle(file) != FALSE;
}

bool getFileStatus(HANDLE file, FileStatus* status)
{
    if (file == INVALID_HANDLE_VALUE || !status)
        return false;
    bool folder;
    {
        std::lock_guard<std::mutex> guard(g_folderHandlesLock);
        folder = g_folderHandles.count(file) != 0;
    }
    FILETIME creation {}, access {}, write {};
    if (!GetFileTime(file, &creation, &access, &write))
        return false;
    int64_t size = 0;
    if (!folder) {
        // INVALID_FILE_SIZE is also a possible low half: a file of 0x1FFFFFFFF bytes has high 1
        // and low 0xFFFFFFFF. Only the last error tells the two apart, so an old one must be
        // cleared first.
        SetLastError(ERROR_SUCCESS);
        DWORD high = 0;
        DWORD low = GetFileSize(file, &high);
        if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS)
            return false;
        size = static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low);
    }
    // The record is touched only after every query has succeeded, so a failure leaves the caller's
    // old values in place.
    status->clear();
    status->size = size;
    status->isFolder = folder ? 1 : 0;
    status->lastWriteTime = fileTimeToUnixTime(static_cast<int64_t>(platform::fileTimeValue(write)));
    status->lastAccessTime = fileTimeToUnixTime(static_cast<int64_t>(platform::fileTimeValue(access)));
    status->creationTime = fileTimeToUnixTime(static_cast<int64_t>(platform::fileTimeValue(creation)));
    return true;
}

bool writeFileTimes(HANDLE file, int64_t lastAccess, int64_t lastWrite)
{
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const FILETIME access = platform::makeFileTime(static_cast<uint64_t>(unixTimeToFileTime(lastAccess)));
    const FILETIME write = platform::makeFileTime(static_cast<uint64_t>(unixTimeToFileTime(lastWrite)));
    // The null creation time tells the device to leave that one unchanged.
    return SetFileTime(file, nullptr, &access, &write) != FALSE;
}

int64_t fileTimeToUnixTime(int64_t fileTime)
{
    // Whole seconds only: 15,000,000 units after the epoch give 1, and converting back yields
    // 10,000,000 units, not the original time.
    return (fileTime - platform::kUnixEpochAsFileTime) / platform::kFileTimeUnitsPerSecond;
}

int64_t unixTimeToFileTime(int64_t seconds)
{
    return seconds * platform::kFileTimeUnitsPerSecond + platform::kUnixEpochAsFileTime;
}

int64_t fileSizeByPath(const CString& path)
{
    if (path.IsEmpty())
        return -1;
    WIN32_FIND_DATAW entry {};
    // The size comes from the directory entry, without opening the file itself. A path with
    // wildcards gives the first match.
    HANDLE search = FindFirstFileW(path.GetString(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return -1;
    FindClose(search);
    return getEntrySize(entry);
}

// Works on a copy and fills the outputs last, so an output may be the path itself.
// "C:\data\map.tjf.zip" gives "C:", "/data/", "map.tjf" and ".zip"; unlike getExtension, only the
// last dot counts here.
void splitPath(const CString& path, CString* drive, CString* folder, CString* name, CString* extension)
{
    CString rest = path;
    rest.Replace(u'\\', u'/');
    CString driveText;
    if (int colon = rest.Find(u':'); colon >= 0) {
        driveText = rest.Left(colon + 1);
        rest = rest.Mid(colon + 1);
    }
    const int lastSlash = rest.ReverseFind(u'/');
    const int lastDot = rest.ReverseFind(u'.');
    CString extensionText;
    // A dot inside a folder name starts no extension: in "/a.b/c" the dot at 2 lies before the
    // slash at 4. Cutting at the dot leaves lastSlash valid, as it lies further left.
    if (lastDot >= 0 && lastDot > lastSlash) {
        extensionText = rest.Mid(lastDot);
        rest = rest.Left(lastDot);
    }
    if (drive)
        *drive = driveText;
    if (extension)
        *extension = extensionText;
    if (name)
        *name = lastSlash >= 0 ? rest.Mid(lastSlash + 1) : rest;
    if (folder)
        *folder = lastSlash >= 0 ? rest.Left(lastSlash + 1) : CString();
}

void makePath(CString& out, const WCHAR* drive, const WCHAR* folder, const WCHAR* name, const WCHAR* extension)
{
    CString result;
    if (drive)
        result += drive;
    for (const WCHAR* piece : {folder, name}) {
        if (!piece)
            continue;
        // Added without checking for a separator already there; the clean-up below removes
        // doubles. "C:", "/data/" and "map" first become "C:\/data/\map" and end as "C:\data\map".
        if (!result.IsEmpty())
            result += u'\\';
        result += piece;
    }
    if (extension && *extension) {
        // The extension may come with or without its dot; an empty one adds nothing.
        if (*extension != u'.')
            result += u'.';
        result += extension;
    }
    result.Replace(u'/', u'\\');
    // One pass only halves a run of backslashes, so three become two and then one; the loop ends
    // when nothing is left to replace.
    while (result.Replace(u"\\\\", u"\\") > 0) { }
    // Assigned last, so the input pointers may point into the text of out.
    out = result;
}

void replaceFileName(const CString& path, const CString& newName, CString& out)
{
    if (path.IsEmpty()) {
        out = newName;
        return;
    }
    CString drive, folder;
    splitPath(path, &drive, &folder, nullptr, nullptr);
    // The new name brings its own extension, so none is passed: "C:/a/b.txt" with "c.log" gives
    // "C:\a\c.log".
    makePath(out, drive.GetString(), folder.GetString(), newName.GetString(), nullptr);
}
