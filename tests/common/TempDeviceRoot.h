// A fresh device root in a temporary folder for one test: KX_DEVICE_ROOT names it while the object
// lives (the root before it is named again afterwards), and host-side helpers lay out fixtures and
// read back what the code under test wrote. Test folders that need more (a process log inside the
// device, a reset of their own caches) derive from it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/DeviceRootScope.h"
#include "common/ProgramDeviceRoot.h"
#include "common/TestHelpers.h"
#include "platform/os/device/DeviceRoot.h"

class TempDeviceRoot {
public:
    explicit TempDeviceRoot(const std::string& prefix = "kxdev")
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) {
            // Without its own root a test would work on the default "./device": stop instead.
            std::perror("TempDeviceRoot: mkdtemp");
            std::abort();
        }
        root_ = std::filesystem::canonical(pattern);
        live().add(root_);
        scope_.emplace(root_);
    }
    virtual ~TempDeviceRoot()
    {
        removeTree(root_);
        live().drop(root_);
        scope_.reset();
    }
    TempDeviceRoot(const TempDeviceRoot&) = delete;
    TempDeviceRoot& operator=(const TempDeviceRoot&) = delete;

    const std::filesystem::path& root() const { return root_; }
    // Host path of a path relative to the root ("Windows/a.txt", ".device/profile.ini").
    std::filesystem::path host(const std::string& relative) const { return root_ / relative; }

    // Writes a file below the root, creating its folders.
    void write(const std::string& relative, const std::string& content) const
    {
        const std::filesystem::path path = host(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    void mkdir(const std::string& relative) const { std::filesystem::create_directories(host(relative)); }
    std::string read(const std::string& relative) const { return readHost(host(relative)); }
    // True also for a dangling symbolic link.
    bool exists(const std::string& relative) const
    {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(host(relative), ec));
    }

    // The files below a folder of the root as they are now, sorted, each as its path below that
    // folder and its size ("Tools/a.exe 67"): what a run placed there so far. A file that goes
    // while they are listed is left out.
    std::vector<std::string> filesBelow(const std::string& relative) const
    {
        std::vector<std::string> files;
        std::error_code ec;
        const std::filesystem::path top = host(relative);
        for (auto it = std::filesystem::recursive_directory_iterator(top, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_regular_file(ec)) {
                const std::uintmax_t size = it->file_size(ec);
                if (!ec)
                    files.push_back(it->path().lexically_relative(top).generic_string() + " " + std::to_string(size));
            }
            ec.clear();
        }
        std::sort(files.begin(), files.end());
        return files;
    }

    // Writes "<root>/.device/profile.ini" and makes the platform read the device again.
    void profile(const std::string& text) const
    {
        write(".device/profile.ini", text);
        platform::resetDeviceRootForTests();
    }

    // Copies a helper program or library built beside the test program onto the device; a fatal
    // failure when it was not built.
    void installHelper(const std::string& helper, const std::string& relative) const
    {
        std::filesystem::path source;
        ASSERT_TRUE(findTestHelper(helper, source));
        const std::filesystem::path target = host(relative);
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    }

    // Read in blocks: a byte at a time costs minutes for a program's file under the sanitizers.
    static std::string readHost(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::string content;
        char block[65536];
        while (in.read(block, sizeof block) || in.gcount() > 0)
            content.append(block, static_cast<size_t>(in.gcount()));
        return content;
    }

private:
    // Tests make folders read-only to provoke errors: give them back before removing.
    static void removeTree(const std::filesystem::path& root)
    {
        std::error_code ec;
        const auto writable = [&ec](const std::filesystem::path& p) {
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        };
        writable(root);
        for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec))
                writable(it->path());
        }
        std::filesystem::remove_all(root, ec);
    }

    // The roots this process made and has not removed yet. A test body that ends its process with
    // exit() (a death test's child started anew, which built its fixture itself) skips the
    // fixture's end: the roots go at exit instead. A forked child's roots are its parent's, still
    // in use, and stay.
    class LiveRoots {
    public:
        void add(const std::filesystem::path& root)
        {
            const std::lock_guard lock(mutex_);
            roots_.push_back({::getpid(), root});
        }
        void drop(const std::filesystem::path& root)
        {
            const std::lock_guard lock(mutex_);
            std::erase_if(roots_, [&](const Root& r) { return r.path == root; });
        }
        void removeOwn()
        {
            const std::lock_guard lock(mutex_);
            for (const Root& r : roots_) {
                if (r.owner == ::getpid())
                    removeTree(r.path);
            }
            roots_.clear();
        }

    private:
        struct Root {
            pid_t owner;
            std::filesystem::path path;
        };
        std::mutex mutex_;
        std::vector<Root> roots_;
    };
    static LiveRoots& live()
    {
        static LiveRoots roots;
        // Registered once the list is made, so that it runs before the list's end.
        [[maybe_unused]] static const int registered = std::atexit([] { live().removeOwn(); });
        return roots;
    }

    std::filesystem::path root_;
    std::optional<DeviceRootScope> scope_;
};
