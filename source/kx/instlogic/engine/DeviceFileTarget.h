// Where the folders and files of a feature package land: created and written through one device
// access, a file at a time. Items flagged for every user are opened to all users, and a file that
// carries a file time gets it as its last-write time when it is complete.
// A file is written as "<name>.installing" beside its final name and takes that name only once it
// is complete, closed and has its time, so a killed run never leaves a partial file under the
// final name; the next run writing the file truncates the leftover and renames it in turn.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/archive/PackageTarget.h"

class FileEntryBase;

// Item flags the target reads.
constexpr std::uint32_t FILE_ENTRY_FOR_EVERYONE = 0x10;

class DeviceFileTarget : public PackageTarget {
public:
    // The device access is not owned.
    explicit DeviceFileTarget(HalInterface& hal) : hal_(hal) { }
    ~DeviceFileTarget() override;
    DeviceFileTarget(const DeviceFileTarget&) = delete;
    DeviceFileTarget& operator=(const DeviceFileTarget&) = delete;

    // A folder that exists already counts as made; otherwise every missing folder of the path is
    // made.
    bool createFolder(const std::shared_ptr<FileList>& node, const CString& path) override;
    // Creates or truncates the file's temporary; it stays open until endFile or discardFile. A file
    // still open from before is discarded.
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override;
    // True when every byte was written to the open file.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // Closes the file, gives it the record's file time and puts it in place of the final name; false
    // (and the temporary is removed, an old file under the final name stays) when a write was
    // refused, the close fails or the final name cannot be replaced.
    bool endFile() override;
    // Closes and removes the open file's temporary: the final name is left as it was.
    void discardFile();

    // The name a file has while it is being written.
    static CString temporaryName(const CString& path);

private:
    void forget();

    HalInterface& hal_;
    HalFileHandle file_ = HAL_NO_FILE;
    CString path_;
    CString temporary_;
    bool writeFailed_ = false;
    std::shared_ptr<FileEntryBase> node_;
};
