// What a restore builds from a backup archive before it extracts: the tree of the archive's
// folders and files, the groups of files decided together, and the check that an entry's name
// stays inside its destination folder.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "source/kx/core/model/content/FileList.h"
#include "source/kx/instlogic/backup/BackupGroup.h"
#include "source/kx/instlogic/backup/RestoreGroup.h"
#include "source/kx/instlogic/sevenzip/SevenZipEntry.h"

using RestoreGroupMap = std::map<CString, std::shared_ptr<RestoreGroup>>;

// The archive's folders and files below a root node; top-level files ("settings.xml",
// "info.xml") are left out. Files become RestoreFileComponent nodes with the entry's size and CRC.
std::shared_ptr<FileList> buildRestoreTree(const std::vector<SevenZipEntry>& entries);
// The archive folder of a group's n-th rule: the group name, then "-1", "-2", ... for later rules.
CString backupRulePrefix(const CString& groupName, size_t ruleIndex);
// Groups of the rules that take same-name folders, by stem path (`byStem`), and the group of each
// archive file they cover, by its full name (`byEntry`). A new group is decided "write" when its
// rule overwrites without asking ("action-if-present" "Overwrite", any case), else undecided.
void buildRestoreGroups(const std::vector<BackupGroup>& groups, const FileList& tree, RestoreGroupMap& byStem,
                        RestoreGroupMap& byEntry);
// False for a name that would leave the destination folder: an absolute path, a drive or any
// other ":", a "." or ".." piece, or an empty name.
bool isContainedRestoreName(const CString& name);
