// The file-name filters of backup rules. Patterns know one wildcard, "*" (any run of characters,
// also none); every other character matches itself only, upper and lower case differing.
#pragma once

#include <vector>

#include "platform/base/CString.h"

bool matchWildcard(const CString& pattern, const CString& name);
// The most specific matching pattern decides (specificity: length minus the number of "*"): the
// name is taken when an include pattern matches and no exclude pattern is more specific than the
// best of them. On equal specificity the include wins.
bool matchesFilters(const CString& name, const std::vector<CString>& includes, const std::vector<CString>& excludes);
