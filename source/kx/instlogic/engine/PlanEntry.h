// How a feature that an update removes comes back when the update is rolled back: moved aside
// and moved back, or copied again from a kept package file, a payload entry or single files.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

struct PlanEntry {
    // Kinds of entry: the item map's kinds, a download becoming a move aside.
    static constexpr std::int32_t kMovedAside = 1;

    std::int32_t kind = 0;
    CString text;             // the item map's record text
    std::uint64_t value = 0;  // bytes
    bool unchanged = false;   // the update installs the same digest and version again
    CString packagePath;      // kept package files: the record text
};
