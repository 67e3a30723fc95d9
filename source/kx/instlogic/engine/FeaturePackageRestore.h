// Puts a feature back on the target from its package, outside an installation run: a killed
// update deleted the feature's files before the new version was whole, and the next run brings the
// installed version back before anything else looks at the target.
#pragma once

#include "platform/base/CString.h"

class InstallerServices;

// Copies the feature at the project path from this installer's own source of its package, over
// whatever stands in its files' places. The project must hold the feature at that version and
// digest; false, with a log line, when it does not, when no source of it is known or when the copy
// fails. The path context's base folder must already be the installation's.
bool restoreFeatureFromPackage(InstallerServices& services, const CString& path, const CString& version,
                               const CString& digest);
