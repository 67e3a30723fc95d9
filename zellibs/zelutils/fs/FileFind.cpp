/*
 * Wraps one device search, whose handle and current entry stay together in the object.
 * openSearch() loads the first match, advance() overwrites it with the next, and the handle is
 * closed at the end of the list, before a new search or on destruction.
 */
#include "zellibs/zelutils/fs/FileFind.h"

#include "zellibs/zelutils/log/Log.h"

bool isDirectoryEntry(const WIN32_FIND_DATAW& entry)
{
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

int64_t getEntrySize(const WIN32_FIND_DATAW& entry)
{
    // Widened before the shift, which would otherwise overflow 32 bits: high 1 and low 5 give
    // 4294967301.
    return static_cast<int64_t>((static_cast<uint64_t>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
}

CString getEntryName(const WIN32_FIND_DATAW& entry)
{
    int length = 0;
    while (length < static_cast<int>(MAX_PATH) && entry.cFileName[length] != u'\0')
        ++length;
    return CString(entry.cFileName, length);
}

FileFind::~FileFind()
{
    closeSearch();
}

bool FileFind::getFindData(WIN32_FIND_DATAW* out) const
{
    if (!out) {
        DBGCHK("no record for the search entry");
        return false;
    }
    if (!isOpen())
        return false;
    *out = entry_;
    return true;
}

bool FileFind::openSearch(const CString& pattern)
{
    closeSearch();
    search_ = FindFirstFileW(pattern.GetString(), &entry_);
    return isOpen();
}

bool FileFind::advance()
{
    if (!isOpen())
        return false;
    if (FindNextFileW(search_, &entry_))
        return true;
    closeSearch();
    return false;
}

void FileFind::closeSearch()
{
    if (isOpen()) {
        FindClose(search_);
        search_ = INVALID_HANDLE_VALUE;
    }
}
