// A named group of backup rules; the name is the group's top-level folder in the archive.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/backup/BackupRule.h"

struct BackupGroup {
    CString name;
    std::vector<BackupRule> rules;
};
