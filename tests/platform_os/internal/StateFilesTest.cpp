// A pipe or an oversized file in place of each file of the device's state folder: the call that
// reads or writes it returns at once with the answer its header documents, and the file stays
// as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "common/TempDeviceRoot.h"
#include "platform/os/device/DeviceProfile.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/PowerApi.h"
#include "platform/os/registry/Registry.h"
#include "platform_os/internal/ChildWithin.h"

namespace fs = std::filesystem;

namespace {

std::string expectCode(const char* call, long got, long expected)
{
    return got == expected
                   ? std::string()
                   : std::string(call) + " gave " + std::to_string(got) + ", not " + std::to_string(expected) + "; ";
}

// The registry reads as empty and refuses changes.
std::string registryUnreadable()
{
    HKEY key = nullptr;
    return expectCode("RegOpenKeyExW", RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"X", 0, 0, &key), ERROR_FILE_NOT_FOUND) +
           expectCode("RegSetValueExW", RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_BINARY, nullptr, 0),
                      ERROR_BADDB);
}

// Reads work; changes cannot be locked against other processes and are refused.
std::string registryUnlockable()
{
    HKEY key = nullptr;
    return expectCode("RegOpenKeyExW", RegOpenKeyExW(HKEY_LOCAL_MACHINE, nullptr, 0, 0, &key), ERROR_SUCCESS) +
           expectCode("RegSetValueExW", RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_BINARY, nullptr, 0),
                      ERROR_CANTWRITE);
}

// The lock file is never read: its size does not matter.
std::string registryWorks()
{
    return expectCode("RegSetValueExW", RegSetValueExW(HKEY_LOCAL_MACHINE, u"v", 0, REG_BINARY, nullptr, 0),
                      ERROR_SUCCESS);
}

// No stored attributes are seen and setting one fails.
std::string attributesRefused()
{
    std::string problems;
    if (SetFileAttributesW(u"\\a.txt", FILE_ATTRIBUTE_HIDDEN))
        problems += "SetFileAttributesW succeeded; ";
    else
        problems += expectCode("SetFileAttributesW", static_cast<long>(GetLastError()), ERROR_WRITE_FAULT);
    if (GetFileAttributesW(u"\\a.txt") & FILE_ATTRIBUTE_HIDDEN)
        problems += "the file reads as hidden; ";
    return problems;
}

std::string powerLogRefused()
{
    return expectCode("SetSystemPowerState", static_cast<long>(SetSystemPowerState(nullptr, POWER_STATE_RESET, 0)),
                      ERROR_WRITE_FAULT);
}

std::string profileDefaults()
{
    return expectCode("profileInt", static_cast<long>(platform::profileInt("Version", "Major", 6)), 6);
}

void makePipe(const fs::path& file, std::uintmax_t)
{
    ::mkfifo(file.c_str(), 0644);
}

// A sparse file one byte past the bound: large on paper, cheap on disk.
void makeOversized(const fs::path& file, std::uintmax_t bound)
{
    std::ofstream(file) << "[Version]\nMajor=9\n";
    fs::resize_file(file, bound + 1);
}

TEST(StateFiles, PipesAndOversizedFilesAreRefusedAtOnce)
{
    constexpr std::uintmax_t kMiB = 1 << 20;
    struct Case {
        const char* file;
        const char* kind;
        void (*make)(const fs::path&, std::uintmax_t);
        std::uintmax_t bound;
        std::string (*check)();
    } cases[] = {
            {"registry.reg", "pipe", makePipe, 0, registryUnreadable},
            {"registry.reg", "oversized", makeOversized, 256 * kMiB, registryUnreadable},
            {"registry.lock", "pipe", makePipe, 0, registryUnlockable},
            {"registry.lock", "oversized", makeOversized, 256 * kMiB, registryWorks},
            {"attributes", "pipe", makePipe, 0, attributesRefused},
            {"attributes", "oversized", makeOversized, 64 * kMiB, attributesRefused},
            {"attributes.lock", "pipe", makePipe, 0, attributesRefused},
            {"power.log", "pipe", makePipe, 0, powerLogRefused},
            {"profile.ini", "pipe", makePipe, 0, profileDefaults},
            {"profile.ini", "oversized", makeOversized, kMiB, profileDefaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " is a " + c.kind);
        TempDeviceRoot device;
        device.write("a.txt", "x");
        const fs::path file = device.host(".device") / c.file;
        fs::create_directories(file.parent_path());
        c.make(file, c.bound);
        platform::resetDeviceRootForTests();
        struct stat before { };
        ASSERT_EQ(::lstat(file.c_str(), &before), 0);

        EXPECT_EQ(inChildWithin(5, c.check), "");

        struct stat after { };
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }
}

}  // namespace
