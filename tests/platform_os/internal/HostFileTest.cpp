// The host-file unit under signals, hostile files in place of state files, and crashes between
// the steps of a replace.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "common/TempDeviceRoot.h"
#include "platform/os/internal/HostFile.h"
#include "platform_os/internal/ChildWithin.h"

namespace fs = std::filesystem;

namespace {

using platform::StateFileText;
using platform::UniqueFd;

// A SIGUSR1 handler installed without SA_RESTART, so that the signal interrupts blocking calls
// with EINTR or a short count; the previous handler comes back at the end.
class InterruptingSignal {
public:
    InterruptingSignal()
    {
        struct sigaction action { };
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        ::sigaction(SIGUSR1, &action, &previous_);
    }
    ~InterruptingSignal() { ::sigaction(SIGUSR1, &previous_, nullptr); }

private:
    struct sigaction previous_ { };
};

// Sends SIGUSR1 to the thread that made it, every half millisecond, while it lives.
class Interrupter {
public:
    Interrupter() : target_(::pthread_self())
    {
        thread_ = std::thread([this] {
            while (!stop_) {
                ::pthread_kill(target_, SIGUSR1);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
    }
    ~Interrupter()
    {
        stop_ = true;
        thread_.join();
    }

private:
    pthread_t target_;
    std::atomic<bool> stop_ {false};
    std::thread thread_;
};

std::string pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 131 + i / 4096) & 0xFF);
    return text;
}

TEST(HostFile, WholeReadsAndWritesResumeAfterSignals)
{
    InterruptingSignal signal;
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const std::string data = pattern(std::size_t {8} << 20);
    bool wrote = false;
    std::thread writer([&] {
        Interrupter interrupter;
        wrote = platform::writeAll(writeEnd.get(), data);
        writeEnd.close();
    });
    std::string got;
    bool read = false;
    {
        Interrupter interrupter;
        read = platform::readAll(readEnd.get(), got, data.size());
    }
    writer.join();
    EXPECT_TRUE(wrote);
    EXPECT_TRUE(read);
    EXPECT_TRUE(got == data) << "got " << got.size() << " of " << data.size() << " bytes";
}

// Another process holds the lock for a while; the waiting call is interrupted all along and
// must still end holding the lock, not give up.
TEST(HostFile, LockWaitsForItsHolderThroughSignals)
{
    TempDeviceRoot device;
    const fs::path lockPath = device.host("state.lock");
    int ready[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        std::string reason;
        UniqueFd held = platform::lockStateFile(lockPath, reason);
        (void)!::write(ready[1], held.valid() ? "1" : "0", 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ::_exit(0);
    }
    ::close(ready[1]);
    char flag = '0';
    ASSERT_EQ(::read(ready[0], &flag, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(flag, '1');

    InterruptingSignal signal;
    const auto start = std::chrono::steady_clock::now();
    std::string reason;
    UniqueFd lock;
    {
        Interrupter interrupter;
        lock = platform::lockStateFile(lockPath, reason);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_TRUE(lock.valid()) << reason;
    EXPECT_GE(waited, std::chrono::milliseconds(200)) << "the lock was taken while the other process held it";
}

// Things that are no regular file, put where a state file belongs: every way of opening it gives
// up at once with a reason, and nothing is created where a link points.
TEST(HostFile, StateFilesThatAreNoRegularFilesAreRefusedAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& outside)> make;
    } cases[] = {
            {"pipe", [](const fs::path& f, const fs::path&) { ::mkfifo(f.c_str(), 0644); }},
            {"link to a file",
             [](const fs::path& f, const fs::path& o) {
                 std::ofstream(o) << "outside";
                 fs::create_symlink(o, f);
             }},
            {"dangling link", [](const fs::path& f, const fs::path& o) { fs::create_symlink(o, f); }},
            {"link to an endless device",
             [](const fs::path& f, const fs::path&) { fs::create_symlink("/dev/zero", f); }},
            {"folder", [](const fs::path& f, const fs::path&) { fs::create_directory(f); }},
            {"socket",
             [](const fs::path& f, const fs::path&) {
                 const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                 sockaddr_un address {};
                 address.sun_family = AF_UNIX;
                 f.string().copy(address.sun_path, sizeof address.sun_path - 1);
                 ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
                 ::close(s);
             }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot device;
        const fs::path file = device.host("state");
        const fs::path outside = device.host("outside");
        c.make(file, outside);
        ASSERT_TRUE(device.exists("state"));
        const std::string outcome = inChildWithin(5, [&]() -> std::string {
            std::string problems;
            const StateFileText read = platform::readStateFile(file, 1 << 20);
            if (read.status != StateFileText::Status::Refused || read.reason.empty() || !read.text.empty())
                problems += "read not refused; ";
            std::string reason;
            if (platform::lockStateFile(file, reason).valid() || reason.empty())
                problems += "lock not refused; ";
            reason.clear();
            if (platform::appendToStateFile(file, "record\n", reason) || reason.empty())
                problems += "append not refused; ";
            return problems;
        });
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(TempDeviceRoot::readHost(outside), fs::exists(outside) ? "outside" : "");
    }
}

TEST(HostFile, BoundedReadTakesFilesUpToTheBound)
{
    TempDeviceRoot device;
    const fs::path file = device.host("state");
    EXPECT_EQ(platform::readStateFile(file, 16).status, StateFileText::Status::Missing);
    EXPECT_EQ(platform::readStateFile(device.host("no folder/state"), 16).status, StateFileText::Status::Missing);

    device.write("state", std::string(16, 'x'));
    const StateFileText atBound = platform::readStateFile(file, 16);
    EXPECT_EQ(atBound.status, StateFileText::Status::Read);
    EXPECT_EQ(atBound.text, std::string(16, 'x'));
    EXPECT_EQ(atBound.info.st_size, 16);

    device.write("state", std::string(17, 'x'));
    const StateFileText over = platform::readStateFile(file, 16);
    EXPECT_EQ(over.status, StateFileText::Status::Refused);
    EXPECT_TRUE(over.text.empty());
    EXPECT_NE(over.reason.find("larger than 16 bytes"), std::string::npos) << over.reason;

    // The whole-read bound on its own: one byte past it is refused with EFBIG.
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    UniqueFd owned(fd);
    std::string text;
    EXPECT_FALSE(platform::readAll(owned.get(), text, 16));
    EXPECT_EQ(errno, EFBIG);
}

// Whatever a crash left at the temporary name, a replace either writes the new text or leaves the
// old one, never writes through a link and never leaves its own temporary file behind.
TEST(HostFile, ReplaceLeavesTheOldOrTheNewTextAndNoTemporaryFile)
{
    struct Case {
        const char* name;
        std::function<void(const TempDeviceRoot&)> leftover;  // what is found at "state.tmp"
        bool replaced;
    } cases[] = {
            {"nothing", [](const TempDeviceRoot&) {}, true},
            {"half a file", [](const TempDeviceRoot& d) { d.write("state.tmp", "half"); }, true},
            {"link to a file outside",
             [](const TempDeviceRoot& d) {
                 d.write("outside", "outside");
                 fs::create_symlink(d.host("outside"), d.host("state.tmp"));
             },
             true},
            {"pipe", [](const TempDeviceRoot& d) { ::mkfifo(d.host("state.tmp").c_str(), 0644); }, true},
            {"folder with content", [](const TempDeviceRoot& d) { d.write("state.tmp/inside", "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDeviceRoot device;
        device.write("state", "old");
        c.leftover(device);
        std::string reason;
        const std::string outcome = inChildWithin(5, [&]() -> std::string {
            return platform::replaceFileAtomically(device.host("state"), "new", reason) == c.replaced ? ""
                                                                                                      : "wrong result";
        });
        EXPECT_EQ(outcome, "");
        EXPECT_EQ(device.read("state"), c.replaced ? "new" : "old");
        EXPECT_EQ(device.exists("state.tmp"), !c.replaced);
        if (device.exists("outside")) {
            EXPECT_EQ(device.read("outside"), "outside");
        }
    }

    // A target that cannot be replaced (a folder) keeps what it is and gets no temporary file.
    TempDeviceRoot device;
    device.write("state/inside", "x");
    std::string reason;
    EXPECT_FALSE(platform::replaceFileAtomically(device.host("state"), "new", reason));
    EXPECT_NE(reason.find("state"), std::string::npos) << reason;
    EXPECT_FALSE(device.exists("state.tmp"));
    EXPECT_EQ(device.read("state/inside"), "x");
}

}  // namespace
