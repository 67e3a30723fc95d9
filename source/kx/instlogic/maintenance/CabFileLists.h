// The file lists of an earlier CAB installation, read from what the device's CAB installer left:
// the ".unload" file in the Windows folder, or the provisioning documents in the application
// manager's folder. The paths serve to watch a removal and to delete what it left behind, so only
// absolute device paths are taken; anything else is passed over.
#pragma once

#include <memory>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"

// ".unload" files larger than this are not read: a real one lists a program's files in a few
// kilobytes.
constexpr std::uint64_t kMaxCabListFileBytes = 16u << 20;

// The files a ".unload" file lists: UTF-16 text in which each file is "0", a line feed, a blank,
// its folder, a line feed, a blank, its name and a line feed. Names come without those delimiters;
// the list ends at the first entry that is cut short or has no name. Empty for a missing, empty,
// unreadable or oversized file.
std::vector<CString> readUnloadFileList(const std::shared_ptr<HalInterface>& hal, const CString& path);

// Appends the names of the provisioning document's file operations: each translated
// characteristic inside the "FileOperation" characteristic, other than "Delete". The document is
// UTF-8, or UTF-16LE when its second byte is 0. A second "FileOperation" inside the first ends
// the reading.
void readProvisioningFileList(const std::shared_ptr<HalInterface>& hal, const CString& path,
                              std::vector<CString>& files);
