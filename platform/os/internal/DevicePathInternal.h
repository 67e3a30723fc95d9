// Helpers of the path mapping that the file functions share (not for use above the platform).
#pragma once

#include <filesystem>

namespace platform {

// A unit the device does not allow in a file name: < > : " | ? * and codes below 32.
bool isForbiddenNameUnit(char16_t unit);
// The folder of the device's own state under the root. It is no part of the device's file
// system: no device path reaches it (ERROR_ACCESS_DENIED) and no listing shows it.
inline constexpr const char* kStateFolderName = ".device";
// True when `path` is `base` or lies below it (both absolute and normal).
bool pathWithin(const std::filesystem::path& path, const std::filesystem::path& base);

}  // namespace platform
