/*
 * Checks that DeviceSnapshot records the files and registry of a device and that comparing two
 * snapshots yields one exact text line for each change. The tests share one course: build a
 * temporary device, fill it, take a snapshot, change something through the host file system or the
 * device API, take another and compare the lines. The first snapshot has to come after the filling
 * and before the change. Other tests cover the order of the lines, the ignore lists, the failure
 * message, and large files and long values.
 */
#include "common/DeviceSnapshot.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/registry/Registry.h"
#include "platform/os/system/SystemApi.h"
#include "platform_os/registry/RegistryFixture.h"

namespace fs = std::filesystem;
using Kind = DeviceSnapshot::Difference::Kind;

namespace {

// SYSTEMTIME stops at milliseconds, so the finer part is added afterwards in units of 100 ns. The
// sum is made in 64 bits so that a carry out of the low half reaches the high one. With second 10
// and 1234567 extra units the time reads 10.1234567.
FILETIME fileTime(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second, DWORD extra100ns = 0)
{
    const SYSTEMTIME st {year, month, 0, day, hour, minute, second, 0};
    FILETIME ft {};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
    const ULONGLONG value = ((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime) + extra100ns;
    return FILETIME {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Times the base device gives its files. Access times lie ahead of every other time, where reading
// a file does not move them (relatime), so that both snapshots see the same ones.
const FILETIME kWritten = fileTime(2020, 1, 2, 3, 4, 5);
// All seven decimals differ from zero, so a line that dropped or rounded digits would not match.
const FILETIME kRewritten = fileTime(2021, 6, 7, 8, 9, 10, 1234567);
const FILETIME kAccessed = fileTime(2100, 1, 1, 0, 0, 0);
const FILETIME kAccessedAgain = fileTime(2101, 2, 3, 4, 5, 6);

// A null time leaves that time of the file as it is, which lets a case move the access time or the
// last-write time alone. The path is one of the device, not of the host.
void setTimes(const char16_t* path, const FILETIME* access, const FILETIME* write)
{
    HANDLE file = CreateFileW(path, FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // Leaves only this helper when it fails; the calling test goes on, with the failure recorded.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, access, write));
    CloseHandle(file);
}

// Works for new and existing keys alike, so it both adds values and overwrites them. The bytes are
// stored as given: the caller decides whether a text has its terminating zero, and type and data
// need not agree.
void setValue(HKEY root, const char16_t* path, const char16_t* name, DWORD type, const std::vector<BYTE>& data)
{
    HKEY key = RegistryTest::createKey(root, path);
    EXPECT_EQ(RegistryTest::setBytes(key, name, type, data), ERROR_SUCCESS);
    RegCloseKey(key);
}

// Lowest byte first, the order in which REG_DWORD is stored: 42 becomes 2A 00 00 00.
std::vector<BYTE> dword(DWORD value)
{
    return {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
            static_cast<BYTE>(value >> 24)};
}

// Rewrites a file and puts its last-write time back, so that only its content differs.
void rewrite(const TempDeviceRoot& device, const std::string& relative, const std::string& content)
{
    // Must be read before the write, which moves it.
    const fs::file_time_type written = fs::last_write_time(device.host(relative));
    device.write(relative, content);
    fs::last_write_time(device.host(relative), written);
}

// A small device: two files with known times, an empty folder, a link, two registry keys.
void populate(const TempDeviceRoot& device)
{
    // 40 characters, with the digits at offsets 0 to 9 and the letters from 10 on. The expected
    // lines rely on this: replacing the "c" gives a difference at offset 12, and one character
    // more at the end gives offset 40.
    device.write("Windows/a.txt", "0123456789abcdefghijklmnopqrstuvwxyzABCD");
    device.write("Windows/b.txt", "bee");
    device.mkdir("Program Files");
    device.mkdir("Links");
    fs::create_symlink("../Windows/a.txt", device.host("Links/current"));
    // The times are set after the content, because writing would move them again.
    setTimes(u"\\Windows\\a.txt", &kAccessed, &kWritten);
    setTimes(u"\\Windows\\b.txt", &kAccessed, &kWritten);
    setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"Name", REG_SZ, RegistryTest::utf16Bytes(u"abc"));
    // Shown as "0x0000002A (42)" in the lines expected below.
    setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"Count", REG_DWORD, dword(42));
    RegCloseKey(RegistryTest::createKey(HKEY_CURRENT_USER, u"Software\\Old"));
}

// The default options leave access times out of the comparison, so a case that wants them has to
// pass these to both snapshots.
DeviceSnapshotOptions withAccessTimes()
{
    DeviceSnapshotOptions options;
    options.accessTime = true;
    return options;
}

// Keeps the order, so comparing the result with a list checks the number and the order of the
// differences as well as their text.
std::vector<std::string> linesOf(const std::vector<DeviceSnapshot::Difference>& differences)
{
    std::vector<std::string> lines;
    for (const auto& d : differences)
        lines.push_back(d.line);
    return lines;
}

}  // namespace

TEST(DeviceSnapshot, AnUntouchedDeviceGivesNoDifference)
{
    TempDeviceRoot device;
    populate(device);
    // Several folders deep, to have the walk go down more than one level.
    device.write("Windows/Fonts/deep/er/file.ttf", std::string(1000, 'f'));
    device.write("Windows/hidden.dat", "h");
    ASSERT_TRUE(SetFileAttributesW(u"\\Windows\\hidden.dat", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    // Leads out of the device into the host, where following it would list host files as part of
    // the device.
    fs::create_symlink("/etc", device.host("Links/outside"));
    fs::create_symlink("missing/target", device.host("Links/dangling"));
    // A pipe would block a reader forever: it is listed, never opened.
    ASSERT_EQ(::mkfifo(device.host("Windows/pipe").c_str(), 0600), 0);

    const DeviceSnapshot before = DeviceSnapshot::take();
    // Neither the pipe nor the two links that lead nowhere on the device may count as a problem.
    EXPECT_TRUE(before.problems().empty());
    // Only the earlier snapshot is passed, so the check takes the later one itself. The next line
    // makes the same comparison by hand.
    EXPECT_DEVICE_UNCHANGED(before);
    EXPECT_TRUE(DeviceSnapshot::diff(before, DeviceSnapshot::take()).empty());

    // The tree as the device sees it: no state folder, links not followed.
    EXPECT_EQ(before.entries().count(".device"), 0u);
    // This entry would exist if the link to "/etc" had been followed.
    EXPECT_EQ(before.entries().count("Links/outside/passwd"), 0u);
    // Ends the test if the entry is missing, since at() would throw for it. The link is kept with
    // its target as written, not resolved.
    ASSERT_EQ(before.entries().count("Links/outside"), 1u);
    EXPECT_EQ(before.entries().at("Links/outside").linkTarget, "/etc");
    EXPECT_EQ(before.entries().at("Windows/pipe").kind, DeviceSnapshot::Entry::Kind::Special);
    EXPECT_EQ(before.entries().at("Windows/hidden.dat").attributes, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
    // The two values are "Name" and "Count" from populate().
    EXPECT_EQ(before.keys().at(u"HKLM\\Software\\X").values.size(), 2u);
}

TEST(DeviceSnapshot, ReportsEachChangeOnceInOneReadableLine)
{
    // One row is one change made to a freshly filled device. The kind is checked only when a line
    // is expected, so for the access time that was not asked for it has no effect. The options go
    // to both snapshots.
    struct Case {
        const char* name;
        std::function<void(const TempDeviceRoot&)> change;
        Kind kind;
        std::string line;  // empty: no difference
        DeviceSnapshotOptions options = {};
    } cases[] = {
            {"file added", [](auto& d) { d.write("Windows/new.txt", "new"); }, Kind::Added,
             "added file \\Windows\\new.txt (3 bytes)"},
            {"hidden file added",
             [](auto& d) {
                 // Two steps on the same new file must still give a single line, with the
                 // attribute named next to the size.
                 d.write("Windows/h.txt", "hh");
                 SetFileAttributesW(u"\\Windows\\h.txt", FILE_ATTRIBUTE_HIDDEN);
             },
             Kind::Added, "added file \\Windows\\h.txt (2 bytes, HIDDEN)"},
            {"file removed", [](auto& d) { fs::remove(d.host("Windows/b.txt")); }, Kind::Removed,
             "removed file \\Windows\\b.txt (3 bytes)"},
            {"folder added", [](auto& d) { d.mkdir("Program Files/Tool"); }, Kind::Added,
             "added folder \\Program Files\\Tool"},
            {"folder removed", [](auto& d) { fs::remove(d.host("Program Files")); }, Kind::Removed,
             "removed folder \\Program Files"},
            {"link added", [](auto& d) { fs::create_symlink("../Program Files", d.host("Links/new")); }, Kind::Added,
             "added link \\Links\\new → \"../Program Files\""},
            {"content of the same size",
             [](auto& d) { rewrite(d, "Windows/a.txt", "0123456789abXdefghijklmnopqrstuvwxyzABCD"); }, Kind::Content,
             "changed \\Windows\\a.txt: content differs at offset 12 (size 40)"},
            {"content grown", [](auto& d) { rewrite(d, "Windows/a.txt", "0123456789abcdefghijklmnopqrstuvwxyzABCDE"); },
             Kind::Content, "changed \\Windows\\a.txt: content differs at offset 40 (size 40 → 41)"},
            {"content cut", [](auto& d) { rewrite(d, "Windows/b.txt", ""); }, Kind::Content,
             "changed \\Windows\\b.txt: content differs at offset 0 (size 3 → 0)"},
            {"hidden", [](auto&) { SetFileAttributesW(u"\\Windows\\a.txt", FILE_ATTRIBUTE_HIDDEN); }, Kind::Attributes,
             "changed \\Windows\\a.txt: attributes NORMAL → HIDDEN"},
            {"read-only", [](auto&) { SetFileAttributesW(u"\\Windows\\a.txt", FILE_ATTRIBUTE_READONLY); },
             Kind::Attributes, "changed \\Windows\\a.txt: attributes NORMAL → READONLY"},
            {"folder hidden", [](auto&) { SetFileAttributesW(u"\\Program Files", FILE_ATTRIBUTE_HIDDEN); },
             Kind::Attributes, "changed \\Program Files: attributes DIRECTORY → HIDDEN|DIRECTORY"},
            {"last-write time", [](auto&) { setTimes(u"\\Windows\\a.txt", nullptr, &kRewritten); }, Kind::LastWriteTime,
             "changed \\Windows\\a.txt: last-write time 2020-01-02 03:04:05.0000000 → 2021-06-07 08:09:10.1234567"},
            {"access time not asked for", [](auto&) { setTimes(u"\\Windows\\a.txt", &kAccessedAgain, nullptr); },
             Kind::LastAccessTime, ""},
            {"access time", [](auto&) { setTimes(u"\\Windows\\a.txt", &kAccessedAgain, nullptr); },
             Kind::LastAccessTime,
             "changed \\Windows\\a.txt: access time 2100-01-01 00:00:00.0000000 → 2101-02-03 04:05:06.0000000",
             withAccessTimes()},
            {"file replaced by a folder",
             [](auto& d) {
                 // The name stays while the kind of entry changes, which has to come out as one
                 // replacement and not as a removal plus an addition.
                 fs::remove(d.host("Windows/b.txt"));
                 d.mkdir("Windows/b.txt");
             },
             Kind::Replaced, "changed \\Windows\\b.txt: file → folder"},
            {"link retargeted",
             [](auto& d) {
                 // A link can't be created over an existing name, so the old one goes first. Both
                 // snapshots then hold a link of that name, and only its target differs.
                 fs::remove(d.host("Links/current"));
                 fs::create_symlink("../Windows/b.txt", d.host("Links/current"));
             },
             Kind::LinkTarget, "changed \\Links\\current: link target \"../Windows/a.txt\" → \"../Windows/b.txt\""},
            {"key added", [](auto&) { RegCloseKey(RegistryTest::createKey(HKEY_LOCAL_MACHINE, u"Software\\New")); },
             Kind::KeyAdded, "added key HKLM\\Software\\New"},
            {"key removed", [](auto&) { RegDeleteKeyW(HKEY_CURRENT_USER, u"Software\\Old"); }, Kind::KeyRemoved,
             "removed key HKCU\\Software\\Old"},
            {"value added",
             [](auto&) {
                 // The line shows the stored text: "%windir%" is not expanded, and the inner
                 // quotes are escaped with a backslash.
                 setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"Path", REG_EXPAND_SZ,
                          RegistryTest::utf16Bytes(u"%windir%\\x \"q\""));
             },
             Kind::ValueAdded, "added value HKLM\\Software\\X [Path] REG_EXPAND_SZ \"%windir%\\x \\\"q\\\"\""},
            {"default value added",
             [](auto&) { setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"", REG_SZ, RegistryTest::utf16Bytes(u"d")); },
             Kind::ValueAdded, "added value HKLM\\Software\\X (default) REG_SZ \"d\""},
            {"text without its zero added",
             [](auto&) {
                 // Passing false leaves out the terminating zero, which the line has to mention,
                 // as the text alone would look like a normal "ab".
                 setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"Raw", REG_SZ, RegistryTest::utf16Bytes(u"ab", false));
             },
             Kind::ValueAdded, "added value HKLM\\Software\\X [Raw] REG_SZ \"ab\" (no terminating zero)"},
            {"list added",
             [](auto&) {
                 // The length is given because the text has zeros inside and would otherwise end
                 // after "a". The four characters are a, 0, b, 0; utf16Bytes adds one more zero,
                 // which ends the list, so the line shows two at its end.
                 setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"List", REG_MULTI_SZ,
                          RegistryTest::utf16Bytes(std::u16string(u"a\0b\0", 4)));
             },
             Kind::ValueAdded, "added value HKLM\\Software\\X [List] REG_MULTI_SZ \"a\\0b\\0\\0\""},
            {"named value removed",
             [](auto&) {
                 // Opens the key that populate() made, as deleting a value needs a handle to its
                 // key.
                 HKEY key = RegistryTest::createKey(HKEY_LOCAL_MACHINE, u"Software\\X");
                 RegDeleteValueW(key, u"Count");
                 RegCloseKey(key);
             },
             Kind::ValueRemoved, "removed value HKLM\\Software\\X [Count] REG_DWORD 0x0000002A (42)"},
            {"value bytes changed",
             [](auto&) {
                 // Written as "name" but reported as "Name": value names ignore case, so this
                 // changes the existing value instead of adding a second one, and the first
                 // spelling is kept.
                 setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"name", REG_SZ, RegistryTest::utf16Bytes(u"abd"));
             },
             Kind::ValueChanged, "changed value HKLM\\Software\\X [Name]: REG_SZ \"abc\" → REG_SZ \"abd\""},
            {"value type changed",
             [](auto&) { setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"Count", REG_BINARY, dword(42)); },
             Kind::ValueChanged,
             "changed value HKLM\\Software\\X [Count]: REG_DWORD 0x0000002A (42) → REG_BINARY 2A 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each row, so that no change carries over into the next one.
        TempDeviceRoot device;
        populate(device);
        const DeviceSnapshot before = DeviceSnapshot::take(c.options);
        c.change(device);
        const auto differences = DeviceSnapshot::diff(before, DeviceSnapshot::take(c.options));
        // There is no first difference to look at in this case, so the check of the kind below
        // must be skipped.
        if (c.line.empty()) {
            EXPECT_EQ(linesOf(differences), std::vector<std::string>());
            continue;
        }
        // Stops the test when the list is not exactly this one line, which keeps the index 0 below
        // valid.
        ASSERT_EQ(linesOf(differences), std::vector<std::string> {c.line});
        EXPECT_EQ(differences[0].kind, c.kind);
    }
}

