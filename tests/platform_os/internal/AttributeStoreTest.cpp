// The store of file attributes: links in the state folder, changes that cannot be written, and
// processes that change it at the same time.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "common/TempDeviceRoot.h"
#include "platform/os/files/FileApi.h"
#include "platform/os/internal/AttributeStore.h"

namespace fs = std::filesystem;

namespace {

constexpr DWORD kHidden = 0x2;
constexpr DWORD kSystem = 0x4;

// A link where the store keeps a file is never written through, and one in place of the store
// itself is not read through.
TEST(AttributeStore, NeverWritesOrReadsThroughLinksInTheStateFolder)
{
    struct Case {
        const char* link;         // in the state folder
        const char* outsideText;  // what the link's target holds; nullptr: it does not exist
        bool changeSucceeds;
    } cases[] = {
            {"attributes.tmp", "do not touch\n", true},
            {"attributes.lock", nullptr, false},
            {"attributes", "00000002\ta.txt\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        TempDeviceRoot device;
        const fs::path outside = device.host("target");
        if (c.outsideText)
            device.write("target", c.outsideText);
        device.write("a.txt", "x");
        device.mkdir(".device");
        fs::create_symlink(outside, device.host(".device") / c.link);
        platform::resetAttributeStore();

        EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), 0u);
        EXPECT_EQ(platform::setStoredAttributes(device.host("a.txt"), kSystem), c.changeSucceeds);
        EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), c.changeSucceeds ? kSystem : 0u);
        EXPECT_EQ(fs::exists(outside), c.outsideText != nullptr);
        if (c.outsideText) {
            EXPECT_EQ(device.read("target"), c.outsideText);
        }
    }
}

// A change the store cannot write fails, leaves the file as it was and is not seen afterwards,
// by this process or the next.
TEST(AttributeStore, AChangeThatCannotBeWrittenIsNotSeen)
{
    TempDeviceRoot device;
    device.write("a.txt", "x");
    ASSERT_TRUE(platform::setStoredAttributes(device.host("a.txt"), kHidden));
    const std::string before = device.read(".device/attributes");
    device.write(".device/attributes.tmp/inside", "x");

    EXPECT_FALSE(platform::setStoredAttributes(device.host("a.txt"), kSystem));
    EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), kHidden);
    EXPECT_EQ(device.read(".device/attributes"), before);
    platform::resetAttributeStore();
    EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), kHidden);

    fs::remove_all(device.host(".device/attributes.tmp"));
    EXPECT_TRUE(platform::setStoredAttributes(device.host("a.txt"), kSystem));
    EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), kSystem);
}

// Processes that change the store at the same time lose none of each other's entries.
TEST(AttributeStore, ConcurrentProcessesKeepEveryEntry)
{
    TempDeviceRoot device;
    constexpr int kProcesses = 4;
    constexpr int kEntries = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            bool ok = true;
            for (int e = 0; e < kEntries; ++e)
                ok = platform::setStoredAttributes(device.host(std::to_string(p) + "-" + std::to_string(e)), kHidden) &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    platform::resetAttributeStore();
    for (int p = 0; p < kProcesses; ++p) {
        for (int e = 0; e < kEntries; ++e)
            EXPECT_EQ(platform::storedAttributes(device.host(std::to_string(p) + "-" + std::to_string(e))), kHidden)
                    << p << "-" << e;
    }
}

}  // namespace

// A file created without attributes drops a stale entry of its name, and when the store holds
// none, it neither reads the store again nor waits for its lock; nor does a file moved where
// neither name has an entry (a file written under a temporary name and put in place), nor one
// removed that has none.
TEST(AttributeStore, CreatingAFileWithoutAttributesWaitsForNoLock)
{
    TempDeviceRoot device;
    device.write("a.txt", "x");
    ASSERT_TRUE(platform::setStoredAttributes(device.host("a.txt"), kHidden));
    // Another process's entry for a file since removed behind the device's back.
    const std::string stale = device.read(".device/attributes") + "00000004\tb.txt\n";
    device.write(".device/attributes.new", stale);
    fs::rename(device.host(".device/attributes.new"), device.host(".device/attributes"));
    const HANDLE b = CreateFileW(u"\\b.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    CloseHandle(b);
    EXPECT_EQ(GetFileAttributesW(u"\\b.txt") & kSystem, 0u);

    const int lock = ::open(device.host(".device/attributes.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // another holder, for as long as it likes
    auto created = std::async(std::launch::async, [] {
        const HANDLE c = CreateFileW(u"\\c.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        return c != INVALID_HANDLE_VALUE && CloseHandle(c) && MoveFileW(u"\\c.txt", u"\\d.txt") &&
               DeleteFileW(u"\\d.txt");
    });
    const bool inTime = created.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    ::close(lock);
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(created.get());
    EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), kHidden);
    EXPECT_FALSE(device.exists("d.txt"));
    // A file removed that has an entry still drops it.
    ASSERT_TRUE(DeleteFileW(u"\\a.txt"));
    device.write("a.txt", "x");
    EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), 0u);
}

