/*
 * Supplies what a file answers to child operations (lookups and changes throw, the count is 0) and
 * helpers shared with folders.
 */
#include "source/kx/core/model/content/FileEntryBase.h"

#include <exception>

FileEntryBase::~FileEntryBase() = default;

int FileEntryBase::findChild(const CString&) const
{
    throw std::exception();
}

void FileEntryBase::addChild(const std::shared_ptr<FileEntryBase>&)
{
    throw std::exception();
}

void FileEntryBase::removeChild(const std::shared_ptr<FileEntryBase>&)
{
    throw std::exception();
}

void FileEntryBase::clear()
{
    throw std::exception();
}

int FileEntryBase::getChildCount() const
{
    return 0;
}

std::shared_ptr<FileEntryBase> FileEntryBase::getChild(int) const
{
    throw std::exception();
}

void FileEntryBase::sort() { }

void FileEntryBase::setMarked(bool marked)
{
    // Goes through the virtual accessors, so a stored file's bit changes in its store; flags 0x8
    // become 0x9 when marked.
    const std::uint32_t flags = getFlags();
    setFlags(marked ? flags | FILE_ENTRY_MARKED : flags & ~FILE_ENTRY_MARKED);
}

void FileEntryBase::copyFieldsFrom(const FileEntryBase& other)
{
    // Reads through the getters but writes the members directly, so the receiver must not yet be
    // bound to a store.
    name_ = other.getName();
    flags_ = other.getFlags();
    lastWriteTime_ = other.getLastWriteTime();
}
