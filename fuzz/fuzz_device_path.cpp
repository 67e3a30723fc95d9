// Maps and walks arbitrary UTF-16 device paths under a fixed device root that holds a few folders
// and symbolic links pointing inside and outside it. Whenever a path maps, the host path (and
// every link on its way, dangling or not) must lie inside the root, and every descriptor the walk
// hands out must stand for a place inside the root and outside its state folder; a refusal must
// give one of the mapper's documented reasons.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzDeviceRoot.h"
#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/PathWalk.h"

namespace fs = std::filesystem;

namespace {

fs::path g_root;

bool within(const fs::path& path, const fs::path& base)
{
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    const fs::path relative = resolved.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// Every prefix of `host` below `base` that is a symbolic link must point inside `base`.
bool staysInside(const fs::path& host, const fs::path& base)
{
    fs::path prefix = base;
    for (const fs::path& part : host.lexically_relative(base)) {
        prefix /= part;
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(prefix, ec)))
            continue;
        const fs::path target = fs::read_symlink(prefix, ec);
        if (ec || !within(target.is_absolute() ? target : prefix.parent_path() / target, base))
            return false;
    }
    return within(host, base);
}

// The descriptors of a walk stand for places under `base`, never in the root's state folder.
bool descriptorsInside(const platform::ResolvedPath& path, const fs::path& base)
{
    for (const platform::WalkEntry* entry : {&path.target(), &path.named()}) {
        for (const int fd : {entry->folder.get(), entry->self.get()}) {
            if (fd < 0)
                continue;
            std::error_code ec;
            const fs::path place = fs::read_symlink(platform::descriptorPath(fd), ec);
            const fs::path relative = place.lexically_relative(base);
            const fs::path state = place.lexically_relative(g_root / ".device");
            if (ec || relative.empty() || *relative.begin() == ".." || (!state.empty() && *state.begin() != ".."))
                return false;
        }
    }
    return true;
}

// The first component of the device path is "Host" in any case.
bool startsWithHost(std::u16string_view path)
{
    const size_t start = path.find_first_not_of(u"\\/");
    if (start == std::u16string_view::npos)
        return false;
    const std::u16string_view first = path.substr(start, path.find_first_of(u"\\/", start) - start);
    if (first.size() != 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const char16_t c = first[i] >= u'a' && first[i] <= u'z' ? char16_t(first[i] - 32) : first[i];
        if (c != u"HOST"[i])
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_root = makeFuzzDeviceRoot("kx-fuzz-path");
    fs::create_directories(g_root / "Windows" / "Fonts");
    fs::create_directories(g_root / "Storage Card" / "Setup");
    fs::create_directories(g_root / "My Documents");
    std::ofstream(g_root / "Windows" / "coredll.dll") << "x";
    fs::create_directory_symlink("/", g_root / "out");
    fs::create_directory_symlink("../..", g_root / "Windows" / "up");
    fs::create_symlink("/nonexistent-kx/target", g_root / "Storage Card" / "dangle");
    fs::create_directory_symlink("Windows", g_root / "in");
    fs::create_symlink("coredll.dll", g_root / "Windows" / "core");
    fs::create_directory_symlink("../.device", g_root / "Windows" / "state");
    fs::create_symlink("loop", g_root / "loop");
    fs::create_directories(g_root / ".device");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::u16string path(size / 2, u'\0');
    std::memcpy(path.data(), data, path.size() * 2);
    // Nudge the fuzzer towards the fixture's names: a leading 0x01 unit reads as "\Windows\".
    if (!path.empty() && path[0] == 1)
        path.replace(0, 1, u"\\Windows\\");
    path.resize(std::char_traits<char16_t>::length(path.c_str()));  // the device reads up to the zero

    // Each path is mapped twice: as a name from outside, where "\Host" is a folder below the root
    // like any other, and as one of the program's own files, where it names the program's folder
    // when the program lies outside the root.
    for (const bool ownFiles : {false, true}) {
        std::optional<platform::HostFolderAccess> access;
        if (ownFiles)
            access.emplace();
        fs::path host;
        SetLastError(0);
        if (!platform::mapDevicePath(path.c_str(), host)) {
            const DWORD error = GetLastError();
            if (error != ERROR_PATH_NOT_FOUND && error != ERROR_ACCESS_DENIED && error != ERROR_INVALID_NAME &&
                error != ERROR_FILENAME_EXCED_RANGE)
                std::abort();
            return 0;
        }
        const fs::path programFolder = platform::hostProgramFolder();
        const bool fromHost = ownFiles && !programFolder.empty() && startsWithHost(path);
        const fs::path& base = fromHost ? programFolder : g_root;
        if (!staysInside(host, base))
            std::abort();
        platform::ResolvedPath resolved;
        if (!resolved.resolve(path.c_str()) || !descriptorsInside(resolved, base))
            std::abort();
    }
    return 0;
}
