// Where the folders and files of a feature package land: created and written through one device
// access, a file at a time. Items flagged for every user are opened to all users, and a file that
// carries a file time gets it as its last-write time when it is complete.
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
    // Creates or truncates the file; it stays open until endFile.
    bool createFile(const std::shared_ptr<FileComponent>& node, const CString& path) override;
    // True when every byte was written to the open file.
    bool write(DWORD count, const std::uint8_t* bytes) override;
    // Closes the file and gives it the record's file time; the result of the close.
    bool endFile() override;

private:
    HalInterface& hal_;
    HalFileHandle file_ = HAL_NO_FILE;
    CString path_;
    std::shared_ptr<FileEntryBase> node_;
};
