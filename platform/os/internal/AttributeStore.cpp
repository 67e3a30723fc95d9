#include "platform/os/internal/AttributeStore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/FolderIndex.h"
#include "platform/os/internal/UniqueFd.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/HostFile.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Far more than the entries of any device; a larger file is neither read nor written.
constexpr std::uintmax_t kMaxStoreBytes = std::uintmax_t {64} << 20;

struct Store {
    std::mutex mutex;
    bool loaded = false;
    bool usable = true;  // false: the file could not be read; changes are refused
    FileVersion stamp;
    FileVersion refused;  // the file last refused, said once on stderr
    std::map<std::string, DWORD> entries;
    // The place of the file followed since it was last looked at (see markStorePlace); none when
    // it cannot be followed, and the file is then looked at every time.
    std::optional<FolderMark> place;
};

std::atomic<std::uint64_t> g_looks {0};

Store& store()
{
    static Store s;
    return s;
}

void report(const std::string& text)
{
    std::fprintf(stderr, "attribute store: %s\n", text.c_str());
}

fs::path storeFile()
{
    return deviceStateFolder() / "attributes";
}

// The store file's path without making the state folder: reading needs none.
fs::path storeFileToRead()
{
    return deviceRoot() / kStateFolderName / "attributes";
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

// Follows the place of the store file: its folder when there is one, else the root, where that
// folder would appear. Any change there (the file replaced, written, removed; the folder made,
// moved or removed) shows against the mark.
std::optional<FolderMark> markStorePlace()
{
    const fs::path root = deviceRoot();
    UniqueFd folder(::open((root / kStateFolderName).c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid() && errno == ENOENT)
        folder.reset(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status { };
    if (!folder.valid() || ::fstat(folder.get(), &status) != 0)
        return std::nullopt;
    return markStateFolder(folder.get(), status);
}

void loadIfChanged(Store& s, bool force)
{
    // Unless something changed where the file lies, it is not looked at again; and at most once
    // per batch of checks (see CheckBatch.h).
    CheckBatch::Checks* const batch = force ? nullptr : CheckBatch::current();
    if (!force && s.loaded && ((batch && batch->storeLooked) || (s.place && unchangedSince({*s.place})))) {
        if (batch)
            batch->storeLooked = true;
        return;
    }
    if (batch)
        batch->storeLooked = true;
    s.place = markStorePlace();  // before the look: a change after it shows against the mark
    ++g_looks;
    const fs::path file = storeFileToRead();
    const FileVersion now = fileVersion(file);
    if (!force && s.loaded && now == s.stamp)
        return;
    s.entries.clear();
    s.loaded = true;
    s.usable = true;
    s.stamp = now;
    const StateFileText read = readStateFile(file, kMaxStoreBytes);
    if (read.status == StateFileText::Status::Missing)
        return;
    if (read.status == StateFileText::Status::Refused) {
        if (!(now == s.refused))
            report(read.reason + "; no attributes are read from it and changes are refused");
        s.refused = now;
        s.usable = false;
        return;
    }
    s.stamp = fileVersion(read.info);
    const std::string_view text = read.text;
    for (size_t start = 0; start < text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        DWORD bits = 0;
        if (line.size() <= 9 || line[8] != '\t' || !parseBits(line.substr(0, 8), bits))
            continue;
        s.entries[std::string(line.substr(9))] = bits & kStoredAttributeMask;
    }
}

bool writeStore(Store& s)
{
    std::string text;
    for (const auto& [key, bits] : s.entries) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X\t", static_cast<unsigned>(bits));
        text += hex;
        text += key;
        text += '\n';
    }
    if (text.size() > kMaxStoreBytes) {
        report("the change would make the file larger than " + std::to_string(kMaxStoreBytes) + " bytes");
        return false;
    }
    const fs::path file = storeFile();
    std::string reason;
    if (!replaceFileAtomically(file, text, reason)) {
        report(reason);
        return false;
    }
    s.stamp = fileVersion(file);
    return true;
}

// Runs a change of the entries under the cross-process lock, then writes the store.
bool change(const std::function<bool(std::map<std::string, DWORD>&)>& edit)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    std::string reason;
    const UniqueFd fileLock = lockStateFile(deviceStateFolder() / "attributes.lock", reason);
    if (!fileLock.valid()) {
        report(reason + "; changes are refused");
        return false;
    }
    loadIfChanged(s, true);
    if (!edit(s.entries))
        return true;
    if (s.usable && writeStore(s))
        return true;
    s.loaded = false;  // the entries hold a change the file does not: read the file again
    return false;
}

bool isAtOrBelow(const std::string& key, const std::string& base)
{
    return key == base ||
           (key.size() > base.size() && key.compare(0, base.size(), base) == 0 && key[base.size()] == '/');
}

bool holdsAtOrBelow(const std::map<std::string, DWORD>& entries, const std::string& key)
{
    for (auto it = entries.lower_bound(key); it != entries.end() && it->first.compare(0, key.size(), key) == 0; ++it) {
        if (isAtOrBelow(it->first, key))
            return true;
    }
    return false;
}

// True when the store, read again only when its file changed, holds no entry at all (as on most
// devices): then no path needs its key made. The cross-process lock is not taken.
bool storeIsEmpty()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    loadIfChanged(s, false);
    return s.entries.empty();
}

// True when the store, read again only when its file changed, holds an entry for `key`; the
// cross-process lock is not taken.
bool holdsEntry(const std::string& key)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    loadIfChanged(s, false);
    return s.entries.count(key) != 0;
}

// The same for an entry at or below either key (`second` may be none).
bool holdsEntryAtOrBelow(const std::string& first, const std::optional<std::string>& second)
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    loadIfChanged(s, false);
    return holdsAtOrBelow(s.entries, first) || (second && holdsAtOrBelow(s.entries, *second));
}

}  // namespace

DWORD storedAttributes(const fs::path& host)
{
    if (storeIsEmpty())
        return 0;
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
    bits &= kStoredAttributeMask;
    if (bits == 0 && storeIsEmpty())
        return true;  // nothing to drop: every new file of a product without attributes
    const auto key = keyOf(host);
    if (!key)
        return true;
    if (bits == 0 && !holdsEntry(*key))
        return true;  // nothing to drop: every new file of a product without attributes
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
    if (storeIsEmpty())
        return;
    const auto key = keyOf(host);
    if (!key || !holdsEntryAtOrBelow(*key, std::nullopt))
        return;  // nothing to drop: every file of a product without attributes removed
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
    if (storeIsEmpty())
        return;
    const auto fromKey = keyOf(from);
    if (!fromKey)
        return;
    const auto toKey = keyOf(to);
    if (!holdsEntryAtOrBelow(*fromKey, toKey))
        return;  // nothing to move or drop: every file put in place under its final name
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

std::uint64_t attributeStoreLooksForTests()
{
    return g_looks.load();
}

void resetAttributeStore()
{
    Store& s = store();
    std::lock_guard lock(s.mutex);
    s.loaded = false;
    s.place.reset();
    s.refused = FileVersion {};
    s.entries.clear();
}

}  // namespace platform
