// An open file or folder behind a HANDLE of CreateFileW.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/os/internal/HandleTable.h"
#include "platform/os/internal/UniqueFd.h"

namespace platform {

class FileObject : public KernelObject {
public:
    // Takes ownership of the descriptor and of the share-mode record `openId` (see OpenFiles.h).
    // A valid `deleteFolder` asks for the file to be removed with the handle: the entry
    // `deleteName` of that folder goes when it is still the file this handle opened.
    FileObject(int fd, std::filesystem::path host, DWORD access, bool directory, std::uint64_t openId, dev_t device,
               ino_t inode, UniqueFd deleteFolder = UniqueFd(), std::string deleteName = std::string());
    ~FileObject() override;
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& hostPath() const { return host_; }
    bool isDirectory() const { return directory_; }
    bool canRead() const;
    bool canWrite() const;
    bool canWriteAttributes() const;
    // Told of each write through the handle: a file whose first write begins as a program of this
    // host does is looked at when the handle closes, and may then be started. Other files cost no
    // look at all.
    void noteWrite(const void* bytes, std::uint32_t count);
    // Whether the last seek left the position beyond the file's end: a write there leaves a hole
    // that the device would fill, so it is looked at against the free space.
    void noteSeekBeyondEnd(bool beyond) { seekBeyondEnd_ = beyond; }
    bool seekedBeyondEnd() const { return seekBeyondEnd_; }
    // A file made without a name (createUnnamedFile) until it is given one: the name is claimed
    // before it is given, by one caller only, and marked back when it could not be given.
    void markUnnamed() { unnamed_ = true; }
    bool claimNaming() { return unnamed_.exchange(false); }

private:
    int fd_;
    std::filesystem::path host_;
    DWORD access_;
    bool directory_;
    std::uint64_t openId_;
    dev_t device_;
    ino_t inode_;
    UniqueFd deleteFolder_;
    std::string deleteName_;
    std::atomic<bool> written_ {false};
    std::atomic<bool> mayHoldProgram_ {false};
    std::atomic<bool> seekBeyondEnd_ {false};
    std::atomic<bool> unnamed_ {false};
};

}  // namespace platform
