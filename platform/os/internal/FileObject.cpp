#include "platform/os/internal/FileObject.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/OpenFiles.h"

namespace platform {

FileObject::FileObject(int fd, std::filesystem::path host, DWORD access, bool directory, bool deleteOnClose,
                       std::uint64_t openId, dev_t device, ino_t inode)
    : fd_(fd),
      host_(std::move(host)),
      access_(access),
      directory_(directory),
      deleteOnClose_(deleteOnClose),
      openId_(openId),
      device_(device),
      inode_(inode)
{
}

FileObject::~FileObject()
{
    unregisterOpen(openId_);
    if (deleteOnClose_) {
        // Only the file this handle opened: a file put in its place since is left alone.
        struct stat st { };
        if (::lstat(host_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) {
            if (directory_ ? ::rmdir(host_.c_str()) == 0 : ::unlink(host_.c_str()) == 0)
                forgetStoredAttributes(host_);
        }
    }
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileObject::canRead() const
{
    return (access_ & (GENERIC_READ | GENERIC_ALL)) != 0;
}
bool FileObject::canWrite() const
{
    return (access_ & (GENERIC_WRITE | GENERIC_ALL)) != 0;
}
bool FileObject::canWriteAttributes() const
{
    return canWrite() || (access_ & FILE_WRITE_ATTRIBUTES) != 0;
}

}  // namespace platform
