/*
 * Adds extensions to a file association and makes deep copies of it. Empty references are refused
 * on adding, which lets cloning dereference each entry unchecked.
 */
#include "source/kx/core/model/components/FileAssociation.h"

bool FileAssociation::addExtension(const std::shared_ptr<FileExtension>& extension)
{
    if (!extension)
        return false;
    extensions_.push_back(extension);
    return true;
}

std::shared_ptr<FileAssociation> FileAssociation::clone() const
{
    // Built field by field because copying the list itself would share the extension objects; a
    // new field must be added here too.
    auto copy = std::make_shared<FileAssociation>();
    copy->progId_ = progId_;
    copy->description_ = description_;
    copy->iconPath_ = iconPath_;
    copy->iconIndex_ = iconIndex_;
    for (const std::shared_ptr<FileExtension>& extension : extensions_)
        copy->extensions_.push_back(extension->clone());
    return copy;
}
