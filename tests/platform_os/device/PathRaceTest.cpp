// A link swapped in between the walk of a device path and its use. The walk's test hook puts a
// link to a folder outside the root in the place of the path's last component, or of the folder
// above it, right after the walk; the call must then act on what lies inside the root or fail,
// and leave the outside folder exactly as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/PathWalk.h"
#include "platform/os/process/ModuleApi.h"
#include "platform/os/process/ProcessApi.h"
#include "platform/os/system/VersionApi.h"
#include "platform_os/system/TinyImage.h"

namespace fs = std::filesystem;

namespace {

// What a call gives back when it read something that can only have come from outside the root.
constexpr DWORD kReadOutside = 0xDEAD;

// Every entry below a host folder: its mode and its bytes (or a link's target).
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        struct stat st { };
        ::lstat(it->path().c_str(), &st);
        std::string value = std::to_string(st.st_mode);
        if (S_ISREG(st.st_mode))
            value += ":" + TempDeviceRoot::readHost(it->path());
        else if (S_ISLNK(st.st_mode))
            value += "->" + fs::read_symlink(it->path()).string();
        entries[it->path().lexically_relative(folder).string()] = value;
    }
    return entries;
}

// A device whose folder "dir" has a counterpart beside the root. Each file outside would give
// itself away when a call reached it: other bytes, a loadable-looking library that does not load,
// a real program where the inside one is a script, a name that only exists outside.
class RaceDevice : public TempDeviceRoot {
public:
    RaceDevice() : outside_(root().string() + "-outside")
    {
        write("dir/file.txt", "inside");
        write("dir/target.txt", "old");
        write("dir/mod.dll", "MZ inside");
        write("dir/app.exe", "#!/bin/sh\nexit 0\n");
        write("dir/image.exe", TinyImage().text());
        write("dir/sub/inside.txt", "inside");
        fs::create_directories(outside_ / "sub");
        for (const char* name : {"file.txt", "target.txt", "image.exe", "only-outside.txt", "sub/only-outside.txt"})
            writeHost(outside_ / name, "marker");
        writeHost(outside_ / "mod.dll", std::string("\x7f"
                                                    "ELF",
                                                    4) +
                                                " not loadable");
        // The helpers are built beside the test program.
        const char* helpers = std::getenv("KX_TEST_HELPERS");
        const fs::path folder = helpers ? fs::path(helpers) : fs::read_symlink("/proc/self/exe").parent_path();
        fs::copy_file(folder / "kxcore_child", outside_ / "app.exe");
        fs::permissions(outside_ / "app.exe", fs::perms(0644));
        before_ = snapshot(outside_);
    }
    ~RaceDevice() override
    {
        platform::setResolveHookForTests({});
        std::error_code ec;
        fs::remove_all(outside_, ec);
    }

    // Once the walk of `trigger` (relative to the root) ends, `victim` is moved aside and a link to
    // its counterpart outside takes its place.
    void swapAfterWalkOf(const std::string& trigger, const std::string& victim)
    {
        const fs::path walked = host(trigger);
        const fs::path entry = host(victim);
        const fs::path target = victim == "dir" ? outside_ : outside_ / entry.lexically_relative(host("dir"));
        platform::setResolveHookForTests([this, walked, entry, target](const fs::path& path) {
            if (path != walked || swapped_.exchange(true))
                return;
            std::error_code ec;
            fs::rename(entry, entry.string() + ".moved", ec);
            fs::create_symlink(target, entry);
        });
    }
    bool swapped() const { return swapped_; }
    bool outsideUnchanged() const { return snapshot(outside_) == before_; }

private:
    static void writeHost(const fs::path& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }

    fs::path outside_;
    std::map<std::string, std::string> before_;
    std::atomic<bool> swapped_ {false};
};

DWORD result(BOOL ok)
{
    return ok ? ERROR_SUCCESS : GetLastError();
}

