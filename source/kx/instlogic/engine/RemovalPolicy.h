// What the removal of a feature does with each of its folders and files: delete them, or move the
// files aside into the rollback folder so that a failed update can put them back.
#pragma once

#include <memory>

#include "platform/base/CString.h"

class FileEntryBase;
class HalInterface;

class RemovalPolicy {
public:
    virtual ~RemovalPolicy() = default;
    // Before anything of the feature is taken away.
    virtual void begin() { }
    // Called for each folder of the feature before its children; `path` is its resolved path.
    virtual void onFolder(const std::shared_ptr<FileEntryBase>& folder, const CString& path) = 0;
    // Deletes or moves the file at `path`; false when that failed.
    virtual bool removeFile(const std::shared_ptr<FileEntryBase>& file, const CString& path) = 0;
};

// Deletes every file on the output side and leaves folders to the removal.
class DeleteRemovalPolicy : public RemovalPolicy {
public:
    explicit DeleteRemovalPolicy(std::shared_ptr<HalInterface> hal) : hal_(std::move(hal)) { }
    void onFolder(const std::shared_ptr<FileEntryBase>& folder, const CString& path) override;
    bool removeFile(const std::shared_ptr<FileEntryBase>& file, const CString& path) override;

private:
    std::shared_ptr<HalInterface> hal_;
};
