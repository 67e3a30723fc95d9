// Reading a snapshot: the tree through the host folder (so that nothing the device hides from a
// listing escapes it), each entry's attributes and times through the device's own calls, and the
// registry through the device's registry API.
#include "common/DeviceSnapshot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <type_traits>

#include "common/DeviceSnapshotText.h"
#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/registry/Registry.h"

#include <openssl/evp.h>

namespace fs = std::filesystem;
using snapshot_text::utf8;

namespace {

// The device's own state (profile, registry store, attribute store) is no part of its tree.
constexpr const char* kStateFolder = ".device";

// Pairs a predefined root with the short name that begins its paths, the same spelling that
// ignoreKeys patterns must use.
struct RootKey {
    HKEY key;
    const char16_t* name;
};
const RootKey kRootKeys[] = {
        {HKEY_LOCAL_MACHINE, u"HKLM"},
        {HKEY_CURRENT_USER, u"HKCU"},
        {HKEY_CLASSES_ROOT, u"HKCR"},
        {HKEY_USERS, u"HKU"},
};

// An opened registry key, closed when it goes.
struct KeyCloser {
    // Roots are passed to readKey bare and are not closed; just the sub keys opened by name there
    // are wrapped in a KeyHandle.
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using KeyHandle = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// "\\Windows\\a.txt" of "Windows/a.txt".
std::u16string devicePathOf(const std::string& relative)
{
    // Bytes that are not UTF-8 become U+FFFD here, so two host names can end up with the same
    // device path.
    std::u16string path = u"\\" + snapshot_text::wide(relative);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    return path;
}

}  // namespace

// Fills one DeviceSnapshot in place as its friend. A listing, file or key that cannot be read
// becomes a line in problems_ and the walk goes on, so one bad entry does not hide the rest. The
// options must be in the snapshot before reading starts, because the walks consult them to skip
// ignored branches.
class DeviceSnapshotReader {
public:
    explicit DeviceSnapshotReader(DeviceSnapshot& snapshot) : s_(snapshot) { }

    void readTree()
    {
        // The root is asked for at this moment, so a snapshot follows whatever device is current
        // when it is taken.
        const fs::path root = platform::deviceRoot();
        readFolder(root, "");
    }

    void readRegistry()
    {
        for (const RootKey& root : kRootKeys)
            readKey(root.key, root.name);
    }

private:
    void problem(std::string text) { s_.problems_.push_back(std::move(text)); }

    // Lists one folder and hands its children to readEntry, which calls back here for subfolders.
    // `relative` is the host path below the root with "/" between names, and empty for the root
    // itself.
    void readFolder(const fs::path& host, const std::string& relative)
    {
        // With an error code the iterator reports failures instead of throwing. Names gathered
        // before a failure are still read below, and the problem line marks the listing as
        // incomplete.
        std::error_code ec;
        fs::directory_iterator it(host, ec);
        std::vector<fs::path> children;
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            children.push_back(it->path());
        if (ec)
            problem("cannot list " + utf8(devicePathOf(relative)) + ": " + ec.message());
        for (const fs::path& child : children) {
            const std::string name = child.filename().string();
            // Skipped at the top alone: a folder of the same name deeper down, such as
            // "Windows/.device", belongs to the tree.
            if (relative.empty() && name == kStateFolder)
                continue;
            readEntry(child, relative.empty() ? name : relative + "/" + name);
        }
    }

