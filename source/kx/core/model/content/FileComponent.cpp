#include "source/kx/core/model/content/FileComponent.h"

#include "source/kx/core/model/content/FolderVisitor.h"

std::shared_ptr<FileComponent> FileComponent::create(const CString& name)
{
    // One allocation for the entry and its count: trees may hold many thousands of files.
    struct Made final : FileComponent {
        explicit Made(const CString& made) : FileComponent(made) { }
    };
    return std::make_shared<Made>(name);
}

void FileComponent::accept(FolderVisitor& visitor)
{
    visitor.visitFile(*this);
}

std::shared_ptr<FileEntryBase> FileComponent::clone() const
{
    std::shared_ptr<FileComponent> copy = create();
    copy->copyFieldsFrom(*this);
    copy->origPath_ = origPath_;
    copy->origBesideProgram_ = origBesideProgram_;
    copy->fileVersion_ = fileVersion_;
    return copy;
}
