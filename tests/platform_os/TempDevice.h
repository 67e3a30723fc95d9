// A fresh device root in a temporary folder for one test, with helpers to look at it from the host.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/device/DeviceRoot.h"

// The root is handed over in an environment variable, which the whole process shares, so only one
// object may live at a time.
class TempDevice {
public:
    TempDevice()
    {
        // mkdtemp writes the final name over the six X, so it needs a string it can modify.
        std::string pattern = (std::filesystem::temp_directory_path() / "kxdev-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        // Resolves links in the temporary path, so that root() is the real location.
        root_ = std::filesystem::canonical(root_);
        ::setenv("KX_DEVICE_ROOT", root_.c_str(), 1);
        platform::resetDeviceRootForTests();
    }
    ~TempDevice()
    {
        // Errors go into a code because a destructor must not throw.
        std::error_code ec;
        // A test may have taken rights from the root, and without them its content could not be
        // removed.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(root_, ec);
        ::unsetenv("KX_DEVICE_ROOT");
        // Comes after the variable is gone, so that no later test keeps this root.
        platform::resetDeviceRootForTests();
    }
    TempDevice(const TempDevice&) = delete;
    TempDevice& operator=(const TempDevice&) = delete;

    const std::filesystem::path& root() const { return root_; }

    // Writes a file below the root, creating its folders.
    void write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(root_ / relative); }
    std::string read(const std::string& relative) const
    {
        // A file that can't be opened reads as empty text; use exists() to tell the two apart.
        std::ifstream in(root_ / relative, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        // Looks at the link itself, so a dangling link counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(root_ / relative, ec));
    }
    // Writes "<root>/.device/profile.ini" and makes the platform read it again.
    void profile(const std::string& text) const
    {
        write(".device/profile.ini", text);
        platform::resetDeviceRootForTests();
    }

private:
    std::filesystem::path root_;
};
