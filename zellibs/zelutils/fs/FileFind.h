// A folder search: the open search handle and the entry it stands on.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "platform/os/files/FileApi.h"

bool isDirectoryEntry(const WIN32_FIND_DATAW& entry);
int64_t getEntrySize(const WIN32_FIND_DATAW& entry);
CString getEntryName(const WIN32_FIND_DATAW& entry);

class FileFind {
public:
    FileFind() = default;
    ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    // Copies the current entry while a search is open; false (and a DBGCHK for a null output)
    // otherwise.
    bool getFindData(WIN32_FIND_DATAW* out) const;
    bool isOpen() const { return search_ != INVALID_HANDLE_VALUE; }

protected:
    bool openSearch(const CString& pattern);  // false when nothing matches or the search fails
    bool advance();                           // false at the end; the search is then closed
    void closeSearch();
    const WIN32_FIND_DATAW& entry() const { return entry_; }

private:
    HANDLE search_ = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW entry_ {};
};
