#include "source/kx/instlogic/engine/DeviceFileTarget.h"

#include "platform/base/WinError.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/backup/ReplaceFile.h"

DeviceFileTarget::~DeviceFileTarget()
{
    discardFile();  // a package that ended early leaves its last file open
}

CString DeviceFileTarget::temporaryName(const CString& path)
{
    return path + u".installing";
}

bool DeviceFileTarget::createFolder(const std::shared_ptr<FileList>& node, const CString& path)
{
    bool made = hal_.createDirectory(path);
    if (!made)
        made = hal_.getLastError() == ERROR_ALREADY_EXISTS || createDirectoryRec(hal_, path);
    if (made && node && (node->getFlags() & FILE_ENTRY_FOR_EVERYONE) != 0)
        hal_.setFileForEveryone(path, false);
    return made;
}

bool DeviceFileTarget::createFile(const std::shared_ptr<FileComponent>& node, const CString& path)
{
    discardFile();
    const CString temporary = temporaryName(path);
    file_ = hal_.openForWrite(temporary);
    if (file_ == HAL_NO_FILE)
        return false;
    if (node && (node->getFlags() & FILE_ENTRY_FOR_EVERYONE) != 0)
        hal_.setFileForEveryone(temporary, false);
    path_ = path;
    temporary_ = temporary;
    node_ = node;
    writeFailed_ = false;
    return true;
}

bool DeviceFileTarget::write(DWORD count, const std::uint8_t* bytes)
{
    if (file_ == HAL_NO_FILE)
        return false;
    if (hal_.write(file_, bytes, count) == static_cast<std::int32_t>(count))
        return true;
    writeFailed_ = true;
    return false;
}

bool DeviceFileTarget::endFile()
{
    if (file_ == HAL_NO_FILE)
        return false;
    // The time is set through the open file: the last write is behind it, and its path is not
    // walked a second time.
    if (node_ && node_->getLastWriteTime() != 0) {
        const std::uint64_t time = node_->getLastWriteTime();
        hal_.setOpenFileTimes(file_, nullptr, nullptr, &time);
    }
    const bool closed = hal_.closeFile(file_);
    file_ = HAL_NO_FILE;
    const bool placed = closed && !writeFailed_ && replaceFile(hal_, temporary_, path_);
    if (!placed)
        hal_.deleteFile(temporary_);
    forget();
    return placed;
}

void DeviceFileTarget::discardFile()
{
    if (file_ == HAL_NO_FILE)
        return;
    hal_.closeFile(file_);
    file_ = HAL_NO_FILE;
    hal_.deleteFile(temporary_);
    forget();
}

void DeviceFileTarget::forget()
{
    path_.Empty();
    temporary_.Empty();
    node_.reset();
    writeFailed_ = false;
}
