// The Windows versions a project can require (project property MinOSVersion): kinds 0 to 31, their
// names and their version numbers (major, minor, service pack). Names compare without regard to
// case.
#pragma once

#include <cstdint>

#include "platform/base/CString.h"
#include "source/kx/core/model/VersionNumber.h"

constexpr std::int32_t OS_VERSION_UNKNOWN = 0;
constexpr std::int32_t OS_VERSION_LAST = 31;

// 0 for any name not in the table.
std::int32_t osVersionFromName(const CString& name);
// The name of kinds 0 to 31; any other kind is reported (DBGCHK) and gives an empty text.
CString osVersionName(std::int32_t kind);
// The version of kinds 1 to 31; kind 0 and any other kind are reported and give the empty list.
VersionNumber osVersionNumber(std::int32_t kind);
