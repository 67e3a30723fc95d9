// Storage roots and byte sizes as the installer shows them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "source/kx/core/hal/HalInterface.h"

// The first of "Internal Storage", "Internal Memory", "Main Storage" that is not the name of one
// of the roots (compared exactly, leading separators aside); "\" when all three are.
CString pickInternalStorageName(const std::vector<CString>& roots);
// The longest storage root with which the path begins (without regard to case, '/' read as '\'),
// with '\' separators; empty when none. With `displayName` set, the root "\" is given as the
// internal storage name instead.
CString getStorageRootOfPath(const std::shared_ptr<HalInterface>& hal, const CString& path, bool displayName);
// "512 bytes", "1.50 kB", "3.0 MB", "2.00 GB": `precision` decimals (below 0: none, above 6: 2).
// Without `bytesUnit` a size below 1024 is given in kB. Units are translated.
CString formatByteSize(std::uint64_t size, int precision, bool bytesUnit);
