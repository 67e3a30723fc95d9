#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/FolderIndex.h"
#include "platform/os/internal/PathWalk.h"

namespace fs = std::filesystem;

namespace {

std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The host name a device path maps to, or "refused" with the error when it is refused.
std::string hostName(const std::string& devicePath)
{
    fs::path host;
    if (!platform::mapDevicePath(wide(devicePath).c_str(), host))
        return "refused " + std::to_string(GetLastError());
    return host.filename().string();
}

// The host name a device path maps to, marked " (missing)" when nothing is there.
std::string seen(const std::string& devicePath)
{
    const std::string name = hostName(devicePath);
    const bool there = GetFileAttributesW(wide(devicePath).c_str()) != INVALID_FILE_ATTRIBUTES;
    return there || name.rfind("refused", 0) == 0 ? name : name + " (missing)";
}

// CREATE_NEW of a small file: ERROR_SUCCESS, or the error.
DWORD createNew(const std::string& devicePath)
{
    const HANDLE file = CreateFileW(wide(devicePath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return ERROR_SUCCESS;
}

size_t entriesIn(const fs::path& folder)
{
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

std::string numbered(const char* format, int i)
{
    char name[64];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

}  // namespace

// The folder the files are made in is listed once; the folders on the way to it, where every
// name is found as given, are never listed.
TEST(FolderIndex, ListsAFolderOnceWhileManyFilesAreCreatedInIt)
{
    TempDeviceRoot device;
    device.mkdir("Way/Many");
    for (int i = 0; i < 100; ++i)
        device.mkdir(numbered("Way/Other%03d", i));
    const std::uint64_t before = platform::folderListingsForTests();
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(createNew(numbered("\\Way\\Many\\File%04d.dat", i)), ERROR_SUCCESS) << i;
    EXPECT_EQ(platform::folderListingsForTests() - before, 1u);
    EXPECT_EQ(entriesIn(device.host("Way/Many")), 1000u);
    // The names it made itself are known to it: their variants are found, not made twice.
    EXPECT_EQ(createNew("\\way\\many\\FILE0500.DAT"), ERROR_FILE_EXISTS);
}

// A product's file is written under a temporary name and moved to its own. In a folder the index
// follows, the names that are not there yet cost no look on disk (only the move's source is
// looked up), and each call reads the host's notifications once, however many walks it makes.
TEST(FolderIndex, AFileWrittenAndMovedIntoPlaceLooksOnDiskOnce)
{
    TempDeviceRoot device;
    device.mkdir("Product/Files");
    ASSERT_EQ(createNew("\\Product\\Files\\first.dat"), ERROR_SUCCESS);  // indexes the folder
    ASSERT_EQ(createNew("\\Product\\Files\\second.dat"), ERROR_SUCCESS);  // follows the root's path
    constexpr int kFiles = 200;
    const std::uint64_t looks = platform::diskLooksForTests();
    const std::uint64_t reads = platform::notificationReadsForTests();
    for (int i = 0; i < kFiles; ++i) {
        const std::string name = numbered("\\Product\\Files\\f%03d.dat", i);
        ASSERT_EQ(createNew(name + ".installing"), ERROR_SUCCESS) << i;
        ASSERT_TRUE(MoveFileW(wide(name + ".installing").c_str(), wide(name).c_str())) << i;
    }
    EXPECT_EQ(platform::diskLooksForTests() - looks, std::uint64_t {kFiles});
    EXPECT_EQ(platform::notificationReadsForTests() - reads, std::uint64_t {2 * kFiles});
    EXPECT_EQ(entriesIn(device.host("Product/Files")), kFiles + 2u);
}

// Folders made one after another, a file in each, as a product of many folders is installed: a
// new folder costs no read of the host's notifications besides those of the calls that look in
// it (none can be of its watch yet), and the kind of its file system is known from the folders
// beside it. A file another process makes in one afterwards is still seen.
TEST(FolderIndex, ANewFolderCostsNoChecksOfWhatTheIndexKnowsAlready)
{
    TempDeviceRoot device;
    device.mkdir("Way");
    ASSERT_EQ(createNew("\\Way\\first.dat"), ERROR_SUCCESS);
    constexpr int kFolders = 40;
    const std::uint64_t reads = platform::notificationReadsForTests();
    const std::uint64_t kinds = platform::fileSystemKindChecksForTests();
    for (int i = 0; i < kFolders; ++i) {
        ASSERT_TRUE(CreateDirectoryW(wide(numbered("\\Way\\Dir%02d", i)).c_str(), nullptr)) << i;
        ASSERT_EQ(createNew(numbered("\\Way\\Dir%02d\\file.dat", i)), ERROR_SUCCESS) << i;
    }
    // The folder's creation looks in "Way" once, the file's creation in "Way" and in the folder.
    EXPECT_LE(platform::notificationReadsForTests() - reads, std::uint64_t {3 * kFolders});
    EXPECT_EQ(platform::fileSystemKindChecksForTests() - kinds, 0u);
    std::ofstream(device.host("Way/Dir07/FILE.DAT")) << "theirs";
    EXPECT_EQ(createNew("\\Way\\Dir07\\File.dat"), ERROR_FILE_EXISTS);
    EXPECT_EQ(seen("\\Way\\Dir07\\file.DAT"), "FILE.DAT");
}

// A folder the run has just made is listed through the descriptor the walk into it holds, without
// a look for the name of its first file (which cannot be there yet, but for whatever another
// process put there since, which the listing shows).
TEST(FolderIndex, AFolderJustMadeIsListedWithoutALookForItsFirstName)
{
    TempDeviceRoot device;
    device.mkdir("Way");
    ASSERT_EQ(createNew("\\Way\\first.dat"), ERROR_SUCCESS);
    constexpr int kFolders = 40;
    const std::uint64_t looks = platform::diskLooksForTests();
    const std::uint64_t listings = platform::folderListingsForTests();
    for (int i = 0; i < kFolders; ++i) {
        ASSERT_TRUE(CreateDirectoryW(wide(numbered("\\Way\\Dir%02d", i)).c_str(), nullptr)) << i;
        ASSERT_EQ(createNew(numbered("\\Way\\Dir%02d\\one.dat", i)), ERROR_SUCCESS) << i;
        ASSERT_EQ(createNew(numbered("\\Way\\Dir%02d\\Two.dat", i)), ERROR_SUCCESS) << i;
    }
    // A look at each new folder as it is entered, none at the names made in it.
    EXPECT_EQ(platform::diskLooksForTests() - looks, std::uint64_t {kFolders});
    EXPECT_EQ(platform::folderListingsForTests() - listings, std::uint64_t {kFolders});
    EXPECT_EQ(createNew("\\Way\\Dir07\\ONE.DAT"), ERROR_FILE_EXISTS);
    EXPECT_EQ(entriesIn(device.host("Way/Dir07")), 2u);

    ASSERT_TRUE(CreateDirectoryW(u"\\Way\\Fresh", nullptr));
    device.write("Way/Fresh/Theirs.TXT", "theirs");
    EXPECT_EQ(createNew("\\Way\\Fresh\\theirs.txt"), ERROR_FILE_EXISTS);
    EXPECT_EQ(seen("\\Way\\Fresh\\THEIRS.txt"), "Theirs.TXT");
    EXPECT_EQ(entriesIn(device.host("Way/Fresh")), 1u);

    // A folder just made and swapped for a link out of the device is walked as a link.
    const fs::path outside = device.root().parent_path() / (device.root().filename().string() + "-outside");
    fs::create_directories(outside);
    ASSERT_TRUE(CreateDirectoryW(u"\\Way\\Swapped", nullptr));
    fs::remove(device.host("Way/Swapped"));
    fs::create_directory_symlink(outside, device.host("Way/Swapped"));
    EXPECT_EQ(createNew("\\Way\\Swapped\\x.dat"), DWORD {ERROR_ACCESS_DENIED});
    EXPECT_EQ(entriesIn(outside), 0u);
    fs::remove_all(outside);
}

// After a lookup has indexed the folder "dir", a change is made on the host or through the
// device's own calls; the next lookup of "readme.txt" must see it.
TEST(FolderIndex, NoticesEveryChangeMadeAfterTheFolderWasIndexed)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;          // below "dir" before indexing
        std::function<void(const TempDeviceRoot&)> change;
        std::string lookup;                      // device path looked up after the change
        std::string expected;                    // see seen()
    } cases[] = {
            {"a case variant created on the host", {},
             [](const TempDeviceRoot& d) { d.write("dir/README.TXT", "x"); }, "\\dir\\readme.txt", "README.TXT"},
            {"a file deleted behind the device's back", {"README.TXT"},
             [](const TempDeviceRoot& d) { fs::remove(d.host("dir/README.TXT")); }, "\\dir\\readme.txt",
             "readme.txt (missing)"},
            {"the name itself created on the host", {},
             [](const TempDeviceRoot& d) { d.write("dir/readme.txt", "x"); }, "\\dir\\readme.txt", "readme.txt"},
            {"the name itself made as a folder on the host", {"README.TXT"},
             [](const TempDeviceRoot& d) { fs::create_directory(d.host("dir/readme.txt")); }, "\\dir\\readme.txt",
             "readme.txt"},
            {"the name itself made by another name of a file on the host", {"other"},
             [](const TempDeviceRoot& d) { fs::create_hard_link(d.host("dir/other"), d.host("dir/readme.txt")); },
             "\\dir\\readme.txt", "readme.txt"},
            {"a rename on the host inside the folder", {"Old.txt"},
             [](const TempDeviceRoot& d) { fs::rename(d.host("dir/Old.txt"), d.host("dir/ReadMe.Txt")); },
             "\\dir\\readme.txt", "ReadMe.Txt"},
            {"the old name of that rename", {"Old.txt"},
             [](const TempDeviceRoot& d) { fs::rename(d.host("dir/Old.txt"), d.host("dir/ReadMe.Txt")); },
             "\\dir\\OLD.TXT", "OLD.TXT (missing)"},
            {"a rename through the device", {"Old.txt"},
             [](const TempDeviceRoot&) { ASSERT_TRUE(MoveFileW(u"\\dir\\old.txt", u"\\dir\\Readme.TXT")); },
             "\\dir\\README.txt", "Readme.TXT"},
            {"a delete through the device", {"Readme.TXT"},
             [](const TempDeviceRoot&) { ASSERT_TRUE(DeleteFileW(u"\\dir\\README.TXT")); }, "\\dir\\readme.txt",
             "readme.txt (missing)"},
            {"a variant made after more changes than one read of the notifications holds", {},
             [](const TempDeviceRoot& d) {
                 for (int i = 0; i < 1000; ++i)
                     d.write(numbered("dir/a-file-whose-name-fills-its-notification-%04d", i), "");
                 d.write("dir/README.TXT", "x");
             },
             "\\dir\\readme.txt", "README.TXT"},
            {"a second variant, smaller than the first", {"readme.TXT"},
             [](const TempDeviceRoot& d) { d.write("dir/README.txt", "x"); }, "\\dir\\Readme.txt", "README.txt"},
            {"a second variant, larger than the first", {"README.txt"},
             [](const TempDeviceRoot& d) { d.write("dir/readme.TXT", "x"); }, "\\dir\\Readme.txt", "README.txt"},
            {"the smaller variant removed", {"README.txt", "readme.TXT"},
             [](const TempDeviceRoot& d) { fs::remove(d.host("dir/README.txt")); }, "\\dir\\Readme.txt",
             "readme.TXT"},
            {"a link out of the root swapped in", {"README.TXT"},
             [](const TempDeviceRoot& d) {
                 fs::remove(d.host("dir/README.TXT"));
                 fs::create_symlink("/etc/passwd", d.host("dir/README.TXT"));
             },
             "\\dir\\readme.txt", "refused 5"},
            {"a folder put in place of the indexed one", {"README.TXT"},
             [](const TempDeviceRoot& d) {
                 fs::rename(d.host("dir"), d.host("old"));
                 d.write("dir/Readme.txt", "x");
             },
             "\\dir\\readme.TXT", "Readme.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        device.mkdir("dir");
        for (const std::string& name : c.files)
            device.write("dir/" + name, "x");
        ASSERT_EQ(seen("\\dir\\Absent.txt"), "Absent.txt (missing)");  // indexes "dir"
        c.change(device);
        EXPECT_EQ(seen(c.lookup), c.expected);
    }
}

// Another process and a second thread make variants of names while this process creates files in
// the same folder: every variant made before a name is created is found instead of a second file.
TEST(FolderIndex, FindsVariantsOthersCreateWhileFilesAreCreated)
{
    TempDeviceRoot device;
    device.mkdir("dir");
    ASSERT_EQ(hostName("\\dir\\Absent.txt"), "Absent.txt");
    constexpr int kFiles = 500;
    std::vector<std::string> theirs;
    for (int i = 0; i < kFiles; ++i)
        theirs.push_back(device.host(numbered("dir/LATER%04d.TXT", i)).string());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (const std::string& path : theirs) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0)
                ::_exit(1);
            ::close(fd);
        }
        ::_exit(0);
    }
    std::thread thread([] {
        for (int i = 0; i < kFiles; ++i)
            EXPECT_EQ(createNew(numbered("\\dir\\Thread%04d.txt", i)), ERROR_SUCCESS);
    });
    for (int i = 0; i < kFiles; ++i)
        EXPECT_EQ(createNew(numbered("\\dir\\now%04d.txt", i)), ERROR_SUCCESS);
    thread.join();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    for (int i = 0; i < kFiles; ++i) {
        EXPECT_EQ(createNew(numbered("\\dir\\later%04d.txt", i)), ERROR_FILE_EXISTS) << i;
        EXPECT_EQ(createNew(numbered("\\dir\\THREAD%04d.TXT", i)), ERROR_FILE_EXISTS) << i;
    }
    EXPECT_EQ(entriesIn(device.host("dir")), 3u * kFiles);
}

