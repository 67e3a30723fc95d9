// Storage side of the FileFunctions unit: tests, folder trees, copies, times, the temporary folder
// and free memory. Every operation goes through the device's file functions, so paths are device
// paths.
#include "zellibs/zelutils/fs/FileFunctions.h"

#include <utility>
#include <vector>

#include "platform/base/FileTime.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/system/SystemApi.h"
#include "zellibs/zelutils/fs/AppFolders.h"
#include "zellibs/zelutils/fs/DirectoryIterator.h"
#include "zellibs/zelutils/fs/PlatformFile.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr DWORD kRetryDelayMs = 10;

bool isFolderAttributes(DWORD attributes)
{
    // INVALID_FILE_ATTRIBUTES has all bits set, so the folder bit alone would make a missing path
    // look like a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD attributesOf(const CString& path)
{
    return GetFileAttributesW(path.GetString());
}

// Names of the entries directly inside a folder, with their attributes.
std::vector<std::pair<CString, DWORD>> listFolder(const CString& folder)
{
    // The list is complete and the search closed before the caller gets it, so callers can delete
    // the entries without disturbing a running search. A folder that cannot be listed gives an
    // empty list.
    std::vector<std::pair<CString, DWORD>> entries;
    DirectoryIterator walk(folder, false, DirectoryIterator::RETURN_FILES | DirectoryIterator::RETURN_FOLDERS);
    WIN32_FIND_DATAW entry {};
    for (CString name = walk.next(); !name.IsEmpty(); name = walk.next()) {
        if (walk.getFindData(&entry))
            entries.emplace_back(name, entry.dwFileAttributes);
    }
    return entries;
}

// A relative path counts from the program's folder.
CString absoluteFromProgramFolder(const CString& path)
{
    // With the program in "\app", "data/a.txt" becomes "\app\data\a.txt". A path that starts with
    // a separator or contains a colon counts as absolute, and an empty one stays empty.
    CString result = toBackslashes(path);
    if (result.IsEmpty() || result[0] == u'\\' || result.Find(u':') >= 0)
        return result;
    return AppFolders::instance().getModuleFolder() + u"\\" + result;
}

// A folder source makes the target folder (an existing one is fine); a file is copied only when
// the target is missing.
bool generalCopy(const CString& source, DWORD sourceAttributes, const CString& target)
{
    if (isFolderAttributes(sourceAttributes)) {
        if (CreateDirectoryW(target.GetString(), nullptr))
            return true;
        // The same error is reported when a file has that name, so the target must also prove to
        // be a folder.
        return GetLastError() == ERROR_ALREADY_EXISTS && directoryExists(target);
    }
    // TRUE makes the call fail when the target already exists.
    return CopyFileW(source.GetString(), target.GetString(), TRUE) != FALSE;
}

// Removes a file left by an earlier attempt (read-only or not); true when none is there.
bool removeLeftover(const CString& path)
{
    return attributesOf(path) == INVALID_FILE_ATTRIBUTES || removeFile(path, true);
}

}  // namespace