DWORD readFile(const RaceDevice&)
{
    HANDLE h = CreateFileW(u"\\dir\\file.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    char buffer[16] = {};
    DWORD got = 0;
    ReadFile(h, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(h);
    return std::string(buffer, got) == "inside" ? ERROR_SUCCESS : kReadOutside;
}

DWORD writeFile(const char16_t* path, DWORD disposition)
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD put = 0;
    const BOOL ok = WriteFile(h, "new", 3, &put, nullptr);
    CloseHandle(h);
    return result(ok);
}

DWORD copyFrom(const RaceDevice& device)
{
    if (!CopyFileW(u"\\dir\\file.txt", u"\\copy.txt", FALSE))
        return GetLastError();
    return device.read("copy.txt") == "inside" ? ERROR_SUCCESS : kReadOutside;
}

DWORD list(const RaceDevice&)
{
    WIN32_FIND_DATAW data {};
    HANDLE search = FindFirstFileW(u"\\dir\\sub\\*", &data);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError();
    std::vector<std::u16string> names;
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names == std::vector<std::u16string> {u"inside.txt"} ? ERROR_SUCCESS : kReadOutside;
}

DWORD loadModule(const RaceDevice&)
{
    HMODULE module = LoadLibraryW(u"\\dir\\mod.dll");
    if (!module)
        return GetLastError();
    FreeLibrary(module);
    return ERROR_SUCCESS;
}

DWORD startProgram(const RaceDevice&)
{
    PROCESS_INFORMATION info {};
    if (!CreateProcessW(u"\\dir\\app.exe", nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
        return GetLastError();
    TerminateProcess(info.hProcess, 1);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return ERROR_SUCCESS;  // the program inside is a script: a start means the one outside ran
}

DWORD readVersion(const RaceDevice&)
{
    return GetFileVersionInfoSizeW(u"\\dir\\image.exe", nullptr) == TinyImage::kBlockLength ? ERROR_SUCCESS
                                                                                            : GetLastError();
}

}  // namespace

TEST(PathRace, ALinkSwappedInAfterTheWalkIsNeverFollowedOutOfTheRoot)
{
    const std::vector<DWORD> refused = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND};
    const std::vector<DWORD> refusedOrTaken = {ERROR_ACCESS_DENIED, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
                                               ERROR_ALREADY_EXISTS};
    struct Case {
        const char* what;
        const char* trigger;  // the path (relative to the root) after whose walk the swap happens
        std::function<DWORD(const RaceDevice&)> call;
        std::vector<DWORD> failures;  // what the call may answer besides success
        bool successAllowed = true;   // false: success itself would show the call went outside
    } cases[] = {
            {"open and read", "dir/file.txt", readFile, refused},
            {"replace", "dir/file.txt", [](const RaceDevice&) { return writeFile(u"\\dir\\file.txt", CREATE_ALWAYS); },
             refused},
            {"create", "dir/new.txt", [](const RaceDevice&) { return writeFile(u"\\dir\\new.txt", OPEN_ALWAYS); },
             refused},
            {"delete", "dir/file.txt", [](const RaceDevice&) { return result(DeleteFileW(u"\\dir\\file.txt")); },
             refused},
            {"copy from", "dir/file.txt", copyFrom, refused},
            {"copy onto", "dir/target.txt",
             [](const RaceDevice&) { return result(CopyFileW(u"\\dir\\file.txt", u"\\dir\\target.txt", FALSE)); },
             refused},
            {"move from", "dir/file.txt",
             [](const RaceDevice&) { return result(MoveFileW(u"\\dir\\file.txt", u"\\dir\\moved.txt")); }, refused},
            {"move to", "dir/moved.txt",
             [](const RaceDevice&) { return result(MoveFileW(u"\\dir\\file.txt", u"\\dir\\moved.txt")); },
             refusedOrTaken},
            {"list", "dir/sub", list, refused},
            {"make a folder", "dir/newdir",
             [](const RaceDevice&) { return result(CreateDirectoryW(u"\\dir\\newdir", nullptr)); }, refusedOrTaken},
            {"set attributes", "dir/file.txt",
             [](const RaceDevice&) { return result(SetFileAttributesW(u"\\dir\\file.txt", FILE_ATTRIBUTE_READONLY)); },
             refused},
            {"load a module", "dir/mod.dll", loadModule, refused},
            {"start a program", "dir/app.exe", startProgram, {ERROR_ACCESS_DENIED, ERROR_BAD_EXE_FORMAT}, false},
            {"read a version", "dir/image.exe", readVersion, refused},
    };
    for (const auto& c : cases) {
        for (const bool leaf : {true, false}) {
            const std::string label = std::string(c.what) + (leaf ? ", its entry swapped" : ", its folder swapped");
            RaceDevice device;
            device.swapAfterWalkOf(c.trigger, leaf ? c.trigger : "dir");
            const DWORD answer = c.call(device);
            EXPECT_TRUE(device.swapped()) << label;
            EXPECT_TRUE(device.outsideUnchanged()) << label;
            if (answer == ERROR_SUCCESS) {
                EXPECT_TRUE(c.successAllowed) << label;
            } else {
                const bool expected = std::find(c.failures.begin(), c.failures.end(), answer) != c.failures.end();
                EXPECT_TRUE(expected) << label << ": error " << answer;
            }
        }
    }
}
