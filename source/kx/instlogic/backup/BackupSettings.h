// The backup settings file: "Option" elements start groups (attribute "name"), "ItemDesc"
// elements add rules to the latest group; every other element is ignored, wherever it stands.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/backup/BackupGroup.h"

// Appends the file's groups. False when the document is not well formed, an "Option" has no name
// or an empty one, or an "ItemDesc" comes before any "Option".
bool parseBackupSettings(const std::vector<std::uint8_t>& bytes, std::vector<BackupGroup>& groups);
// Reads the whole file through the device access first; false when it cannot be read.
bool readBackupSettings(const std::shared_ptr<HalInterface>& hal, const CString& path,
                        std::vector<BackupGroup>& groups);
// A pattern list split at every "," and ";": blanks around a pattern removed, empty items
// dropped, "*.*" taken as "*".
std::vector<CString> splitBackupPatterns(const CString& list);
// "[" and "]" become "<" and ">" (the path tokens), "\" becomes "/".
CString backupFolderText(const CString& folder);
