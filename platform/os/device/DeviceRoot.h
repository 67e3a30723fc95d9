// The device root: the host folder that is the device's file system, and the mapping of
// device paths ("\\Windows\\x.dll", "/Storage Card/a") onto host paths below it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/WinTypes.h"

namespace platform {

// The host folder of the device root: $KX_DEVICE_ROOT, else "./device"; created on first use.
// Thread-safe; the returned path is absolute.
std::filesystem::path deviceRoot();
// Why the root cannot be the device's file system, naming it: "The device root /x is not a
// folder", "... cannot be made: <cause>", "... is not writable: <cause>" (nor readable); empty
// when it is a folder this process can list and write into.
std::string deviceRootProblem();
// "<root>/.device": the device's own state (profile, registry, process log); created on first use
// while the root is there.
std::filesystem::path deviceStateFolder();
// Forgets the cached root so that the next call reads KX_DEVICE_ROOT again (tests). Runs every
// hook registered with onDeviceRootReset, so caches of device state (profile, registry, attribute
// store) are dropped with it.
void resetDeviceRootForTests();
// Registers a function that drops state cached for the current root. Hooks run in registration
// order on each resetDeviceRootForTests, outside the root's own lock.
void onDeviceRootReset(std::function<void()> hook);

// Maps a device path onto its host path.
//  - "\" and "/" both separate; runs of them collapse; a relative path counts from the root.
//  - Each existing component is looked up without regard to case (an exact match wins);
//    components that do not exist keep the case given, so new names keep their case.
//  - "\Host" and below is the host folder of the running program when the program does not
//    lie under the root (see GetModuleFileNameW), but only for the program's own files: inside
//    a HostFolderAccess scope, or a path given to allowHostPathFromCommandLine. Elsewhere
//    "\Host" is a device folder like any other, below the root: names from packages, backups,
//    downloads, CAB files and scripts never reach the program's folder.
// Refusals, with the reason in GetLastError:
//  - ERROR_INVALID_PARAMETER: a null path;  ERROR_PATH_NOT_FOUND: an empty path;
//  - ERROR_ACCESS_DENIED: a "." or ".." component, a drive ("C:"), or a symbolic link whose
//    target lies outside the root;
//  - ERROR_INVALID_NAME: a character the device forbids in names (< > : " | ? * and codes below
//    32) or text that is not valid UTF-16;
//  - ERROR_FILENAME_EXCED_RANGE: more than MAX_PATH (260) units, or a component over 255 units
//    or over the host's 255 bytes in UTF-8 (89 three-byte characters): a name the host cannot
//    hold cannot exist, and is refused whatever was looked up before it.
// Missing components do not fail here: callers decide between "file" and "path" not found.
// The host path is for display and logs: the file functions act through the descriptors of a
// walk (platform/os/internal/PathWalk.h), never through this text, which a link swapped in
// afterwards could redirect.
bool mapDevicePath(LPCWSTR devicePath, std::filesystem::path& host);

// The device path ("\Windows\x.dll") of a host path under the root, or under the program's host
// folder seen as "\Host". False (ERROR_ACCESS_DENIED) for a host path outside both.
bool hostToDevicePath(const std::filesystem::path& host, std::u16string& devicePath);

// The host folder of the running program when it does not lie under the root (what "\Host"
// maps to); empty when the program lies under the root.
std::filesystem::path hostProgramFolder();

// While one lives, the paths this thread resolves may name the program's host folder as "\Host":
// made around the opens of the program's own files (its log, payload, self-copy, what it reads
// beside itself), never around a call that handles names from outside input.
class HostFolderAccess {
public:
    HostFolderAccess();
    ~HostFolderAccess();
    HostFolderAccess(const HostFolderAccess&) = delete;
    HostFolderAccess& operator=(const HostFolderAccess&) = delete;
};

// A path the user typed on the command line: it, what lies below it and the files beside it whose
// names begin with its name (a writer's temporary "<name>.tmp") reach the program's host folder as
// "\Host" from every thread for the rest of the process. Paths that do not start with "\Host"
// are ignored.
void allowHostPathFromCommandLine(std::u16string_view devicePath);
// Forgets the paths allowed above (tests).
void forgetHostPathsForTests();

// Tests only: a function run after every walk, before its caller acts on the result, with the
// host path walked; an empty function removes it.
void setResolveHookForTests(std::function<void(const std::filesystem::path&)> hook);

}  // namespace platform
