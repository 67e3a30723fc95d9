#include "source/kx/instlogic/engine/DeviceFileTarget.h"

#include "platform/base/WinError.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"

DeviceFileTarget::~DeviceFileTarget()
{
    if (file_ != HAL_NO_FILE)
        hal_.closeFile(file_);  // a package that ended early leaves its last file open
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
    if (file_ != HAL_NO_FILE)
        hal_.closeFile(file_);
    file_ = hal_.openForWrite(path);
    if (file_ == HAL_NO_FILE)
        return false;
    if (node && (node->getFlags() & FILE_ENTRY_FOR_EVERYONE) != 0)
        hal_.setFileForEveryone(path, false);
    path_ = path;
    node_ = node;
    return true;
}

bool DeviceFileTarget::write(DWORD count, const std::uint8_t* bytes)
{
    if (file_ == HAL_NO_FILE)
        return false;
    return hal_.write(file_, bytes, count) == static_cast<std::int32_t>(count);
}

bool DeviceFileTarget::endFile()
{
    if (file_ == HAL_NO_FILE)
        return false;
    const bool closed = hal_.closeFile(file_);
    file_ = HAL_NO_FILE;
    if (closed && node_ && node_->getLastWriteTime() != 0) {
        const std::uint64_t time = node_->getLastWriteTime();
        hal_.setFileTimes(path_, nullptr, nullptr, &time);
    }
    path_.Empty();
    node_.reset();
    return closed;
}