bool pathExists(const CString& path)
{
    if (path.IsEmpty())
        return false;
    WIN32_FIND_DATAW entry {};
    HANDLE search = FindFirstFileW(path.GetString(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    return true;
}

bool directoryExists(const CString& path)
{
    return !path.IsEmpty() && isFolderAttributes(attributesOf(path));
}

bool isDirectory(const CString& path)
{
    return !path.IsEmpty() && isFolderAttributes(attributesOf(toBackslashes(path)));
}

bool createDirectories(const CString& path)
{
    if (path.IsEmpty())
        return true;
    const CString folder = toBackslashes(path);
    if (isDirectory(folder))
        return true;
    const int length = folder.GetLength();
    // Creates one level after another, because CreateDirectoryW makes only the last component. For
    // "\a\b", i = 2 gives the prefix "\a" and i = 4, the full length, gives "\a\b".
    for (int i = 1; i <= length; ++i) {
        if (i < length && folder[i] != u'\\')
            continue;
        // A separator just before the cut means a leading, doubled or trailing one, which names no
        // new level.
        if (folder[i - 1] == u'\\')
            continue;
        const CString prefix = folder.Left(i);
        // The result is left unchecked: a prefix may refuse creation or be made by someone else
        // meanwhile, and only the test of the whole path after the loop decides.
        if (!isDirectory(prefix))
            CreateDirectoryW(prefix.GetString(), nullptr);
    }
    if (isDirectory(folder))
        return true;
    LogPrintf(u"Could not create folder %s (error %u)", folder.GetString(), GetLastError());
    return false;
}

bool removeTree(const CString& path, DWORD attributes)
{
    // The attributes come from the caller, so entries found by listFolder() need no second query.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return true;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (DeleteFileW(path.GetString()))
            return true;
        LogPrintf(u"Could not remove %s (error %u)", path.GetString(), GetLastError());
        return false;
    }
    bool removed = true;
    // A link to a folder is removed as an entry of its own: what it points to is not ours to empty.
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        // A failed entry does not stop the others, so as much as possible is removed. The folder
        // itself then fails too, since it is not empty, and is logged as well.
        for (const auto& [name, entryAttributes] : listFolder(path)) {
            if (!removeTree(path + u"\\" + name, entryAttributes))
                removed = false;
        }
    }
    if (!RemoveDirectoryW(path.GetString())) {
        LogPrintf(u"Could not remove folder %s (error %u)", path.GetString(), GetLastError());
        removed = false;
    }
    return removed;
}

bool removePathTree(const CString& path)
{
    if (path.IsEmpty()) {
        DBGCHK("removing the tree of an empty path");
        return false;
    }
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // Only an answer that the path is missing counts as success; after another error, such as
        // denied access, it may still be there.
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    return removeTree(path, attributes);
}

bool removeFolderContents(const CString& path)
{
    if (path.IsEmpty()) {
        DBGCHK("removing the contents of an empty path");
        return false;
    }
    // A path that is missing or names a file also ends here, untouched and with success.
    if (!isFolderAttributes(attributesOf(path)))
        return true;  // nothing to empty
    bool removed = true;
    for (const auto& [name, attributes] : listFolder(path)) {
        if (!removeTree(path + u"\\" + name, attributes))
            removed = false;
    }
    return removed;
}

bool removeFile(const CString& path, bool clearReadOnly)
{
    const DWORD attributes = attributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    if (clearReadOnly && (attributes & FILE_ATTRIBUTE_READONLY)) {
        // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is taken out of the mix and used
        // when nothing else remains. Read-only alone (0x1) leaves 0 and becomes normal; read-only
        // and hidden (0x3) leaves hidden (0x2).
        DWORD cleared = attributes & ~(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_NORMAL);
        SetFileAttributesW(path.GetString(), cleared ? cleared : FILE_ATTRIBUTE_NORMAL);
    }
    return DeleteFileW(path.GetString()) != FALSE;
}

