// Selects the files of one backup rule on the target: walks the rule's folder through the device
// access into the rule's file tree, by the rule's filters, and takes each file once over all rules.
#pragma once

#include <set>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/backup/BackupRule.h"

// `folder` is the rule's folder, already expanded. `taken` holds the paths (with "/" separators,
// compared exactly) that are not to be saved: the installation's own files and what earlier rules
// took; each file taken here is added. A folder that cannot be listed contributes nothing; links
// are not followed.
void selectBackupFiles(HalInterface& hal, const CString& folder, BackupRule& rule, std::set<CString>& taken);
