// Another product of the same installer family, opened by name: its installed log (none when the
// log file could not be read) and the actions asked of it, in the order they were added.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/CString.h"
#include "source/kx/instlogic/maintenance/ProductAction.h"

class InstalledLog;

struct InstalledProduct {
    std::shared_ptr<InstalledLog> log;
    CString name;
    std::vector<ProductAction> actions;
};