// The store is read once and then looked at again only when something changed where its file
// lies; whoever changes it (another process, the host, in place or by replacing it), the next
// read sees the change.
TEST(AttributeStore, SeesEveryChangeMadeToItsFileAfterItWasRead)
{
    const std::string system = "00000004\ta.txt\n";
    struct Case {
        const char* what;
        bool storeFirst;  // the store holds a.txt as hidden before; else there is no store yet
        std::function<void(const TempDeviceRoot&)> change;
        DWORD expected;
    } cases[] = {
            {"the file replaced", true,
             [&](const TempDeviceRoot& d) {
                 d.write(".device/attributes.other", system);
                 fs::rename(d.host(".device/attributes.other"), d.host(".device/attributes"));
             },
             kSystem},
            {"the file written in place", true,
             [&](const TempDeviceRoot& d) {
                 const int fd = ::open(d.host(".device/attributes").c_str(), O_WRONLY | O_CLOEXEC);
                 ASSERT_GE(fd, 0);
                 ASSERT_EQ(::pwrite(fd, system.data(), system.size(), 0), static_cast<ssize_t>(system.size()));
                 ::close(fd);
             },
             kSystem},
            {"the file removed", true, [](const TempDeviceRoot& d) { fs::remove(d.host(".device/attributes")); }, 0},
            {"the state folder removed", true, [](const TempDeviceRoot& d) { fs::remove_all(d.host(".device")); }, 0},
            {"the state folder replaced", true,
             [&](const TempDeviceRoot& d) {
                 fs::rename(d.host(".device"), d.host("old-state"));
                 d.write(".device/attributes", system);
             },
             kSystem},
            {"a store made where there was no state folder", false,
             [&](const TempDeviceRoot& d) { d.write(".device/attributes", system); }, kSystem},
            {"a store made in a state folder without one", false,
             [&](const TempDeviceRoot& d) {
                 d.mkdir(".device");
                 ASSERT_EQ(platform::storedAttributes(d.host("a.txt")), 0u);  // the folder is followed now
                 d.write(".device/attributes", system);
             },
             kSystem},
            {"a change by another process", true,
             [](const TempDeviceRoot& d) {
                 const pid_t pid = ::fork();
                 if (pid == 0)
                     ::_exit(platform::setStoredAttributes(d.host("a.txt"), kSystem) ? 0 : 1);
                 int status = 0;
                 ASSERT_EQ(::waitpid(pid, &status, 0), pid);
                 ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
             },
             kSystem},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        device.write("a.txt", "x");
        if (c.storeFirst) {
            ASSERT_TRUE(platform::setStoredAttributes(device.host("a.txt"), kHidden));
        }
        EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), c.storeFirst ? kHidden : 0u);
        c.change(device);
        EXPECT_EQ(platform::storedAttributes(device.host("a.txt")), c.expected);
    }

    // While nothing changes there, the file is not looked at again, however many files are made
    // and moved into place.
    TempDeviceRoot device;
    device.write("a.txt", "x");
    ASSERT_TRUE(platform::setStoredAttributes(device.host("a.txt"), kHidden));
    ASSERT_EQ(platform::storedAttributes(device.host("a.txt")), kHidden);
    const std::uint64_t looks = platform::attributeStoreLooksForTests();
    for (int i = 0; i < 100; ++i) {
        const std::u16string name = u"\\f" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                    std::u16string(1, static_cast<char16_t>(u'a' + i / 26));
        const HANDLE file = CreateFileW((name + u".tmp").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << i;
        CloseHandle(file);
        ASSERT_TRUE(MoveFileW((name + u".tmp").c_str(), name.c_str())) << i;
    }
    EXPECT_EQ(platform::attributeStoreLooksForTests(), looks);
}
