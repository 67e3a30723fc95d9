// One rule of a backup group: where the data lies on each kind of target, which file names are
// taken, and what the restore does when the data is already there.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "source/kx/core/model/content/FileList.h"

struct BackupRule {
    CString origin;         // when not empty, used instead of the target's folder
    CString folderMobile;   // folder on a device target (path tokens in "[...]" allowed)
    CString folderWindows;  // folder on a desktop target
    bool includeSubfolders = true;
    CString includeFilter;  // pattern list; empty takes no file
    CString excludeFilter;
    std::shared_ptr<FileList> files = FileList::create();  // the files selected for the backup
    bool includeFolderSameName = false;                    // a folder named like a taken file is taken whole
    CString actionIfPresent;                               // "Overwrite" restores without asking
};
