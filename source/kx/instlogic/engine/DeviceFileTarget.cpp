#include "source/kx/instlogic/engine/DeviceFileTarget.h"

#include "platform/base/WinError.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalPaths.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/backup/ReplaceFile.h"
#include "zellibs/zelutils/log/FailureReason.h"

namespace {

// The first file the target could not write names the run's failure: a full storage is told as
// such, not as the package or decoder that then stopped.
void reportWriteFailure(const CString& path, DWORD error)
{
    if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL)
        LogFailureReason(u"The storage holding %s is full (error %u)", path.GetString(), error);
    else
        LogFailureReason(u"%s cannot be written (error %u)", path.GetString(), error);
}

}  // namespace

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
    // The first attempt's error is the folder's own; the walk over its parents ends with a lookup.
    const DWORD error = made ? 0 : hal_.getLastError();
    if (!made)
        made = error == ERROR_ALREADY_EXISTS || createDirectoryRec(hal_, path);
    if (!made)
        LogFailureReason(u"The folder %s cannot be created (error %u)", path.GetString(), error);
    if (made && node && (node->getFlags() & FILE_ENTRY_FOR_EVERYONE) != 0)
        hal_.setFileForEveryone(path, false);
    return made;
}

bool DeviceFileTarget::createFile(const std::shared_ptr<FileComponent>& node, const CString& path)
{
    discardFile();
    const CString temporary = temporaryName(path);
    if (makesUnnamedFiles_) {
        file_ = hal_.openUnnamedForWrite(path);
        unnamed_ = file_ != HAL_NO_FILE;
    }
    if (!unnamed_) {
        file_ = hal_.openForWrite(temporary);
        if (file_ == HAL_NO_FILE) {
            reportWriteFailure(path, hal_.getLastError());
            return false;
        }
        makesUnnamedFiles_ = false;
        if (node && (node->getFlags() & FILE_ENTRY_FOR_EVERYONE) != 0)
            hal_.setFileForEveryone(temporary, false);
    }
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
    if (!writeFailed_)
        reportWriteFailure(path_, hal_.getLastError());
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
    const bool written = !writeFailed_;
    // A file without a name is named before it is closed: closing it unnamed would drop it.
    bool asTemporary = !unnamed_;
    const bool named = !unnamed_ || (written && nameFile(asTemporary));
    const bool closed = hal_.closeFile(file_);
    file_ = HAL_NO_FILE;
    const bool placed = written && named && closed && (!asTemporary || replaceFile(hal_, temporary_, path_));
    if (!placed && named)
        hal_.deleteFile(asTemporary ? temporary_ : path_);
    forget();
    return placed;
}

// Names the open file after its final name; where something stands there, after its temporary
// (`asTemporary` then true), which takes the place of the final name once the file is closed.
bool DeviceFileTarget::nameFile(bool& asTemporary)
{
    asTemporary = false;
    bool named = hal_.nameOpenFile(file_, path_);
    if (!named && hal_.getLastError() == ERROR_ALREADY_EXISTS) {
        asTemporary = true;
        named = nameStaged() || (hal_.deleteFile(temporary_) && hal_.nameOpenFile(file_, temporary_));
    }
    if (named && node_ && (node_->getFlags() & FILE_ENTRY_FOR_EVERYONE) != 0)
        hal_.setFileForEveryone(asTemporary ? temporary_ : path_, false);
    return named;
}

// Names the open file in the staging folder, in place of what a killed run may have left there;
// the name becomes the temporary one.
bool DeviceFileTarget::nameStaged()
{
    if (staging_.IsEmpty())
        return false;
    const CString staged = stagedFileName(staging_, u".installing");
    const bool named =
            hal_.nameOpenFile(file_, staged) || (hal_.getLastError() == ERROR_ALREADY_EXISTS &&
                                                 hal_.deleteFile(staged) && hal_.nameOpenFile(file_, staged));
    if (named)
        temporary_ = staged;
    return named;
}

void DeviceFileTarget::discardFile()
{
    if (file_ == HAL_NO_FILE)
        return;
    hal_.closeFile(file_);
    file_ = HAL_NO_FILE;
    if (!unnamed_)
        hal_.deleteFile(temporary_);
    forget();
}

void DeviceFileTarget::forget()
{
    path_.Empty();
    temporary_.Empty();
    node_.reset();
    writeFailed_ = false;
    unnamed_ = false;
}
