/*
 * Keeps a folder's children as a list of slots, where a plain file is a place in the folder's
 * store and any other child an index into objects_ marked by the top bit. addChild and addFile
 * append slots, and getChild builds a new entry for a stored file on each call. removeChild and
 * dropReleased rebuild the lists through keepChildren, which renumbers objects but leaves store
 * places alone, so file entries handed out stay valid. Letting go of many children takes two
 * steps: release clears the parent link, and dropReleased later takes the slots out.
 */
#include "source/kx/core/model/content/FileList.h"

#include <algorithm>
#include <exception>
#include <numeric>

#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileStore.h"
#include "source/kx/core/model/content/FolderVisitor.h"

std::shared_ptr<FileList> FileList::create(const CString& name)
{
    // The constructor is private, so make_shared cannot call it; a shared owner is needed because
    // store() and addChild use weak_from_this().
    return std::shared_ptr<FileList>(new FileList(name));
}

FileStore& FileList::store()
{
    if (!store_)
        store_ = std::make_shared<FileStore>(weak_from_this());
    return *store_;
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
    copy->children_.reserve(children_.size());
    for (const std::uint32_t slot : children_) {
        // A sub-folder is cloned deeply and addChild makes the copy its parent; a stored file is
        // copied from store to store without an entry.
        if (isObject(slot))
            copy->addChild(object(slot)->clone());
        else
            copy->children_.push_back(copy->store().addCopy(*store_, slot));
    }
    return copy;
}

int FileList::findChild(const CString& name) const
{
    for (size_t i = 0; i < children_.size(); ++i) {
        const std::uint32_t slot = children_[i];
        if (isObject(slot) ? object(slot)->getName() == name : store_->nameIs(slot, name.str()))
            return static_cast<int>(i);
    }
    return -1;
}

void FileList::addChild(const std::shared_ptr<FileEntryBase>& entry)
{
    if (!entry)
        return;
    auto* file = dynamic_cast<FileComponent*>(entry.get());
    if (file == nullptr || !file->plain()) {
        entry->parent_ = weak_from_this();
        objects_.push_back(entry);
        // The index is that of the object just appended: the third object gives slot 0x80000002.
        children_.push_back(kObject | static_cast<std::uint32_t>(objects_.size() - 1));
        return;
    }
    FileStore& files = store();
    if (file->store_.get() == &files) {
        // A file of this folder, taken again.
        files.attach(file->index_);
        children_.push_back(file->index_);
        return;
    }
    std::uint32_t index = 0;
    if (file->store_) {
        // A file of another folder moves here: it leaves that folder as a released file does.
        index = files.addCopy(*file->store_, file->index_);
        file->store_->detach(file->index_);
    } else {
        // The fields must be copied while the file still holds them itself: after bindTo its
        // getters read the store.
        index = files.add(file->getName().str(), file->getFlags());
        files.setLastWriteTime(index, file->getLastWriteTime());
        files.setOrigPath(index, file->getOrigPath().str());
        files.setBesideProgram(index, file->isOrigBesideProgram());
        files.setFileVersion(index, file->getFileVersion());
    }
    file->bindTo(store_, index);
    children_.push_back(index);
}

std::uint32_t FileList::addFile(std::u16string_view name, std::uint32_t flags, const FileComponent* namedAs)
{
    return addFileNamedAs(name, flags, namedAs ? namedAs->store_.get() : nullptr, namedAs ? namedAs->index_ : 0);
}

std::uint32_t FileList::addFile(std::u16string_view name, std::uint32_t flags, const FileList& source, int index)
{
    // An index out of range gives kObject, which isObject then takes as no stored file, so the new
    // file gets a name text of its own.
    const std::uint32_t slot =
            index >= 0 && index < source.getChildCount() ? source.children_[static_cast<size_t>(index)] : kObject;
    return addFileNamedAs(name, flags, isObject(slot) ? nullptr : source.store_.get(), slot);
}

std::uint32_t FileList::addFileNamedAs(std::u16string_view name, std::uint32_t flags, const FileStore* from,
                                       std::uint32_t index)
{
    // The name is compared first, since sharing the text of a differently named file would give
    // the new file the wrong name.
    const bool shared = from != nullptr && from->nameIs(index, name);
    const std::uint32_t added = shared ? store().addNamedAs(*from, index, flags) : store().add(name, flags);
    children_.push_back(added);
    return added;
}

template <typename Keep> void FileList::keepChildren(Keep keep)
{
    // Both lists are built aside, as object(slot) still needs the old ones. Kept objects are
    // renumbered: with objects 0, 1 and 2, dropping 1 turns slot 0x80000002 into 0x80000001.
    std::vector<std::uint32_t> children;
    std::vector<std::shared_ptr<FileEntryBase>> objects;
    for (const std::uint32_t slot : children_) {
        if (!keep(slot))
            continue;
        if (isObject(slot)) {
            objects.push_back(object(slot));
            children.push_back(kObject | static_cast<std::uint32_t>(objects.size() - 1));
        } else {
            children.push_back(slot);
        }
    }
    children_ = std::move(children);
    objects_ = std::move(objects);
}

