// Whether the data of a restore group is already on the target, and the names a group may take
// instead when the user chooses to keep both.
#pragma once

#include <cstdint>
#include <memory>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/backup/RestoreGroup.h"

// Answers of checkGroupConflict and compareFolderContent.
constexpr int RESTORE_NO_CONFLICT = 0;   // none of the group's data is there
constexpr int RESTORE_CONFLICT = 1;      // something of that name is there and differs
constexpr int RESTORE_SAME_CONTENT = 2;  // everything is there, byte for byte

// A file being restored is written under its name with this suffix until its CRC is checked.
constexpr const char16_t* kRestoringSuffix = u".restoring";

// The device path of the group's stem (the new one when set): its folder below `destination`
// joined with its title.
CString groupDeviceStem(const RestoreGroup& group, const CString& destination);
// Removes the files a killed restore of the group left half-written; true when there were any.
// Such files are never the user's: the group was begun by a restore.
bool removeRestoringLeftovers(const std::shared_ptr<HalInterface>& hal, const RestoreGroup& group,
                              const CString& destination);
// Looks for the group's files (same title, same extension) and its same-name folder in the
// device folder that corresponds to the group's stem path below `destination`; sizes and CRCs
// decide whether they are the same.
int checkGroupConflict(const std::shared_ptr<HalInterface>& hal, const RestoreGroup& group, const CString& destination);
// Every file below the folder node is on the device below `deviceFolder` with the same size and
// CRC: RESTORE_SAME_CONTENT, else RESTORE_CONFLICT. Extra device files do not matter.
int compareFolderContent(const std::shared_ptr<HalInterface>& hal, const FileList& folder, const CString& deviceFolder);

// How many new names a group tries before it is skipped.
constexpr unsigned kRestoreRenameTries = 1000;
// The stem with its counter moved on by `step`: the trailing digits (at most 9 of them are read)
// are the counter, 1 when there are none. "job7" and step 1 give "job8"; "job" gives "job2".
CString renamedStem(const CString& stem, unsigned step);