// Files come before the registry. Within each, a parent comes before its content, and added and
// removed entries are merged by name instead of being grouped by kind.
TEST(DeviceSnapshot, ListsEverythingBelowAnAddedFolderOrRemovedKeyInTreeOrder)
{
    TempDeviceRoot device;
    populate(device);
    const DeviceSnapshot before = DeviceSnapshot::take();
    // The name is chosen to tell tree order from plain text order. "-" sorts before both "/" and
    // "\", so comparing whole paths would put "App-x.txt" between the folder "App" and its
    // content. The expected list has all of "App" first. The key "App-x" below does the same for
    // the registry.
    device.write("Program Files/App-x.txt", "x");
    device.write("Program Files/App/sub/b.txt", "bb");
    device.write("Program Files/App/a.txt", "a");
    // Creates "App" as well as "App\Sub", so it accounts for two key lines and one value line. The
    // eight bytes are the number 1, lowest byte first.
    setValue(HKEY_LOCAL_MACHINE, u"Software\\App\\Sub", u"V", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0});
    RegCloseKey(RegistryTest::createKey(HKEY_LOCAL_MACHINE, u"Software\\App-x"));
    // The key takes its two values with it, and each gets its own line after that of the key. They
    // come in name order, "Count" before "Name", although populate() sets "Name" first.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\X");

    EXPECT_EQ(linesOf(DeviceSnapshot::diff(before, DeviceSnapshot::take())),
              (std::vector<std::string> {
                      "added folder \\Program Files\\App",
                      "added file \\Program Files\\App\\a.txt (1 bytes)",
                      "added folder \\Program Files\\App\\sub",
                      "added file \\Program Files\\App\\sub\\b.txt (2 bytes)",
                      "added file \\Program Files\\App-x.txt (1 bytes)",
                      "added key HKLM\\Software\\App",
                      "added key HKLM\\Software\\App\\Sub",
                      "added value HKLM\\Software\\App\\Sub [V] REG_QWORD 0x0000000000000001 (1)",
                      "added key HKLM\\Software\\App-x",
                      "removed key HKLM\\Software\\X",
                      "removed value HKLM\\Software\\X [Count] REG_DWORD 0x0000002A (42)",
                      "removed value HKLM\\Software\\X [Name] REG_SZ \"abc\"",
              }));
}