// Names made and removed by the thousand in a folder the index holds, two variants of many names
// among them, made and removed on the host and through the device: after each round every lookup
// answers as the folder's entries do (the smallest variant, or nothing), with no listing of it.
TEST(FolderIndex, AnswersAsTheFolderDoesAfterManyNamesAreMadeAndRemoved)
{
    TempDeviceRoot device;
    device.mkdir("dir");
    ASSERT_EQ(hostName("\\dir\\Absent.txt"), "Absent.txt");  // indexes "dir"
    const std::uint64_t listings = platform::folderListingsForTests();
    constexpr int kNames = 3000;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < kNames; ++i) {
            if (i % 3 == round % 3)
                device.write(numbered("dir/Name%04d.dat", i), "");
            if (i % 5 == round)
                device.write(numbered("dir/NAME%04d.DAT", i), "");
        }
        for (int i = round % 2; i < kNames; i += 2)
            fs::remove(device.host(numbered("dir/Name%04d.dat", i)));
        for (int i = round; i < kNames; i += 7) {
            if (fs::exists(device.host(numbered("dir/NAME%04d.DAT", i)))) {
                ASSERT_TRUE(DeleteFileW(wide(numbered("\\dir\\name%04d.DAT", i)).c_str())) << i;
            }
        }
        for (int i = 0; i < kNames; ++i) {
            const std::string upper = numbered("NAME%04d.DAT", i);
            const std::string mixed = numbered("Name%04d.dat", i);
            const std::string expected = fs::exists(device.host("dir/" + upper))   ? upper
                                         : fs::exists(device.host("dir/" + mixed)) ? mixed
                                                                                   : numbered("name%04d.dAT", i);
            ASSERT_EQ(hostName(numbered("\\dir\\name%04d.dAT", i)), expected) << round << " " << i;
        }
    }
    EXPECT_EQ(platform::folderListingsForTests(), listings);
}

