/*
 * Steps through one folder, holding the name and find data of the current entry; the getters only
 * read that copy. next() must have returned true before they mean anything.
 */
#include "source/kx/core/hal/LocalFindEnumerator.h"

LocalFindEnumerator::LocalFindEnumerator(const CString& folder)
    : iterator_(folder, false, DirectoryIterator::RETURN_FILES | DirectoryIterator::RETURN_FOLDERS)
{
}

bool LocalFindEnumerator::next()
{
    name_ = iterator_.next();
    // A name without find data also ends the listing; clearing both fields keeps the getters from
    // reporting the previous entry.
    if (name_.IsEmpty() || !iterator_.getFindData(&entry_)) {
        name_.Empty();
        entry_ = WIN32_FIND_DATAW {};
        return false;
    }
    return true;
}

void LocalFindEnumerator::getName(CString& name)
{
    name = name_;
}

std::uint64_t LocalFindEnumerator::getSize()
{
    return (static_cast<std::uint64_t>(entry_.nFileSizeHigh) << 32) | entry_.nFileSizeLow;
}

bool LocalFindEnumerator::isDirectory()
{
    return (entry_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool LocalFindEnumerator::isLink()
{
    return (entry_.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}
