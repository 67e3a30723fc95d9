// The device's own tools ("\Windows\wceload.exe", ...) and the one host program that stands in
// for all of them: CreateProcessW starts that program with the tool's mode as its first argument
// and the tool's arguments after it, with the same device root.
#pragma once

#include <filesystem>
#include <string_view>

namespace platform {

struct DeviceTool {
    std::u16string_view name;  // file name on the device, compared without regard to case
    const char* mode;          // the helper program's first argument
};

// One entry per tool the helper program has a mode for. The desktop's "msiexec.exe" and
// "RegAsm.exe" join here with their modes.
inline constexpr DeviceTool kDeviceTools[] = {
        {u"wceload.exe", "wceload"},
        {u"unload.exe", "unload"},
};

// The tool a program path names: a tool's file name alone or in "\Windows"; null for any other
// path (a program of ours under the root).
const DeviceTool* findDeviceTool(std::u16string_view program);

// The helper program's host path: "kxdevicetool" beside the running program when it is there,
// else the one the build wrote. Empty when neither exists.
std::filesystem::path deviceToolProgram();

}  // namespace platform
