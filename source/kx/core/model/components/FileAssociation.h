// A file type a feature registers: its programmatic id, description and icon, and its extensions.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/model/components/FileExtension.h"

class FileAssociation : public std::enable_shared_from_this<FileAssociation> {
public:
    const CString& getProgId() const { return progId_; }
    void setProgId(const CString& progId) { progId_ = progId; }
    const CString& getDescription() const { return description_; }
    void setDescription(const CString& description) { description_ = description; }
    const CString& getIconPath() const { return iconPath_; }
    void setIconPath(const CString& path) { iconPath_ = path; }
    std::int32_t getIconIndex() const { return iconIndex_; }
    void setIconIndex(std::int32_t index) { iconIndex_ = index; }

    int getExtensionCount() const { return static_cast<int>(extensions_.size()); }
    const std::shared_ptr<FileExtension>& getExtension(int index) const
    {
        return extensions_.at(static_cast<size_t>(index));
    }
    // False for an empty reference; else appended.
    bool addExtension(const std::shared_ptr<FileExtension>& extension);

    // A new association with these fields and a clone of each extension.
    std::shared_ptr<FileAssociation> clone() const;

private:
    CString progId_;
    CString description_;
    CString iconPath_;
    std::int32_t iconIndex_ = -1;
    std::vector<std::shared_ptr<FileExtension>> extensions_;
};
