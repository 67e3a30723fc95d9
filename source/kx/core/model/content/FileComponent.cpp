/*
 * Gives a file entry two homes for its fields: its own members while store_ is null, and place
 * index_ of a folder's store afterwards. The accessors pick the home by testing store_.
 * FileList::addChild first copies the fields into its store and then calls bindTo, while `of`
 * makes a fresh entry for a file already stored. The name is the exception: it stays in the entry
 * as well.
 */
#include "source/kx/core/model/content/FileComponent.h"

#include <algorithm>
#include <string_view>

#include "source/kx/core/model/content/FileStore.h"
#include "source/kx/core/model/content/FolderVisitor.h"

class FileComponent::Plain final : public FileComponent {
public:
    explicit Plain(const CString& name) : FileComponent(name) { }

private:
    bool plain() const override { return true; }
};

std::shared_ptr<FileComponent> FileComponent::create(const CString& name)
{
    return std::make_shared<Plain>(name);
}

std::shared_ptr<FileComponent> FileComponent::of(const std::shared_ptr<FileStore>& store, std::uint32_t index)
{
    auto entry = std::make_shared<Plain>(CString(store->name(index)));
    entry->store_ = store;
    entry->index_ = index;
    return entry;
}

void FileComponent::bindTo(const std::shared_ptr<FileStore>& store, std::uint32_t index)
{
    // From here the getters read the store, so the caller must have put the fields there before;
    // the entry's own path is then no longer needed.
    store_ = store;
    index_ = index;
    origPath_.reset();
}

std::shared_ptr<FileList> FileComponent::getParent() const
{
    if (!store_)
        return FileEntryBase::getParent();
    // parent_ is not used for a stored file: the store tells whether the place is still attached,
    // so a released file has no parent.
    return store_->attached(index_) ? store_->owner() : nullptr;
}

void FileComponent::setName(const CString& name)
{
    FileEntryBase::setName(name);
    // getName is not virtual and reads name_, while findChild and getChildName in FileList read
    // the store, so both are written.
    if (store_)
        store_->setName(index_, name.str());
}

std::uint32_t FileComponent::getFlags() const
{
    return store_ ? store_->flags(index_) : FileEntryBase::getFlags();
}

void FileComponent::setFlags(std::uint32_t flags)
{
    if (store_)
        store_->setFlags(index_, flags);
    else
        FileEntryBase::setFlags(flags);
}

std::uint64_t FileComponent::getLastWriteTime() const
{
    return store_ ? store_->lastWriteTime(index_) : FileEntryBase::getLastWriteTime();
}

void FileComponent::setLastWriteTime(std::uint64_t time)
{
    if (store_)
        store_->setLastWriteTime(index_, time);
    else
        FileEntryBase::setLastWriteTime(time);
}

CString FileComponent::getOrigPath() const
{
    if (store_)
        return CString(store_->origPath(index_));
    return origPath_ ? CString(origPath_.get()) : CString();
}

void FileComponent::setOrigPath(const CString& path)
{
    if (store_) {
        store_->setOrigPath(index_, path.str());
        return;
    }
    if (path.IsEmpty()) {
        origPath_.reset();
        return;
    }
    // A path holds no zero: it ends at the first.
    const size_t length = std::u16string_view(path.GetString()).size();
    // The characters start uninitialised; copying length + 1 of them also writes the terminating
    // zero that getOrigPath relies on. A path of 3 characters takes 4.
    origPath_ = std::make_unique_for_overwrite<WCHAR[]>(length + 1);
    std::copy_n(path.GetString(), length + 1, origPath_.get());
}

bool FileComponent::isOrigBesideProgram() const
{
    return store_ ? store_->besideProgram(index_) : origBesideProgram_;
}

void FileComponent::setOrigBesideProgram(bool beside)
{
    if (store_)
        store_->setBesideProgram(index_, beside);
    else
        origBesideProgram_ = beside;
}

std::uint64_t FileComponent::getFileVersion() const
{
    return store_ ? store_->fileVersion(index_) : fileVersion_;
}

void FileComponent::setFileVersion(std::uint64_t version)
{
    if (store_)
        store_->setFileVersion(index_, version);
    else
        fileVersion_ = version;
}

void FileComponent::accept(FolderVisitor& visitor)
{
    visitor.visitFile(*this);
}

std::shared_ptr<FileEntryBase> FileComponent::clone() const
{
    // The copy has no store, so the writes below reach its own members, while the getters called
    // on this entry read the store when it is bound.
    std::shared_ptr<FileComponent> copy = create();
    copy->copyFieldsFrom(*this);
    copy->setOrigPath(getOrigPath());
    copy->origBesideProgram_ = isOrigBesideProgram();
    copy->fileVersion_ = getFileVersion();
    return copy;
}
