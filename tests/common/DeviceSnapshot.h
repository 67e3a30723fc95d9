// The state of the emulated device at one moment, for tests that compare the device before and
// after an operation (or its undo): every folder, file and symbolic link under the root with its
// bytes, attributes and times as the device reports them, and every key and value of its registry.
// Two snapshots compare into a list of differences, each one readable line.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/WinTypes.h"

// What a snapshot reads.
struct DeviceSnapshotOptions {
    // Files' access times, compared only when both snapshots read them: reading a file moves its
    // access time on most mounts. Each file is read before its times are taken, so that under
    // relatime the snapshot's own reading has settled them; a file read for the first time in the
    // clock tick of its last write may still move once more.
    bool accessTime = false;
    // What a test expects to change, left out of the snapshot and the comparison, without regard to
    // case. Device paths ("\\Temp", "\\Windows\\setup.log") and registry keys
    // ("HKLM\\Software\\Cache", with the short root names HKLM, HKCU, HKCR, HKU) each name the entry
    // or key and everything below it; a trailing "*" makes the text a prefix ("\\Windows\\log*"
    // leaves out "\\Windows\\log1.txt" and "\\Windows\\logs\\a").
    std::vector<std::u16string> ignorePaths;
    std::vector<std::u16string> ignoreKeys;
};

// Orders paths folder by folder: every entry of a folder comes right after the folder itself
// ("a", "a/b", "a-b"), whatever characters its names hold.
template <typename Char, Char Separator> struct TreeOrder {
    bool operator()(std::basic_string_view<Char> a, std::basic_string_view<Char> b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](Char x, Char y) { return rank(x) < rank(y); });
    }
    bool operator()(const std::basic_string<Char>& a, const std::basic_string<Char>& b) const
    {
        return (*this)(std::basic_string_view<Char>(a), std::basic_string_view<Char>(b));
    }
    static unsigned long rank(Char c)
    {
        using Unit = std::make_unsigned_t<Char>;
        return c == Separator ? 0 : static_cast<unsigned long>(static_cast<Unit>(c)) + 1;
    }
};

class DeviceSnapshot {
public:
    // Bytes of each file kept beside its digest, so that a difference can name its first offset.
    static constexpr size_t kKeptBytes = 64 * 1024;

    // One folder, file, symbolic link or other host object under the root.
    struct Entry {
        enum class Kind { File, Folder, Link, Special };
        Kind kind = Kind::File;
        std::u16string devicePath;  // "\\Windows\\a.txt"; a host name that is not UTF-8 shows U+FFFD
        // As GetFileAttributesExW reports it (files and folders): the error when it fails. A folder's
        // last-write and access times follow its entries and its listings on the host and are not
        // kept; a file's access time only when the options ask for it.
        DWORD attributes = 0;
        DWORD attributeError = 0;
        ULONGLONG creationTime = 0;
        ULONGLONG lastWriteTime = 0;
        ULONGLONG lastAccessTime = 0;
        // Files: the bytes on the host.
        ULONGLONG size = 0;
        std::string sha1;  // upper-case hexadecimal
        std::string head;  // the first kKeptBytes bytes
        bool unreadable = false;
        // Links: the target as the link holds it; the link is never followed.
        std::string linkTarget;
    };
    struct Value {
        DWORD type = 0;
        std::vector<BYTE> data;
    };
    struct Key {
        std::map<std::u16string, Value> values;  // by name as stored; "" is the default value
    };
    // Entries by host path below the root ("Windows/a.txt"; the device's state folder ".device" is no
    // part of the tree), keys by path ("HKLM\\Software\\X").
    using Entries = std::map<std::string, Entry, TreeOrder<char, '/'>>;
    using Keys = std::map<std::u16string, Key, TreeOrder<char16_t, u'\\'>>;

    // Reads the device under the current root ($KX_DEVICE_ROOT). What cannot be read is listed in
    // problems(); a snapshot with problems never compares as unchanged.
    static DeviceSnapshot take(const DeviceSnapshotOptions& options = {});

    // What changed from `before` to `after`, in tree order: entries first, then registry keys.
    // Paths and keys ignored by either snapshot's options are left out.
    struct Difference {
        enum class Kind {
            Added,
            Removed,
            Replaced,  // a file became a folder, a link, ...
            Content,
            Attributes,
            CreationTime,
            LastWriteTime,
            LastAccessTime,
            LinkTarget,
            KeyAdded,
            KeyRemoved,
            ValueAdded,
            ValueRemoved,
            ValueChanged,
        };
        Kind kind;
        std::u16string where;  // the device path or the key path
        std::string line;      // UTF-8, one line
    };
    static std::vector<Difference> diff(const DeviceSnapshot& before, const DeviceSnapshot& after);

    const DeviceSnapshotOptions& options() const { return options_; }
    const Entries& entries() const { return entries_; }
    const Keys& keys() const { return keys_; }
    const std::vector<std::string>& problems() const { return problems_; }

private:
    friend class DeviceSnapshotReader;

    DeviceSnapshotOptions options_;
    Entries entries_;
    Keys keys_;
    std::vector<std::string> problems_;
};

// Success when the two snapshots are complete and equal; otherwise every difference and problem
// in the message, one a line.
::testing::AssertionResult sameDevice(const DeviceSnapshot& before, const DeviceSnapshot& after);
// Takes a snapshot now, with the options of `before`, and compares it with `before`.
::testing::AssertionResult deviceUnchanged(const DeviceSnapshot& before);

#define EXPECT_DEVICE_UNCHANGED(before) EXPECT_TRUE(deviceUnchanged(before))