    void readEntry(const fs::path& host, const std::string& relative)
    {
        DeviceSnapshot::Entry entry;
        entry.devicePath = devicePathOf(relative);
        // Returning before the entry is inspected also drops what lies below an ignored folder,
        // since it is never descended into.
        if (snapshot_text::ignoredPath(entry.devicePath, s_.options_.ignorePaths))
            return;
        std::error_code ec;
        // Looks at the link itself, not its target. A link to a parent folder therefore cannot
        // send the walk round in circles, and a dangling link is still recorded.
        const fs::file_status status = fs::symlink_status(host, ec);
        using Kind = DeviceSnapshot::Entry::Kind;
        if (ec) {
            problem("cannot inspect " + utf8(entry.devicePath) + ": " + ec.message());
            return;
        }
        if (fs::is_symlink(status)) {
            entry.kind = Kind::Link;
            entry.linkTarget = fs::read_symlink(host, ec).string();
            if (ec)
                problem("cannot read the link " + utf8(entry.devicePath) + ": " + ec.message());
        } else if (fs::is_directory(status)) {
            entry.kind = Kind::Folder;
        } else if (fs::is_regular_file(status)) {
            entry.kind = Kind::File;
            readContent(host, entry);
            // After the content, so that the snapshot's own reading has already moved the access time.
            queryDevice(entry);
        } else {
            entry.kind = Kind::Special;
        }
        // The folder is queried after its contents have been walked. Its children may already be
        // in entries_ by then, but the map's order puts the folder ahead of them again.
        if (entry.kind == Kind::Folder) {
            readFolder(host, relative);
            queryDevice(entry);
        }
        // Keyed by the host path rather than the device path, so names that turn into the same
        // device path stay separate entries.
        s_.entries_.emplace(relative, std::move(entry));
    }

    // Reads the file once in blocks of kKeptBytes, feeding the digest, the size and the kept head
    // together. A file of 70000 bytes comes as 65536 and then 4464: the head takes the first block
    // whole and nothing of the second, while digest and size cover both.
    void readContent(const fs::path& host, DeviceSnapshot::Entry& entry)
    {
        // OpenSSL digests the bytes: the snapshot judges the platform, so it leans on no library
        // of ours above it.
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> digest(EVP_MD_CTX_new(), EVP_MD_CTX_free);
        EVP_DigestInit_ex(digest.get(), EVP_sha1(), nullptr);
        std::ifstream in(host, std::ios::binary);
        std::vector<char> buffer(DeviceSnapshot::kKeptBytes);
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually comes up short and sets the fail bit, yet its bytes count, so
            // gcount() decides how much to use and not the stream's state.
            const auto got = static_cast<size_t>(in.gcount());
            EVP_DigestUpdate(digest.get(), buffer.data(), got);
            const size_t keep = std::min(got, DeviceSnapshot::kKeptBytes - entry.head.size());
            entry.head.append(buffer.data(), keep);
            entry.size += got;
        }
        // A complete read ends at end of file. A file that did not open, or a read that broke off,
        // leaves eof clear.
        if (!in.eof()) {
            entry.unreadable = true;
            problem("cannot read " + utf8(entry.devicePath));
        }
        unsigned char value[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(digest.get(), value, &length);
        static const char hex[] = "0123456789ABCDEF";
        for (unsigned int i = 0; i < length; ++i) {
            // High half first, so the byte 0x3F gives "3F".
            entry.sha1 += hex[value[i] >> 4];
            entry.sha1 += hex[value[i] & 15];
        }
    }

    void queryDevice(DeviceSnapshot::Entry& entry) const
    {
        WIN32_FILE_ATTRIBUTE_DATA data {};
        // A failure is kept in the entry and not in problems_: attributes and times stay 0, and
        // two snapshots that meet the same error compare as equal on this point.
        if (!GetFileAttributesExW(entry.devicePath.c_str(), GetFileExInfoStandard, &data)) {
            entry.attributeError = GetLastError();
            return;
        }
        const auto value = [](const FILETIME& t) {
            // Joins the two 32-bit halves; the cast must come before the shift, or the high half
            // would be lost.
            return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
        };
        entry.attributes = data.dwFileAttributes;
        entry.creationTime = value(data.ftCreationTime);
        if (entry.kind == DeviceSnapshot::Entry::Kind::File) {
            entry.lastWriteTime = value(data.ftLastWriteTime);
            if (s_.options_.accessTime)
                entry.lastAccessTime = value(data.ftLastAccessTime);
        }
    }

