#include "source/kx/core/model/content/FileComponent.h"

#include <algorithm>
#include <string_view>

#include "source/kx/core/model/content/FolderVisitor.h"

std::shared_ptr<FileComponent> FileComponent::create(const CString& name)
{
    // One allocation for the entry and its count: trees may hold many thousands of files.
    struct Made final : FileComponent {
        explicit Made(const CString& made) : FileComponent(made) { }
    };
    return std::make_shared<Made>(name);
}

void FileComponent::setOrigPath(const CString& path)
{
    if (path.IsEmpty()) {
        origPath_.reset();
        return;
    }
    // A path holds no zero: it ends at the first.
    const size_t length = std::u16string_view(path.GetString()).size();
    origPath_ = std::make_unique_for_overwrite<WCHAR[]>(length + 1);
    std::copy_n(path.GetString(), length + 1, origPath_.get());
}

void FileComponent::accept(FolderVisitor& visitor)
{
    visitor.visitFile(*this);
}

std::shared_ptr<FileEntryBase> FileComponent::clone() const
{
    std::shared_ptr<FileComponent> copy = create();
    copy->copyFieldsFrom(*this);
    copy->setOrigPath(getOrigPath());
    copy->origBesideProgram_ = origBesideProgram_;
    copy->fileVersion_ = fileVersion_;
    return copy;
}