// A folder whose names outgrow the text the index holds whole for one folder, while it is listed
// or as names are made in it afterwards, is held by its names' keys from then on: every lookup
// still answers as the folder does.
TEST(FolderIndex, AFolderWhoseNamesOutgrowTheirTextStillAnswersAsTheFolderDoes)
{
    struct Limits {
        platform::FolderIndexLimits before = platform::setFolderIndexLimitsForTests({400000, 1000000, 2});
        ~Limits() { platform::setFolderIndexLimitsForTests(before); }
    } limits;
    for (const int listed : {5, 60}) {  // 768 bytes of names: 60 names of 14 bytes do not fit
        SCOPED_TRACE(listed);
        TempDeviceRoot device;
        device.mkdir("dir");
        for (int i = 0; i < listed; ++i)
            device.write(numbered("dir/listed%04d.txt", i), "x");
        ASSERT_EQ(createNew("\\dir\\first.dat"), ERROR_SUCCESS);  // lists the folder
        for (int i = 0; i < 100; ++i)
            ASSERT_EQ(createNew(numbered("\\dir\\made%04d.dat", i)), ERROR_SUCCESS) << i;
        device.write("dir/MADE0050.DAT.their", "x");
        EXPECT_EQ(createNew("\\dir\\MADE0050.DAT"), ERROR_FILE_EXISTS);
        EXPECT_EQ(seen("\\dir\\Listed0003.TXT"), "listed0003.txt");
        EXPECT_EQ(seen("\\dir\\MADE0099.dat"), "made0099.dat");
        EXPECT_EQ(seen("\\dir\\made0100.dat"), "made0100.dat (missing)");
        EXPECT_EQ(seen("\\dir\\made0050.dat.THEIR"), "MADE0050.DAT.their");
        EXPECT_EQ(entriesIn(device.host("dir")), listed + 102u);
    }
}

