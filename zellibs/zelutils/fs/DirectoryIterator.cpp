/*
 * Walks a folder tree with a stack of pending folders instead of recursive calls. next() moves the
 * single search inherited from FileFind forward; when that search ends, it pops the next folder
 * and opens it. Sub-folders met on the way are only pushed, so a folder's own entries are finished
 * before its sub-folders are entered.
 */
#include "zellibs/zelutils/fs/DirectoryIterator.h"

#include "zellibs/zelutils/log/Log.h"

DirectoryIterator::DirectoryIterator(const CString& root, bool recursive, unsigned options)
    : recursive_(recursive), options_(options)
{
    if (recursive && (options & RETURN_PARENT))
        DBGCHK("a recursive walk returning \"..\"");
    CString start = root;
    start.Replace(u'/', u'\\');
    pending_.push_back(start);
}

CString DirectoryIterator::next()
{
    for (;;) {
        // openSearch() already loads the first entry, so only a search open from an earlier round
        // is advanced; advancing a fresh one would lose an entry.
        bool haveEntry = isOpen() && advance();
        if (!haveEntry) {
            if (pending_.empty())
                return CString();
            folder_ = pending_.back();
            pending_.pop_back();
            if (!openSearch(folder_ + u"\\*")) {
                // The device answers "not found" for a folder without entries.
                const DWORD error = GetLastError();
                if (error == ERROR_PATH_NOT_FOUND) {
                    LogPrintf(u"Folder %s is not there: nothing listed", folder_.GetString());
                    unreadable_.push_back(folder_);
                } else if (error != ERROR_FILE_NOT_FOUND && error != ERROR_NO_MORE_FILES) {
                    LogPrintf(u"Could not list folder %s (error %u)", folder_.GetString(), error);
                    unreadable_.push_back(folder_);
                }
                continue;
            }
        }
        const CString name = getEntryName(entry());
        if (name == u"." || name.IsEmpty())
            continue;
        const bool parent = name == u"..";
        if (parent && !(options_ & RETURN_PARENT))
            continue;
        // Queued before the option test, so a walk returning only files still descends.
        if (isDirectoryEntry(entry())) {
            // ".." is never walked into, so a recursive walk always ends.
            if (recursive_ && !parent)
                pending_.push_back(folder_ + u"\\" + name);
            if (options_ & RETURN_FOLDERS)
                return name;
            continue;
        }
        if (options_ & RETURN_FILES)
            return name;
    }
}
