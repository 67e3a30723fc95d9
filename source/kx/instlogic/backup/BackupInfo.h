// "info.xml" of a full backup: the backup format's version, the version of the program that made
// it and the features that were selected.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/core/model/VersionNumber.h"

class FeatureServices;

// The only backup version this installer writes and restores.
constexpr int kBackupVersion = 1;

struct BackupInfo {
    int backupVersion = 0;
    VersionNumber programVersion;
    std::vector<CString> features;  // not used by the restore
};

// "info" with "BackupVersion" 1, "ProgramVersion" in its dotted form and "Features" holding one
// "Feature" per name, as UTF-8 with a byte-order mark.
void writeBackupInfo(const VersionNumber& programVersion, const std::vector<CString>& features,
                     std::vector<std::uint8_t>& bytes);
// The same for the run's project version and selected features.
void writeBackupInfo(FeatureServices& run, std::vector<std::uint8_t>& bytes);
// False when the document is not well formed, a "ProgramVersion" text is no version, or no
// "BackupVersion" other than 0 was given. Other elements are ignored.
bool parseBackupInfo(const std::vector<std::uint8_t>& bytes, BackupInfo& info);
