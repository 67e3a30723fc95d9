// The temporary device root of one fuzz program: made when the program starts, named by
// KX_DEVICE_ROOT, removed when it ends.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/os/device/DeviceRoot.h"
#include "zellibs/zelutils/fs/AppFolders.h"

inline std::filesystem::path makeFuzzDeviceRoot(const char* prefix)
{
    static std::filesystem::path root;
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        std::abort();
    root = std::filesystem::canonical(pattern);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    });
    ::setenv("KX_DEVICE_ROOT", root.c_str(), 1);
    platform::resetDeviceRootForTests();
    return root;
}

// The same, with the process log in its folder "\logs": a fuzz program whose reader logs what it
// refuses keeps the log out of the way.
inline std::filesystem::path makeFuzzDeviceRootWithLog(const char* prefix)
{
    const std::filesystem::path root = makeFuzzDeviceRoot(prefix);
    std::filesystem::create_directories(root / "logs");
    AppFolders::instance().setLogFolder(u"\\logs", 0);
    return root;
}
