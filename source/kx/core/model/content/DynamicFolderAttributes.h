// The rules by which a folder's contents are taken from a source folder when a package is built.
// The installer only carries them from "data.xml" to "data.xml".
#pragma once

#include "platform/base/CString.h"

struct DynamicFolderAttributes {
    CString sourceFolder;
    bool includeSubFolders = true;
    bool selfRegister = false;
    bool includeAllFiles = true;
    CString filterInclude;
    CString filterExclude;

    friend bool operator==(const DynamicFolderAttributes&, const DynamicFolderAttributes&) = default;
};
