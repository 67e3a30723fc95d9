// Where the folders and files of a feature package land: created and written through one device
// access, a file at a time. Items flagged for every user are opened to all users, and a file that
// carries a file time gets it as its last-write time when it is complete.
// A file is written without a name in its folder and takes its final name only once it is complete
// and has its time, so a killed run never leaves a partial file under the final name, nor anything
// else. Where a file stands under the final name, the new one is named "<name>.installing" and
// then put in its place in one step; with a staging folder (the run's work folder, which a later
// run removes once the run has ended) it is named there instead, so that a run killed between the
// two steps leaves nothing beside the file. A device that cannot make files without a name gets
// them written as "<name>.installing" from the start; the next run writing the file takes over a
// leftover of that name.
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
    // Creates the file without a name (or its temporary); it stays open until endFile or
    // discardFile. A file still open from before is discarded.
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override;
    // True when every byte was written to the open file.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // Closes the file, gives it the record's file time and puts it in place of the final name; false
    // (and the temporary is removed, an old file under the final name stays) when a write was
    // refused, the close fails or the final name cannot be replaced.
    bool endFile() override;
    // Closes the open file and removes its temporary: the final name is left as it was.
    void discardFile();

    // The name a file has while it is being written.
    static CString temporaryName(const CString& path);
    // Where a file that replaces another is named before it takes the other's place; where it
    // cannot be named there (another file system, the folder gone) it is named beside the file.
    void setStagingFolder(const CString& folder) { staging_ = folder; }

private:
    bool nameFile(bool& asTemporary);
    bool nameStaged();
    void forget();

    HalInterface& hal_;
    HalFileHandle file_ = HAL_NO_FILE;
    CString path_;
    CString temporary_;
    CString staging_;
    bool writeFailed_ = false;
    bool unnamed_ = false;            // the open file has no name yet
    bool makesUnnamedFiles_ = true;   // false once the device made a named file but no unnamed one
    std::shared_ptr<FileEntryBase> node_;
};
