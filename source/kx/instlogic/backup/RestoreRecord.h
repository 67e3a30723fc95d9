// The groups a restore has begun, kept in a file on the target while the restore runs. A run
// that is killed leaves it behind; the next restore reads it and knows which half-written groups
// are its own work rather than the user's data.
#pragma once

#include <memory>
#include <set>

#include "platform/base/CString.h"
#include "source/kx/core/hal/HalInterface.h"

class RestoreRecord {
public:
    // Reads what an earlier, unfinished restore left at `path`; a missing file is an empty record.
    void load(const std::shared_ptr<HalInterface>& hal, const CString& path);
    // The group at this device path was begun by the unfinished restore whose record was loaded
    // (the groups of this restore do not count: a later group of the same name is not its own).
    bool contains(const CString& devicePath) const;
    // Adds the group's device path to the file before the group is written; false (logged) when
    // the file cannot be written.
    bool add(const CString& devicePath);
    // The restore ended: the file goes.
    void clear();

private:
    static CString key(const CString& devicePath);

    std::shared_ptr<HalInterface> hal_;
    CString path_;
    std::set<CString> earlier_;  // device paths, folded to one case, of the unfinished restore
    std::set<CString> added_;    // and of this one
};
