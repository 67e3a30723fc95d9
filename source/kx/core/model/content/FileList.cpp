#include "source/kx/core/model/content/FileList.h"

#include <algorithm>
#include <exception>

#include "source/kx/core/model/content/FolderVisitor.h"

std::shared_ptr<FileList> FileList::create(const CString& name)
{
    return std::shared_ptr<FileList>(new FileList(name));
}

void FileList::accept(FolderVisitor& visitor)
{
    visitor.visitFolder(*this);
}

std::shared_ptr<FileEntryBase> FileList::clone() const
{
    std::shared_ptr<FileList> copy = create();
    copy->copyFieldsFrom(*this);
    if (attributes_)
        copy->attributes_ = std::make_unique<DynamicFolderAttributes>(*attributes_);
    for (const std::shared_ptr<FileEntryBase>& child : children_)
        copy->addChild(child->clone());
    return copy;
}

int FileList::findChild(const CString& name) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i]->getName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

void FileList::addChild(const std::shared_ptr<FileEntryBase>& entry)
{
    if (!entry)
        return;
    entry->parent_ = weak_from_this();
    children_.push_back(entry);
}

void FileList::removeChild(const std::shared_ptr<FileEntryBase>& entry)
{
    const auto found = std::find(children_.begin(), children_.end(), entry);
    if (found != children_.end())
        children_.erase(found);
}

void FileList::release(FileEntryBase& entry)
{
    if (entry.parent_.lock().get() == this)
        entry.parent_.reset();
}

void FileList::dropReleased()
{
    std::erase_if(children_,
                  [this](const std::shared_ptr<FileEntryBase>& child) { return child->parent_.lock().get() != this; });
    children_.shrink_to_fit();
}

std::shared_ptr<FileEntryBase> FileList::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        throw std::exception();
    return children_[static_cast<size_t>(index)];
}

void FileList::sort()
{
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->isFile() != b->isFile())
            return !a->isFile();
        return a->getName().CompareNoCase(b->getName()) < 0;
    });
    for (const std::shared_ptr<FileEntryBase>& child : children_)
        child->sort();
}

DynamicFolderAttributes* FileList::getAttributes(bool create)
{
    if (!create) {
        attributes_.reset();
        return nullptr;
    }
    if (!attributes_)
        attributes_ = std::make_unique<DynamicFolderAttributes>();
    return attributes_.get();
}
