// Paths of content-tree entries, in the "/"-separated form the installed-items record and the
// backups use.
#pragma once

#include <utility>

#include "source/kx/core/model/content/FileEntryBase.h"

// The entry's name preceded by the names of its ancestors below the root, joined with "/": a
// file a.dll in a folder bin under "<TARGETDIR>" is "<TARGETDIR>/bin/a.dll".
CString getItemPath(const FileEntryBase& entry);
// The folder token the entry lies under and its path below that folder: ("<TARGETDIR>", "") for a
// detached entry, (name, "") for an entry right under the root, else the name of the top-level
// ancestor and the names below it joined with "/".
std::pair<CString, CString> splitItemPath(const FileEntryBase& entry);
