// Where a feature package sink puts what it unpacks: folders, and files written one at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"

class PackageTarget {
public:
    virtual ~PackageTarget();
    virtual bool createFolder(const std::shared_ptr<FileList>& node, const CString& path) = 0;
    // Opens the file that the following writes go to.
    virtual bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) = 0;
    virtual bool write(DWORD count, const std::uint8_t* bytes) = 0;
    // The file last created is complete.
    virtual bool endFile() = 0;
};
