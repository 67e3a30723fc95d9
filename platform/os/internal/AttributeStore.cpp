#include "platform/os/internal/AttributeStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/DevicePathInternal.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

struct Store {
    std::mutex mutex;
    bool loaded = false;
    fs::file_time_type stamp {};
    std::uintmax_t size = 0;
    std::map<std::string, DWORD> entries;
};

Store& store()
{
    static Store s;
    return s;
}

fs::path storeFile()
{
    return deviceStateFolder() / "attributes";
}

// The key of a host path: its path relative to the root, or nothing outside the root.
std::optional<std::string> keyOf(const fs::path& host)
{
    const fs::path root = deviceRoot();
    const fs::path normal = host.lexically_normal();
    if (!pathWithin(normal, root))
        return std::nullopt;
    std::string key = normal.lexically_relative(root).generic_string();
    if (key.empty() || key == ".")
        return std::nullopt;
    while (!key.empty() && key.back() == '/')
        key.pop_back();
    return key;
}

// Exactly eight hex digits, as the store writes them.
bool parseBits(std::string_view hex, DWORD& bits)
{
    bits = 0;
    for (const char c : hex) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return false;
        bits = (bits << 4) | static_cast<DWORD>(digit);
    }
    return hex.size() == 8;
}

void loadIfChanged(Store& s, bool force)
{
    const fs::path file = storeFile();
    std::error_code ec;
    const fs::file_time_type stamp = fs::last_write_time(file, ec);
    if (ec) {
        s.entries.clear();
        s.loaded = true;
        s.size = 0;
        return;
    }
    const std::uintmax_t size = fs::file_size(file, ec);
    if (!force && s.loaded && stamp == s.stamp && size == s.size)
        return;
    s.entries.clear();
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != 8 || line.size() <= 9)
            continue;
        DWORD bits = 0;
        if (!parseBits(std::string_view(line).substr(0, 8), bits))
            continue;
        s.entries[line.substr(9)] = bits & kStoredAttributeMask;
    }
    s.loaded = true;
    s.stamp = stamp;
    s.size = size;
}

bool writeStore(Store& s)
{
    const fs::path file = storeFile();
    const fs::path temp = file.string() + ".tmp";
    std::ostringstream text;
    for (const auto& [key, bits] : s.entries) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(bits));
        text << hex << '\t' << key << '\n';
    }
    const std::string data = text.str();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n <= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    std::error_code ec;
    fs::rename(temp, file, ec);
    if (ec) {
        ::unlink(temp.c_str());
        return false;
    }
    s.stamp = fs::last_write_time(file, ec);
    s.size = data.size();
    return true;
}

// Runs a change of the entries under the cross-process lock, then writes the store.
bool change(const std::function<bool(std::map<std::string, DWORD>&)>& edit)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    const fs::path lockPath = deviceStateFolder() / "attributes.lock";
    const int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lockFd >= 0)
        ::flock(lockFd, LOCK_EX);
    loadIfChanged(s, true);
    bool ok = true;
    if (edit(s.entries))
        ok = writeStore(s);
    if (lockFd >= 0) {
        ::flock(lockFd, LOCK_UN);
        ::close(lockFd);
    }
    return ok;
}

bool isAtOrBelow(const std::string& key, const std::string& base)
{
    return key == base ||
           (key.size() > base.size() && key.compare(0, base.size(), base) == 0 && key[base.size()] == '/');
}

}  // namespace

DWORD storedAttributes(const fs::path& host)
{
    const auto key = keyOf(host);
    if (!key)
        return 0;
    Store& s = store();
    std::lock_guard lock(s.mutex);
    loadIfChanged(s, false);
    const auto it = s.entries.find(*key);
    return it == s.entries.end() ? 0 : it->second;
}

bool setStoredAttributes(const fs::path& host, DWORD bits)
{
    const auto key = keyOf(host);
    if (!key)
        return true;
    bits &= kStoredAttributeMask;
    return change([&](std::map<std::string, DWORD>& entries) {
        const auto it = entries.find(*key);
        if (bits == 0) {
            if (it == entries.end())
                return false;
            entries.erase(it);
            return true;
        }
        if (it != entries.end() && it->second == bits)
            return false;
        entries[*key] = bits;
        return true;
    });
}

void forgetStoredAttributes(const fs::path& host)
{
    const auto key = keyOf(host);
    if (!key)
        return;
    change([&](std::map<std::string, DWORD>& entries) {
        bool changed = false;
        for (auto it = entries.lower_bound(*key);
             it != entries.end() && it->first.compare(0, key->size(), *key) == 0;) {
            if (isAtOrBelow(it->first, *key)) {
                it = entries.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        return changed;
    });
}

void moveStoredAttributes(const fs::path& from, const fs::path& to)
{
    const auto fromKey = keyOf(from);
    if (!fromKey)
        return;
    const auto toKey = keyOf(to);
    change([&](std::map<std::string, DWORD>& entries) {
        bool changed = false;
        // Entries left at the target by a file removed behind the device's back do not apply.
        if (toKey && !isAtOrBelow(*toKey, *fromKey)) {
            for (auto it = entries.lower_bound(*toKey);
                 it != entries.end() && it->first.compare(0, toKey->size(), *toKey) == 0;) {
                if (isAtOrBelow(it->first, *toKey)) {
                    it = entries.erase(it);
                    changed = true;
                } else {
                    ++it;
                }
            }
        }
        std::map<std::string, DWORD> moved;
        for (auto it = entries.lower_bound(*fromKey);
             it != entries.end() && it->first.compare(0, fromKey->size(), *fromKey) == 0;) {
            if (isAtOrBelow(it->first, *fromKey)) {
                if (toKey)
                    moved[*toKey + it->first.substr(fromKey->size())] = it->second;
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
        for (auto& [key, bits] : moved) {
            entries[key] = bits;
            changed = true;
        }
        return changed;
    });
}

void resetAttributeStore()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.entries.clear();
}

}  // namespace platform
