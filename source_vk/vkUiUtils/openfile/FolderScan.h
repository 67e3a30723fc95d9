// Which entries of a folder the open-file dialog lists: folders (without the folders of job files
// unless backups are asked for), then the files that fit the filter's masks, where a locked job
// file stands for its job file when that is missing. Hidden and system entries never show.
#pragma once

#include <functional>
#include <set>
#include <vector>

#include "platform/base/CString.h"
#include "platform/os/files/FileApi.h"

// One mask of the file pass; a locked mask lists "X.tjf.Locked" as "X.tjf".
struct ScanMask {
    CString mask;
    bool locked = false;
};

// The file pass's masks: the pattern cut at ";", each piece trimmed (empty pieces list nothing);
// a mask ending in ".tjf" is followed by its ".Locked" form.
std::vector<ScanMask> fileScanMasks(const CString& pattern);
// The file fits the mask's extension ("*" fits every file), compared without regard to case.
bool fitsMaskExtension(const CString& mask, const CString& fileName);
// A folder named like a job file (its ".tjf" or ".locked" file among the folder's names, given in
// lower case) is hidden.
bool isJobFolder(const CString& folderName, const std::set<CString>& lowerCaseNames);

// The form in which the scan compares names without regard to case.
CString lowerCaseName(CString name);

// Calls `each` for every entry the device's search of the path finds ("." and ".." included).
using FolderLister = std::function<void(const CString& searchPath, const std::function<void(const WIN32_FIND_DATAW&)>& each)>;
void listWithPlatform(const CString& searchPath, const std::function<void(const WIN32_FIND_DATAW&)>& each);

// Receives each entry the scan keeps, with its listed name in cFileName and its full path; answers
// whether it was listed (an excluded file is not).
using ScanSink = std::function<bool(const WIN32_FIND_DATAW& found, const CString& path)>;

struct FolderScanRequest {
    CString folder;   // "" for names alone, else ending in a separator
    CString pattern;  // the chosen filter's masks
};

// One pass over the folder: its folders, or its files. `listed` holds the lower-case names listed
// so far (a locked job file is dropped when its job file is among them) and gains each name the
// sink lists.
void scanFolderPass(const FolderScanRequest& request, bool folderPass, const FolderLister& lister,
                    std::set<CString>& listed, const ScanSink& sink);