// With overwrite, the copy is made beside the target under a temporary name; only when it is
// complete does the old file step aside and the copy take its name. A failure at any point leaves
// the old target in place.
bool copySingleFile(const CString& source, const CString& target, bool overwrite)
{
    const CString from = absoluteFromProgramFolder(source);
    const CString to = absoluteFromProgramFolder(target);
    const CString parent = getFolderPath(to);
    // A parent that cannot be created is not reported here; the copy below then fails and returns
    // false.
    if (!parent.IsEmpty() && !directoryExists(parent))
        createDirectories(parent);

    const DWORD targetAttributes = attributesOf(to);
    // With no old file to protect, a direct copy is enough. Without overwrite, the last argument
    // makes an existing target fail the call, so the file there is kept.
    if (!overwrite || targetAttributes == INVALID_FILE_ATTRIBUTES) {
        if (!CopyFileW(from.GetString(), to.GetString(), overwrite ? FALSE : TRUE)) {
            LogPrintf(u"Could not copy %s to %s (error %u)", from.GetString(), to.GetString(), GetLastError());
            return false;
        }
        return attributesOf(to) != INVALID_FILE_ATTRIBUTES;
    }
    if (targetAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        LogPrintf(u"Could not copy %s to %s: the target is a folder", from.GetString(), to.GetString());
        return false;
    }

    // Short names beside the target, so that a long target path does not make them too long.
    CString suffix;
    // The thread id keeps threads that copy into the same folder at the same time off each other's
    // files. Thread 0x1a4 gets "~kxnew000001a4.tmp" and "~kxold000001a4.tmp".
    suffix.Format(u"%08x.tmp", GetCurrentThreadId());
    const CString fresh = getFolderPathWithSlash(to) + u"~kxnew" + suffix;
    const CString old = getFolderPathWithSlash(to) + u"~kxold" + suffix;
    // A read-only leftover would make the copy fail, so it is cleared away first. The result is
    // not needed, because the copy reports the trouble itself.
    removeLeftover(fresh);
    if (!CopyFileW(from.GetString(), fresh.GetString(), FALSE)) {
        LogPrintf(u"Could not copy %s to %s (error %u)", from.GetString(), fresh.GetString(), GetLastError());
        removeLeftover(fresh);
        return false;
    }
    // MoveFileW does not replace an existing file, so the name for the old target must be free.
    removeLeftover(old);
    if (!MoveFileW(to.GetString(), old.GetString())) {
        LogPrintf(u"Could not replace %s (error %u)", to.GetString(), GetLastError());
        removeLeftover(fresh);
        return false;
    }
    if (!MoveFileW(fresh.GetString(), to.GetString())) {
        // Logged before the old file is moved back, since that move could change the error code.
        LogPrintf(u"Could not replace %s (error %u)", to.GetString(), GetLastError());
        MoveFileW(old.GetString(), to.GetString());
        removeLeftover(fresh);
        return false;
    }
    // The new file is already in place, so an old one that stays behind is logged but does not
    // fail the copy.
    if (!removeFile(old, true))
        LogPrintf(u"Could not remove the replaced file %s (error %u)", old.GetString(), GetLastError());
    return attributesOf(to) != INVALID_FILE_ATTRIBUTES;
}

bool copyFileIfMissing(const CString& source, const CString& target, bool overwrite)
{
    // An existing target counts as success here, while copySingleFile() without overwrite would
    // report it as a failure. The path is resolved as copySingleFile() does it, so both look at
    // the same file.
    if (overwrite || attributesOf(absoluteFromProgramFolder(target)) == INVALID_FILE_ATTRIBUTES)
        return copySingleFile(source, target, overwrite);
    return true;
}

bool copyFileOrFolder(const CString& source, const CString& target, int mode, bool clearAttributes)
{
    const DWORD sourceAttributes = attributesOf(source);
    bool copied;
    // The last error still stems from the attribute query here, so the log below names the reason
    // the source was not found.
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES)
        copied = false;
    else if (mode == 1 && !(sourceAttributes & FILE_ATTRIBUTE_DIRECTORY))
        copied = CopyFileW(source.GetString(), target.GetString(), FALSE) != FALSE;
    else
        copied = generalCopy(source, sourceAttributes, target);
    if (!copied) {
        LogPrintf(u"Could not copy %s to %s (error %u)", source.GetString(), target.GetString(), GetLastError());
        DBGCHK("copy failed");
        return false;
    }
    // CopyFileW carries the source's attributes over. Clearing them keeps a read-only source from
    // producing a target that a later copy cannot overwrite.
    if (clearAttributes)
        SetFileAttributesW(target.GetString(), FILE_ATTRIBUTE_NORMAL);
    return true;
}

