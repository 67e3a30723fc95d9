// Walks the entries of a folder, optionally into every sub-folder, returning names in the order
// the device lists them.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "zellibs/zelutils/fs/FileFind.h"

class DirectoryIterator : public FileFind {
public:
    enum Option : unsigned {
        RETURN_FILES = 0x1,
        RETURN_FOLDERS = 0x2,
        RETURN_PARENT = 0x4,  // also return ".." where the device lists it
    };

    DirectoryIterator(const CString& root, bool recursive, unsigned options);

    // Name (without folder) of the next entry to return; empty when the walk is over.
    CString next();
    // Folder of the entry next() returned last, with "\" separators.
    const CString& currentFolder() const { return folder_; }
    // Folders of the walk whose entries could not be listed, in the order they were tried; the
    // root comes first when the walk could not start at all. An empty folder is not one of them.
    const std::vector<CString>& unreadableFolders() const { return unreadable_; }

private:
    bool recursive_;
    unsigned options_;
    CString folder_;
    std::vector<CString> pending_;  // folders still to visit; the last pushed is visited first
    std::vector<CString> unreadable_;
};
