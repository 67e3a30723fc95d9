#include "platform/os/internal/FileObject.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"
#include "platform/os/internal/FileData.h"
#include "platform/os/internal/OpenFiles.h"

namespace platform {

FileObject::FileObject(int fd, std::filesystem::path host, DWORD access, bool directory, std::uint64_t openId,
                       dev_t device, ino_t inode, UniqueFd deleteFolder, std::string deleteName)
    : fd_(fd),
      host_(std::move(host)),
      access_(access),
      directory_(directory),
      openId_(openId),
      device_(device),
      inode_(inode),
      deleteFolder_(std::move(deleteFolder)),
      deleteName_(std::move(deleteName))
{
}

FileObject::~FileObject()
{
    unregisterOpen(openId_);
    if (deleteFolder_.valid()) {
        // Only the file this handle opened: a file put in its place since is left alone.
        struct stat st { };
        const int folder = deleteFolder_.get();
        if (::fstatat(folder, deleteName_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device_ &&
            st.st_ino == inode_ && ::unlinkat(folder, deleteName_.c_str(), directory_ ? AT_REMOVEDIR : 0) == 0)
            forgetStoredAttributes(host_);
    }
    if (fd_ >= 0) {
        // A program written onto the device can be started, from the device as from the host.
        if (mayHoldProgram_ && !directory_ && isHostProgram(fd_))
            allowStarting(fd_);
        ::close(fd_);
    }
}

void FileObject::noteWrite(const void* bytes, std::uint32_t count)
{
    if (count == 0 || written_.exchange(true))
        return;
    // A first write shorter than the mark cannot tell: the file is looked at when it closes.
    static const char kMark[] = {'\x7f', 'E', 'L', 'F'};
    const auto* first = static_cast<const char*>(bytes);
    mayHoldProgram_ = count < sizeof kMark || std::equal(kMark, kMark + sizeof kMark, first);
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
