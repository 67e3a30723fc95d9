// A restore group: the archive files that share a stem path (the path without its extension,
// two-part extensions included) and the folder of the same name, decided together.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/backup/RestoreFileComponent.h"

// Decisions of a group.
constexpr int RESTORE_UNDECIDED = 0;
constexpr int RESTORE_WRITE = 1;
constexpr int RESTORE_SKIP = 2;
constexpr int RESTORE_RENAME = 3;  // restored under the new stem path

struct RestoreGroup {
    CString stemPath;
    std::vector<std::shared_ptr<RestoreFileComponent>> files;  // archive order
    std::shared_ptr<FileList> sameNameFolder;                  // may be absent
    int decision = RESTORE_UNDECIDED;
    CString newStemPath;  // empty until a new name is chosen
};
