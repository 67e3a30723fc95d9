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
    flags_ = marked ? flags_ | FILE_ENTRY_MARKED : flags_ & ~FILE_ENTRY_MARKED;
}

void FileEntryBase::copyFieldsFrom(const FileEntryBase& other)
{
    name_ = other.name_;
    flags_ = other.flags_;
    lastWriteTime_ = other.lastWriteTime_;
}