    // Reads a key's values, then its sub keys, depth first. `path` is the readable name built on
    // the way down, while `key` is the open handle that the calls use.
    void readKey(HKEY key, const std::u16string& path)
    {
        if (snapshot_text::ignoredKey(path, s_.options_.ignoreKeys))
            return;
        // Creates the node even when the key holds no values, so that an empty key appearing or
        // vanishing still shows.
        DeviceSnapshot::Key& node = s_.keys_[path];
        readValues(key, path, node);
        for (const std::u16string& name : subKeyNames(key, path)) {
            const std::u16string subPath = path + u"\\" + name;
            HKEY opened = nullptr;
            const LONG result = RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &opened);
            if (result != ERROR_SUCCESS) {
                problem("cannot open the key " + utf8(subPath) + ": error " + std::to_string(result));
                continue;
            }
            // Stays open until the whole branch below has been read, then closes as the loop turn
            // ends.
            const KeyHandle sub(opened);
            readKey(sub.get(), subPath);
        }
    }

    void readValues(HKEY key, const std::u16string& path, DeviceSnapshot::Key& node)
    {
        DWORD maxName = 0, maxData = 0;
        LONG result = RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &maxName,
                                       &maxData, nullptr, nullptr);
        // The reported longest name leaves out its terminating zero, hence one unit more. The
        // extra data byte keeps the buffer from being empty.
        std::u16string name(maxName + 1, u'\0');
        std::vector<BYTE> data(maxData + 1);
        for (DWORD index = 0; result == ERROR_SUCCESS;) {
            // Both sizes go in as capacity and come back as the length used, so they must be set
            // afresh for each call.
            DWORD nameUnits = static_cast<DWORD>(name.size());
            DWORD size = static_cast<DWORD>(data.size());
            DWORD type = 0;
            result = RegEnumValueW(key, index, name.data(), &nameUnits, nullptr, &type, data.data(), &size);
            if (result == ERROR_MORE_DATA) {
                // The key changed since its sizes were read: grow and read the same value again.
                name.resize(std::max<size_t>(name.size() * 2, nameUnits + 1));
                data.resize(std::max<size_t>(data.size() * 2, size));
                result = ERROR_SUCCESS;
                continue;
            }
            if (result != ERROR_SUCCESS)
                break;
            // On success nameUnits excludes the terminating zero; the buffer beyond it may hold
            // remains of an earlier, longer name.
            node.values[name.substr(0, nameUnits)] = {type, std::vector<BYTE>(data.begin(), data.begin() + size)};
            ++index;
        }
        // Running out of items is the normal end. A failed RegQueryInfoKeyW skips the loop and is
        // reported here too.
        if (result != ERROR_NO_MORE_ITEMS)
            problem("cannot read the values of " + utf8(path) + ": error " + std::to_string(result));
    }

    // Collects the names before readKey opens any of them. On an error the names found so far are
    // returned and the problem is noted.
    std::vector<std::u16string> subKeyNames(HKEY key, const std::u16string& path)
    {
        std::vector<std::u16string> names;
        // A registry key name has at most 255 characters, so this holds the longest with its zero.
        char16_t name[256];
        for (DWORD index = 0;; ++index) {
            DWORD units = 256;
            const LONG result = RegEnumKeyExW(key, index, name, &units, nullptr, nullptr, nullptr, nullptr);
            if (result == ERROR_NO_MORE_ITEMS)
                break;
            if (result != ERROR_SUCCESS) {
                problem("cannot list the keys of " + utf8(path) + ": error " + std::to_string(result));
                break;
            }
            names.emplace_back(name, units);
        }
        return names;
    }

    DeviceSnapshot& s_;
};

DeviceSnapshot DeviceSnapshot::take(const DeviceSnapshotOptions& options)
{
    DeviceSnapshot snapshot;
    // Must come before the reader runs, since it takes its ignore lists and accessTime from here;
    // diff later uses the same copy.
    snapshot.options_ = options;
    DeviceSnapshotReader reader(snapshot);
    reader.readTree();
    reader.readRegistry();
    return snapshot;
}
