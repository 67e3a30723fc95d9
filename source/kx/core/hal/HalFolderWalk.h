// Walks of folder trees through a device access: visiting files, deleting trees, summing sizes.
// Files whose extension is in an exclusion list are skipped; with companions kept, a folder named
// like an excluded file of the same folder (file "Job1.job" beside folder "Job1") is skipped too.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/hal/HalFindEnumerator.h"
#include "source/kx/core/hal/HalInterface.h"

// What a walk does with what it finds.
class HalWalkVisitor {
public:
    virtual ~HalWalkVisitor() = default;
    virtual void onFile(HalInterface& hal, HalFindEnumerator& entry, const CString& path) = 0;
    // After a sub-folder has been walked (never for the walked folder itself).
    virtual void onFolderDone(HalInterface& hal, HalFindEnumerator& entry, const CString& path) = 0;
};

// Progress of a walk over files. Its owner releases it.
class HalWalkProgress {
public:
    virtual void begin(std::uint64_t totalFiles) = 0;
    virtual void onFile(const CString& path, std::uint64_t number) = 0;
    virtual void end() = 0;

protected:
    ~HalWalkProgress() = default;
};

// Walks `folder`: first its files, then its sub-folders (each walked, then handed to
// onFolderDone). A link to a folder is handed to onFolderDone without being walked. `counter`
// counts the files visited. A set cancel flag ends the walk after the entry at hand, at every
// level.
void halWalkFolder(HalInterface& hal, const std::vector<CString>& exclusions, HalWalkProgress* progress,
                   bool keepCompanions, HalWalkVisitor* visitor, std::uint64_t& counter, const CString& folder,
                   const std::atomic<bool>* cancel);
// Deletes every file and sub-folder of each listed folder, keeping the folders themselves.
// With a progress receiver, a tree without files is left alone and gives false. False also for
// an empty list, or when something could not be deleted.
bool halWipe(const std::shared_ptr<HalInterface>& hal, const std::vector<CString>& folders,
             const std::vector<CString>& exclusions, bool keepCompanions, HalWalkProgress* progress);
// halWipe of one folder, no exclusions, companions not kept.
bool deleteTree(const std::shared_ptr<HalInterface>& hal, const CString& folder, HalWalkProgress* progress);
// halWipe with companions kept.
bool halWipeFolders(const std::shared_ptr<HalInterface>& hal, const std::vector<CString>& folders,
                    const std::vector<CString>& exclusions, HalWalkProgress* progress);
// The bytes of all files under the folder (companions kept); 0 when the path is not a folder.
std::uint64_t halGetFolderSize(const std::shared_ptr<HalInterface>& hal, const CString& folder,
                               const std::vector<CString>& exclusions, const std::atomic<bool>* cancel);