TEST(DeviceSnapshot, CheckFailsWithEveryDifferenceInItsMessage)
{
    TempDeviceRoot device;
    populate(device);
    const DeviceSnapshot before = DeviceSnapshot::take();
    device.write("Windows/new.txt", "new");
    setValue(HKEY_LOCAL_MACHINE, u"Software\\X", u"Count", REG_DWORD, dword(7));

    // Called directly because the result is wanted as a value: the check has to fail here without
    // failing the test.
    const ::testing::AssertionResult result = deviceUnchanged(before);
    EXPECT_FALSE(result);
    // The whole message is compared, including the count in its heading, the indent of two spaces
    // and the line break after the last entry.
    EXPECT_STREQ(result.message(),
                 "the device changed (2 differences):\n"
                 "  added file \\Windows\\new.txt (3 bytes)\n"
                 "  changed value HKLM\\Software\\X [Count]: REG_DWORD 0x0000002A (42) → REG_DWORD 0x00000007 (7)\n");
}

TEST(DeviceSnapshot, IgnoreListLeavesOutPathsPrefixesAndKeys)
{
    // The lines that the changes below can produce, one name for each, so that a row can list just
    // those its ignore lists let through. The first row, which ignores nothing, expects all
    // twelve.
    const std::string temp = "added folder \\Temp", tempFile = "added file \\Temp\\x.tmp (2 bytes)",
                      temporary = "added folder \\Temporary", temporaryFile = "added file \\Temporary\\y.txt (2 bytes)",
                      log = "added file \\Windows\\log1.txt (2 bytes)", logs = "added folder \\Windows\\logs",
                      logsFile = "added file \\Windows\\logs\\a.txt (2 bytes)",
                      content = "changed \\Windows\\a.txt: content differs at offset 0 (size 40 → 2)",
                      cache = "added key HKLM\\Software\\Cache", cacheSub = "added key HKLM\\Software\\Cache\\Sub",
                      cacheValue = "added value HKLM\\Software\\Cache\\Sub [V] REG_DWORD 0x00000001 (1)",
                      cacheX = "added key HKLM\\Software\\CacheX";
    // The rows show how an entry of the lists matches. Case does not matter, "/" and "\" are
    // equal, and doubled or trailing separators are dropped. An entry covers itself and all below
    // it, but not longer names: "\temp" hides "Temp\x.tmp" and keeps "Temporary". With "*" at the
    // end it covers each name that starts so: "/WINDOWS//log*" hides "log1.txt", "logs" and
    // "logs\a.txt".
    struct Case {
        const char* name;
        std::vector<std::u16string> paths, keys;
        std::vector<std::string> lines;
        // Written as a key of entries(), with "/" and no leading separator. It shows that an
        // ignored path is left out of the snapshot itself and not just out of the comparison.
        const char* unread = nullptr;  // an entry the later snapshot must not hold
        // The later snapshot then holds everything, and the difference must still be empty, so the
        // lists of the earlier snapshot have to apply to both sides.
        bool onlyBefore = false;       // the lists given to the first snapshot only
    } cases[] = {
            {"nothing ignored",
             {},
             {},
             {temp, tempFile, temporary, temporaryFile, content, log, logs, logsFile, cache, cacheSub, cacheValue,
              cacheX}},
            {"a folder, not its namesakes",
             {u"\\temp"},
             {},
             {temporary, temporaryFile, content, log, logs, logsFile, cache, cacheSub, cacheValue, cacheX},
             "Temp/x.tmp"},
            {"a prefix of names",
             {u"/WINDOWS//log*"},
             {},
             {temp, tempFile, temporary, temporaryFile, content, cache, cacheSub, cacheValue, cacheX},
             "Windows/logs"},
            {"a file",
             {u"Windows\\A.TXT\\"},
             {},
             {temp, tempFile, temporary, temporaryFile, log, logs, logsFile, cache, cacheSub, cacheValue, cacheX},
             "Windows/a.txt"},
            {"a key, not its namesakes",
             {},
             {u"hklm\\software\\CACHE"},
             {temp, tempFile, temporary, temporaryFile, content, log, logs, logsFile, cacheX}},
            {"the whole tree", {u"\\"}, {u"HKLM\\Software\\Cache*"}, {}, "Windows"},
            {"given to the first snapshot only",
             {u"\\Temp", u"\\Temporary", u"\\Windows"},
             {u"HKLM"},
             {},
             nullptr,
             true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot device;
        populate(device);
        DeviceSnapshotOptions options;
        options.ignorePaths = c.paths;
        options.ignoreKeys = c.keys;
        const DeviceSnapshot before = DeviceSnapshot::take(options);
        // Also creates the folder "Temp", which gets a line of its own. The same goes for
        // "Temporary" and "Windows/logs".
        device.write("Temp/x.tmp", "xx");
        device.write("Temporary/y.txt", "yy");
        device.write("Windows/log1.txt", "ll");
        device.write("Windows/logs/a.txt", "aa");
        // Cuts 40 bytes to 2. The old content starts with "0" and the new one with "a", hence
        // offset 0.
        rewrite(device, "Windows/a.txt", "aa");
        // Gives three lines: the keys "Cache" and "Cache\Sub", and the value.
        setValue(HKEY_LOCAL_MACHINE, u"Software\\Cache\\Sub", u"V", REG_DWORD, dword(1));
        RegCloseKey(RegistryTest::createKey(HKEY_LOCAL_MACHINE, u"Software\\CacheX"));

        const DeviceSnapshot after = DeviceSnapshot::take(c.onlyBefore ? DeviceSnapshotOptions {} : options);
        EXPECT_EQ(linesOf(DeviceSnapshot::diff(before, after)), c.lines);
        // Null in the rows that ignore nothing, ignore only a key, or take the later snapshot
        // without lists.
        if (c.unread) {
            EXPECT_EQ(after.entries().count(c.unread), 0u);
        }
    }
}

TEST(DeviceSnapshot, NamesOutsideAsciiLargeFilesAndLongValues)
{
    TempDeviceRoot device;
    // Covers accented letters, Japanese and a character outside the 16-bit range, in a file name
    // here and in registry names and texts below.
    device.write("Données/Ärger 日本 😀.txt", "0123");
    // 3 MiB, far more than the 65536 bytes within which the lines give an exact offset.
    device.write("big.bin", std::string(3 * 1024 * 1024, '\0'));
    setValue(HKEY_LOCAL_MACHINE, u"Software\\Ünïcode", u"名前", REG_SZ, RegistryTest::utf16Bytes(u"😀"));
    // 40 bytes, 8 more than a line shows, so that the text has to be cut.
    std::vector<BYTE> blob(40, 0xAB);
    setValue(HKEY_LOCAL_MACHINE, u"Software\\Ünïcode", u"Blob", REG_BINARY, blob);
    const DeviceSnapshot before = DeviceSnapshot::take();
    EXPECT_DEVICE_UNCHANGED(before);
    ASSERT_EQ(before.entries().count("big.bin"), 1u);
    EXPECT_EQ(before.entries().at("big.bin").size, 3u * 1024 * 1024);
    // head -c 3145728 /dev/zero | sha1sum
    EXPECT_EQ(before.entries().at("big.bin").sha1, "1E5F8DEF40BB0CB0F7156B9C2BAB9EFB49CFB699");

    // The old four bytes are all kept, so the difference starts at offset 4, where the old content
    // ends.
    rewrite(device, "Données/Ärger 日本 😀.txt", "01234");
    setValue(HKEY_LOCAL_MACHINE, u"Software\\Ünïcode", u"名前", REG_SZ, RegistryTest::utf16Bytes(u"😀 ✓"));
    std::string changedLate(3 * 1024 * 1024, '\0');
    // Lies at 2097152, past the first 65536 bytes. The line can then say only that the difference
    // comes later, and it gives both SHA-1 sums to tell the contents apart, as the size is the
    // same.
    changedLate[2 * 1024 * 1024] = 1;
    rewrite(device, "big.bin", changedLate);
    // Past the 32 bytes shown, so the old and the new value print the same text and only the added
    // offset tells them apart.
    blob[35] = 0;
    setValue(HKEY_LOCAL_MACHINE, u"Software\\Ünïcode", u"Blob", REG_BINARY, blob);
    std::string shownBlob = "REG_BINARY AB";
    // Starts at 1 because the first "AB" is already in the text, which makes 32 in all.
    for (int i = 1; i < 32; ++i)
        shownBlob += " AB";
    shownBlob += " … (40 bytes)";
    EXPECT_EQ(linesOf(DeviceSnapshot::diff(before, DeviceSnapshot::take())),
              (std::vector<std::string> {
                      "changed \\Données\\Ärger 日本 😀.txt: content differs at offset 4 (size 4 → 5)",
                      // python3: hashlib.sha1(b"\0" * 2097152 + b"\1" + b"\0" * 1048575)
                      "changed \\big.bin: content differs after offset 65536 (size 3145728, SHA-1 "
                      "1E5F8DEF40BB0CB0F7156B9C2BAB9EFB49CFB699 → 8656619F59AE876550C9D418C844DDE47679B000)",
                      // The line shows the first 32 bytes, so it names where the bytes differ.
                      "changed value HKLM\\Software\\Ünïcode [Blob]: " + shownBlob + " → " + shownBlob +
                              " (bytes differ at offset 35)",
                      "changed value HKLM\\Software\\Ünïcode [名前]: REG_SZ \"😀\" → REG_SZ \"😀 ✓\"",
              }));

    std::string changedEarly(3 * 1024 * 1024, '\0');
    // Within the first 65536 bytes, so this time the line names the exact offset and needs no
    // sums.
    changedEarly[100] = 1;
    rewrite(device, "big.bin", changedEarly);
    // One more zero byte at the end: the start is the same, so the growth shows in the size and
    // the sum.
    const std::string grown(3 * 1024 * 1024 + 1, '\0');
    device.write("grown.bin", std::string(3 * 1024 * 1024, '\0'));
    // A new starting point, with the early change already in "big.bin". Putting the zeros back
    // below is therefore the change that gets reported.
    const DeviceSnapshot second = DeviceSnapshot::take();
    // Made before the change to "big.bin" but listed after it, as the lines follow the names and
    // not the order of the changes.
    rewrite(device, "grown.bin", grown);
    rewrite(device, "big.bin", std::string(3 * 1024 * 1024, '\0'));
    EXPECT_EQ(linesOf(DeviceSnapshot::diff(second, DeviceSnapshot::take())),
              (std::vector<std::string> {
                      "changed \\big.bin: content differs at offset 100 (size 3145728)",
                      "changed \\grown.bin: content differs after offset 65536 (size 3145728 → 3145729, SHA-1 "
                      "1E5F8DEF40BB0CB0F7156B9C2BAB9EFB49CFB699 → 2742F09DD969E64D4F424F031D65CE7F497095D0)",
              }));
}