// A forked child that looks names up does not take the changes its parent is told of.
TEST(FolderIndex, AForkedChildLeavesItsParentsIndexExact)
{
    TempDeviceRoot device;
    device.mkdir("dir");
    ASSERT_EQ(hostName("\\dir\\Absent.txt"), "Absent.txt");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        device.write("dir/README.TXT", "x");
        ::_exit(hostName("\\dir\\readme.txt") == "README.TXT" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(hostName("\\dir\\readme.txt"), "README.TXT");
}

// The index holds a bounded number of folders: the one used least recently is listed again.
TEST(FolderIndex, DropsTheFolderUsedLeastRecentlyWhenFull)
{
    TempDeviceRoot device;
    constexpr int kFolders = 1100;  // more than the index follows at once
    for (int i = 0; i < kFolders; ++i) {
        device.write(numbered("d%03d/Name.txt", i), "x");
        ASSERT_EQ(hostName(numbered("\\d%03d\\NAME.TXT", i)), "Name.txt");
    }
    const std::uint64_t before = platform::folderListingsForTests();
    EXPECT_EQ(hostName(numbered("\\d%03d\\NAME.TXT", kFolders - 1)), "Name.txt");
    EXPECT_EQ(platform::folderListingsForTests(), before);  // still held
    device.write("d000/NAME.txt", "x");
    EXPECT_EQ(hostName("\\d000\\name.TXT"), "NAME.txt");
    EXPECT_EQ(platform::folderListingsForTests(), before + 1);  // dropped, listed again
}

// A folder of more names than the index holds whole (a smaller limit here, 400,000 names in use)
// is held by the hashes of its names: the names a run makes there cost no listing of it, while a
// variant of a name, made or removed by the host or the device, is still found or missed exactly.
TEST(FolderIndex, AFolderOfMoreNamesThanItHoldsWholeIsNotListedForEveryNewName)
{
    struct Limits {
        platform::FolderIndexLimits before = platform::setFolderIndexLimitsForTests({2000, 1000000});
        ~Limits() { platform::setFolderIndexLimitsForTests(before); }
    } limits;
    TempDeviceRoot device;
    device.mkdir("Temp");
    for (int i = 0; i < 20000; ++i)
        ASSERT_EQ(::close(::open(device.host(numbered("Temp/held%05d.tmp", i)).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)), 0);
    ASSERT_EQ(hostName("\\TEMP\\HELD00007.TMP"), "held00007.tmp");  // indexes the folder
    const std::uint64_t listings = platform::folderListingsForTests();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1500; ++i)
        ASSERT_EQ(createNew(numbered("\\Temp\\New%04d.tmp", i)), ERROR_SUCCESS) << i;
    for (int i = 0; i < 1500; i += 2)
        ASSERT_TRUE(DeleteFileW(wide(numbered("\\Temp\\New%04d.tmp", i)).c_str())) << i;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(platform::folderListingsForTests(), listings);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(createNew("\\temp\\NEW0001.TMP"), ERROR_FILE_EXISTS);
    EXPECT_EQ(createNew("\\temp\\NEW0002.TMP"), ERROR_SUCCESS);
    EXPECT_EQ(hostName("\\temp\\new0002.tmp"), "NEW0002.TMP");

    device.write("Temp/Host.TXT", "x");
    EXPECT_EQ(seen("\\Temp\\host.txt"), "Host.TXT");
    ASSERT_TRUE(fs::remove(device.host("Temp/Host.TXT")));
    EXPECT_EQ(seen("\\Temp\\host.txt"), "host.txt (missing)");
    ASSERT_TRUE(fs::remove(device.host("Temp/held00007.tmp")));
    EXPECT_EQ(seen("\\Temp\\HELD00007.tmp"), "HELD00007.tmp (missing)");
    EXPECT_EQ(seen("\\Temp\\HELD00008.tmp"), "held00008.tmp");
    // The listing takes many reads of the folder's entries: names from all of them are found.
    for (int i = 1; i < 20000; i += 499)
        EXPECT_EQ(hostName(numbered("\\TEMP\\HELD%05d.TMP", i)), numbered("held%05d.tmp", i));
}