bool copyTree(const CString& source, const CString& target, bool recursive, bool clearAttributes)
{
    const DWORD sourceAttributes = attributesOf(source);
    if (sourceAttributes == INVALID_FILE_ATTRIBUTES)
        return false;
    // Only a missing target is created here, parents first. For a folder source this makes just
    // the empty folder, and the walk below fills it.
    if (attributesOf(target) == INVALID_FILE_ATTRIBUTES) {
        const CString parent = getFolderPath(toBackslashes(target));
        if (!parent.IsEmpty())
            createDirectories(parent);
        if (!generalCopy(source, sourceAttributes, target)) {
            LogPrintf(u"Could not copy %s to %s (error %u)", source.GetString(), target.GetString(), GetLastError());
            return false;
        }
    }
    // A file source is finished at this point: it was copied if the target was missing, and an
    // existing target stays as it is.
    if (!(sourceAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;

    // The walk reports its folders with "\" separators, so the root needs the same spelling for
    // the prefix cut and the comparison with unreadable folders below.
    const CString root = toBackslashes(source);
    std::vector<std::pair<CString, CString>> retry;
    // A recursive walk returns a folder before anything inside it, so the target folder exists by
    // the time its files are copied. A flat walk leaves folders out, or empty ones would appear in
    // the target.
    DirectoryIterator walk(root, recursive,
                           recursive ? DirectoryIterator::RETURN_FILES | DirectoryIterator::RETURN_FOLDERS
                                     : DirectoryIterator::RETURN_FILES);
    for (CString name = walk.next(); !name.IsEmpty(); name = walk.next()) {
        // For root "\src", folder "\src\sub" and name "a.txt", the relative part is "\sub\a.txt",
        // and target "\dst" gives "\dst\sub\a.txt".
        const CString relative = walk.currentFolder().Mid(root.GetLength()) + u"\\" + name;
        const CString from = walk.currentFolder() + u"\\" + name;
        const CString to = target + relative;
        // Failures are collected in walk order, so the second pass also makes a folder before the
        // files that go into it.
        if (!copyFileOrFolder(from, to, 1, clearAttributes))
            retry.emplace_back(from, to);
    }
    // A folder that cannot be listed leaves the copy incomplete; the root failing means the walk
    // never started.
    bool copied = true;
    for (const CString& folder : walk.unreadableFolders()) {
        LogPrintf(u"Could not read folder %s to copy it", folder.GetString());
        if (folder == root) {
            DBGCHK("copy walk cannot start");
            return false;
        }
        copied = false;
    }
    // Unreadable folders are not tried again; they keep the result false even when each retry
    // succeeds.
    if (retry.empty())
        return copied;
    Sleep(kRetryDelayMs);
    bool failedAgain = false;
    for (const auto& [from, to] : retry) {
        if (copyFileOrFolder(from, to, 1, clearAttributes))
            continue;
        if (!failedAgain)
            DBGCHK("copy failed again");
        failedAgain = true;
    }
    return copied && !failedAgain;
}

bool readFileTimes(const CString& path, int64_t* creation, int64_t* lastAccess, int64_t* lastWrite)
{
    HANDLE file = openPlatformFile(path, PF_OPEN_EXISTING | PF_READ, nullptr, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    FILETIME times[3] = {};
    const bool read = GetFileTime(file, &times[0], &times[1], &times[2]) != FALSE;
    closePlatformFile(file);
    // The outputs are written only after a successful read, so on failure the caller's values stay
    // unchanged.
    if (!read)
        return false;
    int64_t* outputs[3] = {creation, lastAccess, lastWrite};
    for (int i = 0; i < 3; ++i) {
        if (!outputs[i])
            continue;
        // The remainder below a second is dropped: at 10,000,000 units a second, 12,345,678,901
        // becomes 12,340,000,000.
        const auto value = static_cast<int64_t>(platform::fileTimeValue(times[i]));
        *outputs[i] = value - value % platform::kFileTimeUnitsPerSecond;
    }
    return true;
}

CString getTempFolder()
{
    WCHAR buffer[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
    // For a buffer that is too small the call returns the size it needs, so a larger value means
    // the buffer holds no usable path.
    if (length == 0 || length > MAX_PATH)
        return CString();
    CString folder(buffer, static_cast<int>(length));
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\')
        folder = folder.Left(folder.GetLength() - 1);
    return folder;
}

DWORD getFreeMemory()
{
    MEMORYSTATUS status {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwAvailPhys;
}

bool checkFreeMemory(DWORD needed)
{
    // The figure is a snapshot and reserves nothing, so an allocation after a true answer can
    // still fail.
    const DWORD free = getFreeMemory();
    if (free >= needed)
        return true;
    LogPrintfA("free mem: %u, needed: %u", free, needed);
    return false;
}