void FileList::removeChild(const std::shared_ptr<FileEntryBase>& entry)
{
    const auto* file = dynamic_cast<const FileComponent*>(entry.get());
    // Stored files are matched by store and place, not by pointer, since getChild makes a new
    // entry each time.
    const bool stored = file != nullptr && file->store_ && file->store_ == store_;
    const auto found = std::find_if(children_.begin(), children_.end(), [&](std::uint32_t slot) {
        return isObject(slot) ? object(slot) == entry : stored && slot == file->index_;
    });
    if (found == children_.end())
        return;
    const auto at = found - children_.begin();
    size_t index = 0;
    keepChildren([&](std::uint32_t) { return index++ != static_cast<size_t>(at); });
    // A file added twice has its place listed twice, so it is detached only when the last of these
    // is gone.
    if (stored && std::find(children_.begin(), children_.end(), file->index_) == children_.end())
        store_->detach(file->index_);
}

void FileList::release(FileEntryBase& entry)
{
    auto* file = dynamic_cast<FileComponent*>(&entry);
    if (file != nullptr && file->store_) {
        if (file->store_ == store_)
            store_->detach(file->index_);
        return;
    }
    if (entry.parent_.lock().get() == this)
        entry.parent_.reset();
}

bool FileList::holds(std::uint32_t slot) const
{
    // An object since added to another folder names that one as its parent, so it drops out here
    // as a released one does.
    return isObject(slot) ? object(slot)->getParent().get() == this : store_->attached(slot);
}

void FileList::dropReleased()
{
    keepChildren([this](std::uint32_t slot) { return holds(slot); });
    children_.shrink_to_fit();
}

void FileList::clear()
{
    // Entries handed out before keep their fields and name no parent.
    if (store_)
        store_->detachAll();
    // The detaching must come before this, because entries handed out share the store and keep it
    // alive. The next file gets a new store, so old places cannot be mistaken for new ones.
    store_.reset();
    children_.clear();
    objects_.clear();
}

void FileList::reserveChildren(size_t count)
{
    children_.reserve(count);
    store().reserve(count);
}

void FileList::shrinkToFit()
{
    children_.shrink_to_fit();
    if (store_)
        store_->shrinkToFit();
}

std::shared_ptr<FileEntryBase> FileList::getChild(int index) const
{
    if (index < 0 || index >= getChildCount())
        throw std::exception();
    const std::uint32_t slot = children_[static_cast<size_t>(index)];
    return isObject(slot) ? object(slot) : FileComponent::of(store_, slot);
}

std::u16string FileList::getChildName(int index) const
{
    if (index < 0 || index >= getChildCount())
        throw std::exception();
    const std::uint32_t slot = children_[static_cast<size_t>(index)];
    return isObject(slot) ? object(slot)->getName().str() : store_->name(slot);
}

bool FileList::childNameIs(int index, std::u16string_view name) const
{
    if (index < 0 || index >= getChildCount())
        throw std::exception();
    const std::uint32_t slot = children_[static_cast<size_t>(index)];
    return isObject(slot) ? std::u16string_view(object(slot)->getName().str()) == name : store_->nameIs(slot, name);
}

void FileList::sort()
{
    // Each name once, rather than in each comparison.
    struct Key {
        bool file;
        CString name;
    };
    std::vector<Key> keys;
    keys.reserve(children_.size());
    for (const std::uint32_t slot : children_)
        keys.push_back(isObject(slot) ? Key {object(slot)->isFile(), object(slot)->getName()}
                                      : Key {true, CString(store_->name(slot))});
    std::vector<size_t> order(children_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Sorts indices so that the keys stay in place. Names equal but for case keep their order:
    // files "b", "A", "a" and a folder "z" become "z", "A", "a", "b".
    std::stable_sort(order.begin(), order.end(), [&keys](size_t a, size_t b) {
        if (keys[a].file != keys[b].file)
            return !keys[a].file;
        return keys[a].name.CompareNoCase(keys[b].name) < 0;
    });
    std::vector<std::uint32_t> sorted;
    sorted.reserve(children_.size());
    for (const size_t i : order)
        sorted.push_back(children_[i]);
    // Only the slots move; objects_ keeps its order, so the object indices held in the slots stay
    // right.
    children_ = std::move(sorted);
    for (const std::shared_ptr<FileEntryBase>& child : objects_)
        child->sort();
}

DynamicFolderAttributes* FileList::getAttributes(bool create)
{
    if (!create) {
        // Destroys the attributes, so a pointer returned earlier must not be used after this.
        attributes_.reset();
        return nullptr;
    }
    if (!attributes_)
        attributes_ = std::make_unique<DynamicFolderAttributes>();
    return attributes_.get();
}
