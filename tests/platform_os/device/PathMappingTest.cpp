/*
 * Checks how device paths, written with backslashes and UTF-16 names, turn into host paths below a
 * root folder, and how that root is chosen, created and reported when unusable. Each test makes
 * its own TempDeviceRoot, lays out files, folders or links in it, then calls the mapping directly
 * or through file calls and compares the resulting path or the thread's last error. The root, the
 * allowed "\Host" paths, the environment and the current folder outlive a single call, so tests
 * that change them reset or restore them in a set order.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"

namespace fs = std::filesystem;

namespace {

// Works on the text of the paths alone, so it also serves for files that do not exist and does not
// resolve links. The root itself gives ".", which is what the "\" case below expects.
std::string relativeTo(const fs::path& path, const fs::path& root)
{
    return path.lexically_relative(root).generic_string();
}

}  // namespace

// A component that exists takes the host's spelling, and one that does not is passed on as
// written. So "\PROGRAM FILES\setup\NewFile.TXT" gives "Program Files/Setup" from the disk and
// "NewFile.TXT" from the caller.
TEST(PathMapping, MapsSeparatorsCaseAndRelativePathsUnderTheRoot)
{
    TempDeviceRoot device;
    device.write("Windows/CoreLib.dll", "x");
    device.mkdir("Program Files/Setup");
    struct Case {
        const char16_t* path;
        const char* host;
    } cases[] = {
            {u"\\Windows\\CoreLib.dll", "Windows/CoreLib.dll"},
            {u"/windows/corelib.DLL", "Windows/CoreLib.dll"},        // existing names found without regard to case
            {u"\\\\Windows//\\CORELIB.dll", "Windows/CoreLib.dll"},  // runs of separators collapse
            {u"Windows\\CoreLib.dll", "Windows/CoreLib.dll"},        // relative counts from the root
            {u"\\PROGRAM FILES\\setup\\NewFile.TXT", "Program Files/Setup/NewFile.TXT"},  // new names keep their case
            {u"\\Missing\\Deeper\\File", "Missing/Deeper/File"},
            {u"/etc/passwd", "etc/passwd"},  // a leading "/" is the device's root
            {u"\\", "."},
    };
    for (const auto& c : cases) {
        fs::path host;
        // The assertion stops at the first refusal, because the host path compared next would then
        // mean nothing.
        ASSERT_TRUE(platform::mapDevicePath(c.path, host)) << c.host;
        EXPECT_EQ(relativeTo(host, device.root()), c.host);
    }
}

TEST(PathMapping, PrefersTheExactNameWhenSeveralDifferOnlyInCase)
{
    TempDeviceRoot device;
    // The two files can only exist side by side on a host file system that tells case apart.
    device.write("dir/readme", "lower");
    device.write("dir/README", "upper");
    fs::path host;
    ASSERT_TRUE(platform::mapDevicePath(u"\\dir\\README", host));
    EXPECT_EQ(host.filename(), "README");
    ASSERT_TRUE(platform::mapDevicePath(u"\\dir\\readme", host));
    EXPECT_EQ(host.filename(), "readme");
    // No entry is spelled "ReadMe", so both match only without regard to case. "README" wins
    // because 'R' (0x52) sorts before 'r' (0x72).
    ASSERT_TRUE(platform::mapDevicePath(u"\\dir\\ReadMe", host));
    EXPECT_EQ(host.filename(), "README");  // the smallest matching name, whatever the listing order
}

// Each refusal has its own error: access denied for dot components and drive prefixes, invalid
// name for forbidden characters, and separate ones for empty and overlong paths.
// "\Windows\..\..\x" and even "\Windows\.\x" are refused rather than normalised.
TEST(PathMapping, RefusesPathsThatLeaveTheRootOrUseForbiddenNames)
{
    TempDeviceRoot device;
    const std::u16string tooLong = u"\\" + std::u16string(260, u'a');
    // The limit counts one component: "bbb..." has 256 units and is refused, while lastLength
    // below has 255 and passes, although its whole path is 256 units long with the separator.
    const std::u16string longName = u"\\dir\\" + std::u16string(256, u'b');
    const std::u16string lastLength = u"\\" + std::u16string(255, u'c');
    // The path is an owned string because some cases are built at run time, such as the long names
    // and the lone surrogate, which cannot be written as a plain literal.
    struct Case {
        std::u16string path;
        DWORD error;
    } cases[] = {
            {u"\\..\\etc\\passwd", ERROR_ACCESS_DENIED},
            {u"\\Windows\\..\\..\\x", ERROR_ACCESS_DENIED},
            {u"\\Windows\\.\\x", ERROR_ACCESS_DENIED},
            {u"..", ERROR_ACCESS_DENIED},
            {u"C:\\Windows", ERROR_ACCESS_DENIED},
            {u"c:x", ERROR_ACCESS_DENIED},
            {u"\\C:\\Windows", ERROR_INVALID_NAME},
            {u"\\Windows\\a<b", ERROR_INVALID_NAME},
            {u"\\Windows\\a>b", ERROR_INVALID_NAME},
            {u"\\a\"b", ERROR_INVALID_NAME},
            {u"\\a|b", ERROR_INVALID_NAME},
            {u"\\a?b", ERROR_INVALID_NAME},
            {u"\\a*b", ERROR_INVALID_NAME},
            {u"\\a\tb", ERROR_INVALID_NAME},
            {std::u16string(u"\\a") + char16_t(0xD800) + u"b", ERROR_INVALID_NAME},  // a lone surrogate
            {u"", ERROR_PATH_NOT_FOUND},
            {tooLong, ERROR_FILENAME_EXCED_RANGE},
            {longName, ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        fs::path host;
        // Clears the error of the previous case; otherwise a refusal that set no error could pass
        // on a leftover value.
        SetLastError(0);
        EXPECT_FALSE(platform::mapDevicePath(c.path.c_str(), host)) << std::string(c.path.begin(), c.path.end());
        EXPECT_EQ(GetLastError(), c.error) << std::string(c.path.begin(), c.path.end());
    }
    fs::path host;
    EXPECT_TRUE(platform::mapDevicePath(lastLength.c_str(), host));  // 255 units is still a name
    EXPECT_FALSE(platform::mapDevicePath(nullptr, host));
    // The loop ended on ERROR_FILENAME_EXCED_RANGE, so this value has to come from the null path
    // itself.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// A name within the device's 255 units but over the host's 255 bytes cannot be held here: it is
// refused alike by the mapping, the queries and the creation, whatever was looked up before it
// (a missing name or an existing folder makes the walk answer from the folder's index instead).
TEST(PathMapping, NamesOverTheHostsByteLimitAreRefusedWhateverWasLookedUpBefore)
{
    const std::u16string threeBytes(85, u'\u4E2D');  // 255 bytes in UTF-8
    // The answer joins three results with spaces. "mapped 2 0" means the mapping succeeded, the
    // query found no such file (ERROR_FILE_NOT_FOUND is 2) and the creation worked; 206 is
    // ERROR_FILENAME_EXCED_RANGE. The "256 bytes" name has only 86 units, so it is the byte count
    // that refuses it.
    struct Name {
        const char* label;
        std::u16string name;
        const char* answer;  // mapping, attributes, creation
    } names[] = {
            {"255 bytes", threeBytes, "mapped 2 0"},
            {"256 bytes", threeBytes + u"a", "206 206 206"},
            {"89 three-byte characters", std::u16string(89, u'\u4E2D'), "206 206 206"},
            {"255 units of 765 bytes", std::u16string(255, u'\u4E2D'), "206 206 206"},
    };
    // What is looked up first: nothing, a missing name in the root, a missing name in "dir", "dir"
    // itself in another case, and a missing name one folder deeper. Each is combined with both
    // folders and all the names.
    const char16_t* const earlier[] = {nullptr, u"\\{", u"\\dir\\{", u"\\DIR", u"\\dir\\Sub\\x"};
    for (const char16_t* folder : {u"\\", u"\\dir\\"}) {
        for (const Name& n : names) {
            for (const char16_t* before : earlier) {
                // folder[1] is the terminating zero for "\" and 'd' for "\dir\", which tells the
                // two folders apart.
                SCOPED_TRACE(std::string(n.label) + " in " + (folder[1] ? "dir" : "the root") + " after " +
                             (before ? std::string(before, before + std::char_traits<char16_t>::length(before))
                                     : std::string("nothing")));
                // A fresh root for each combination, so that the lookup in `before` is the only
                // one that precedes the calls under test.
                TempDeviceRoot device;
                device.mkdir("dir/Sub");
                if (before)
                    GetFileAttributesW(before);
                const std::u16string path = folder + n.name;
                fs::path host;
                SetLastError(0);
                std::string answer = platform::mapDevicePath(path.c_str(), host) ? "mapped" : std::to_string(GetLastError());
                // The query has to come before the creation: once the file exists, the 255-byte
                // name would no longer answer "not found".
                EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
                answer += " " + std::to_string(GetLastError());
                const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
                // Success is written as 0 explicitly, since the last error is only meaningful here
                // after a failure.
                answer += " " + std::to_string(file == INVALID_HANDLE_VALUE ? GetLastError() : 0);
                if (file != INVALID_HANDLE_VALUE)
                    CloseHandle(file);
                EXPECT_EQ(answer, n.answer);
            }
        }
    }
}

// What counts is where a link ends, not that it is a link: relative and absolute targets inside
// the root are allowed, and those that end outside, loop or take too many steps give access
// denied.
TEST(PathMapping, NeverFollowsSymbolicLinksOutOfTheRoot)
{
    TempDeviceRoot device;
    // The sibling's name begins with the root's own name, so a bare comparison of leading
    // characters would take it for something inside the root.
    const fs::path outside = device.root().parent_path() / (device.root().filename().string() + "-outside");
    fs::create_directories(outside);
    device.mkdir("inside");
    fs::create_directory_symlink(outside, device.root() / "escape");
    fs::create_symlink(outside / "new.txt", device.root() / "dangling");  // its target does not exist yet
    fs::create_directory_symlink("inside", device.root() / "alias");
    // Counted from "inside", the first ".." reaches the root and the other two climb two levels
    // above it.
    fs::create_symlink("../../..", device.root() / "inside/up");
    fs::create_directory_symlink(device.root() / "inside", device.root() / "absolute");
    fs::create_symlink("loop", device.root() / "loop");
    // A chain of 41 links: a walk follows 40 at the most.
    for (int i = 0; i <= 40; ++i)
        fs::create_symlink(i == 40 ? std::string("inside") : "chain" + std::to_string(i + 1),
                           device.root() / ("chain" + std::to_string(i)));

    // chain0 needs 41 links to reach "inside" and is refused; chain1 needs exactly 40 and is
    // allowed, which pins the limit from both sides.
    struct Case {
        const char16_t* path;
        bool allowed;
    } cases[] = {
            {u"\\escape", false},           {u"\\escape\\file.txt", false},
            {u"\\ESCAPE\\file.txt", false}, {u"\\dangling", false},
            {u"\\inside\\up", false},       {u"\\alias\\file.txt", true},  // a link that stays inside is fine
            {u"\\absolute\\x", true},       {u"\\loop", false},
            {u"\\chain0", false},           {u"\\chain1\\x", true},
    };
    for (const auto& c : cases) {
        fs::path host;
        SetLastError(0);
        EXPECT_EQ(platform::mapDevicePath(c.path, host), c.allowed)
                << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
        if (!c.allowed) {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        }
    }
    std::error_code ec;
    // The folder lies beside the root, not in it, so it is removed separately. The error_code
    // overload keeps a failed removal from throwing.
    fs::remove_all(outside, ec);
}

// The state folder is refused by its name in any case, with either separator or as a relative
// path, and also when a link leads there, whether absolute ("state") or relative
// ("Windows/state").
TEST(PathMapping, TheDevicesStateFolderIsNoPartOfItsFileSystem)
{
    TempDeviceRoot device;
    device.write(".device/registry.reg", "kept");
    device.write("Windows/x.dll", "x");
    fs::create_directory_symlink(device.root() / ".device", device.root() / "state");
    fs::create_directory_symlink("../.device", device.root() / "Windows" / "state");
    for (const char16_t* path : {u"\\.device\\registry.reg", u"/.DEVICE", u".device", u"\\state\\registry.reg",
                                 u"\\Windows\\state", u"\\Windows\\STATE\\registry.reg"}) {
        fs::path host;
        SetLastError(0);
        EXPECT_FALSE(platform::mapDevicePath(path, host))
                << std::string(path, path + std::char_traits<char16_t>::length(path));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // A listing of the root shows the device's folders, not its state (nor a link into it).
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data {};
    HANDLE search = FindFirstFileW(u"\\*", &data);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    do {
        names.emplace_back(data.cFileName);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    // The exact comparison also shows that the root's listing has no "." or ".." entries.
    EXPECT_EQ(names, std::vector<std::u16string> {u"Windows"});
}

// "\Host" normally is a plain folder below the root. It stands for the program's folder while a
// HostFolderAccess exists on the calling thread, or for a path allowed from the command line.
TEST(PathMapping, HostFolderIsTheProgramsFolderOnlyForItsOwnFilesAndTypedPaths)
{
    TempDeviceRoot device;
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string narrow = exe.filename().string();
    // Widens byte by byte, which is right only as long as the program's file name is ASCII.
    const std::u16string name(narrow.begin(), narrow.end());
    // Allowed paths are kept outside the test, so they are cleared both before it and after the
    // last use.
    platform::forgetHostPathsForTests();
    platform::allowHostPathFromCommandLine(u"/HOST/typed");
    platform::allowHostPathFromCommandLine(u"\\Windows\\typed");  // not under "\Host": nothing to allow
    // With "typed" allowed, the path itself, anything below it and "typed.tmp" go to the program's
    // folder, in any case. "typ" and "typedx\below" merely share letters with it and stay below
    // the root.
    struct Case {
        std::u16string path;
        bool ownFiles;  // inside a HostFolderAccess
        fs::path expected;
    } cases[] = {
            {u"\\Host", false, device.root() / "Host"},
            {u"\\hOsT\\" + name, false, device.root() / "hOsT" / narrow},
            {u"Host/setup.kxres", false, device.root() / "Host" / "setup.kxres"},
            {u"\\Host\\typ", false, device.root() / "Host" / "typ"},
            {u"\\Host\\typedx\\below", false, device.root() / "Host" / "typedx" / "below"},
            {u"\\Windows\\typed", false, device.root() / "Windows" / "typed"},
            {u"\\Host", true, exe.parent_path()},
            {u"\\host\\" + name, true, exe},
            {u"\\host\\typed", false, exe.parent_path() / "typed"},
            {u"\\Host\\TYPED\\a\\b", false, exe.parent_path() / "TYPED" / "a" / "b"},
            {u"\\Host\\typed.tmp", false, exe.parent_path() / "typed.tmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path.begin(), c.path.end()) + (c.ownFiles ? " (own files)" : ""));
        // The optional lets a case hold the access or not; it is released at the end of each pass,
        // so that it does not carry over to the next case.
        std::optional<platform::HostFolderAccess> own;
        if (c.ownFiles)
            own.emplace();
        fs::path host;
        ASSERT_TRUE(platform::mapDevicePath(c.path.c_str(), host));
        EXPECT_EQ(host, c.expected);
    }
    // Another thread does not inherit the access.
    const platform::HostFolderAccess own;
    fs::path fromThread;
    // Joined before fromThread is read, so the result is complete and the two threads do not touch
    // it at once.
    std::thread([&] { platform::mapDevicePath(u"\\Host", fromThread); }).join();
    EXPECT_EQ(fromThread, device.root() / "Host");
    fs::path host;
    // ".." is refused even though this thread holds the access at this point.
    EXPECT_FALSE(platform::mapDevicePath(u"\\Host\\..\\x", host));
    platform::forgetHostPathsForTests();

    std::u16string devicePath;
    ASSERT_TRUE(platform::hostToDevicePath(exe, devicePath));
    EXPECT_EQ(devicePath, u"\\Host\\" + name);
    // The reverse mapping needs no existing file: nothing named "Windows" was made on this device.
    ASSERT_TRUE(platform::hostToDevicePath(device.root() / "Windows" / "x.dll", devicePath));
    EXPECT_EQ(devicePath, u"\\Windows\\x.dll");
    // "/" lies neither below the root nor in the program's folder, so it has no device path.
    EXPECT_FALSE(platform::hostToDevicePath("/", devicePath));
}

// Names from outside that spell "\Host" (in any case) are written below the root: nothing is
// made beside the program.
TEST(PathMapping, FilesNamedUnderHostAreWrittenBelowTheRoot)
{
    TempDeviceRoot device;
    const fs::path exe = fs::read_symlink("/proc/self/exe");
    const std::string base = exe.filename().string() + "-" + std::to_string(::getpid());  // nobody else's name
    const std::u16string name(base.begin(), base.end());
    // The folder is made with an odd spelling on purpose: "\Host", "\HOST" and "\host" must all
    // find this one, so the files are read back from "hOsT".
    ASSERT_TRUE(CreateDirectoryW(u"\\hOsT", nullptr));
    for (const std::u16string& path : {u"\\Host\\" + name, u"\\HOST\\" + name + u".new"}) {
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(file, "x", 1, &written, nullptr));
        CloseHandle(file);
    }
    EXPECT_TRUE(MoveFileW((u"\\Host\\" + name + u".new").c_str(), (u"\\host\\" + name + u".old").c_str()));
    EXPECT_EQ(device.read("hOsT/" + base), "x");
    EXPECT_EQ(device.read("hOsT/" + base + ".old"), "x");
    for (const char* suffix : {"", ".new", ".old"}) {
        const fs::path beside = exe.parent_path() / (base + suffix);
        EXPECT_FALSE(fs::exists(beside)) << beside;
        // Clears away a stray file when the check above fails; for a missing file it does nothing.
        fs::remove(beside);
    }
}

TEST(DeviceRoot, ComesFromTheEnvironmentAndIsCreatedOnFirstUse)
{
    TempDeviceRoot device;
    const fs::path nested = device.root() / "a" / "b";
    ::setenv("KX_DEVICE_ROOT", nested.c_str(), 1);
    // The root is remembered between calls, so a changed environment variable counts only after a
    // reset.
    platform::resetDeviceRootForTests();
    EXPECT_EQ(platform::deviceRoot(), nested);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_TRUE(fs::is_directory(platform::deviceStateFolder()));
    EXPECT_EQ(platform::deviceStateFolder(), nested / ".device");

    // Hooks stay registered for the life of the process: count in something that lives as long,
    // and register once, so that the test also holds when it is repeated in one process.
    static int resets = 0;
    // The comma expression runs the registration and then yields true; as the initialiser of a
    // static it runs once per process.
    static const bool registered = (platform::onDeviceRootReset([] { ++resets; }), true);
    ASSERT_TRUE(registered);
    // Compared with the count before, not with a fixed number, because resets in an earlier
    // repetition have been counted too.
    const int before = resets;
    platform::resetDeviceRootForTests();
    EXPECT_EQ(resets, before + 1);
}

// A root removed while the program runs (a device a test made and removed while a program it
// started still ends) is not made again by the program's writes of its state.
TEST(DeviceRoot, AStateWriteDoesNotMakeARemovedRootAgain)
{
    TempDeviceRoot device;
    const fs::path root = device.root() / "gone";
    const DeviceRootScope scope(root);
    // This first call makes both the root and its state folder; the call after the removal returns
    // the same path but makes neither.
    EXPECT_EQ(platform::deviceStateFolder(), root / ".device");
    EXPECT_TRUE(fs::is_directory(root / ".device"));
    fs::remove_all(root);
    EXPECT_EQ(platform::deviceStateFolder(), root / ".device");
    EXPECT_FALSE(fs::exists(root));
}

TEST(DeviceRoot, DefaultsToDeviceUnderTheCurrentFolder)
{
    TempDeviceRoot device;
    const fs::path before = fs::current_path();
    // The default is relative, so the current folder has to change before the reset and the first
    // deviceRoot() call that resolves it.
    fs::current_path(device.root());
    ::unsetenv("KX_DEVICE_ROOT");
    platform::resetDeviceRootForTests();
    EXPECT_EQ(platform::deviceRoot(), device.root() / "device");
    EXPECT_TRUE(fs::is_directory(device.root() / "device"));
    // The current folder belongs to the whole process, so later tests would otherwise run from
    // this device's folder.
    fs::current_path(before);
}

// A root that is no folder is named as such, and a walk that cannot open it names it, not the
// program's folder that "\Host" stands for.
TEST(DeviceRoot, AnUnusableRootIsTheFolderNamed)
{
    TempDeviceRoot device;
    EXPECT_EQ(platform::deviceRootProblem(), "");
    device.write("file", "x");
    const DeviceRootScope onFile(device.host("file"));
    EXPECT_EQ(platform::deviceRootProblem(), "The device root " + device.host("file").string() + " is not a folder");
    {
        // Lives only in this block; afterwards the root is the plain file again, which the message
        // at the end relies on. "file/root" cannot be made because its parent is a file, not a
        // folder.
        const DeviceRootScope below(device.host("file/root"));
        EXPECT_EQ(platform::deviceRootProblem(),
                  "The device root " + device.host("file/root").string() + " cannot be made: Not a directory");
    }
    // With the access held, "\Host" would mean the program's folder, which is the name that must
    // not turn up in the message.
    const platform::HostFolderAccess ownFiles;
    fs::path host;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(platform::mapDevicePath(u"\\Host\\a.txt", host));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "device path: the folder " + device.host("file").string() + " cannot be opened: Not a directory\n");
}
