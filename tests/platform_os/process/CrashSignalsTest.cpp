// Crashes in a child process: the filter sees the device's exception code and the process ends
// with it.
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/os/process/CrashSignals.h"
#include "platform/os/process/ProcessExit.h"

namespace {

// What the child's filter sends to the parent for each crash it sees.
struct Report {
    DWORD code;
    // The thread id as the filter was told it; expectedThreadId is the one the child noted itself.
    // Both travel in the report because the parent cannot see the child's variables.
    DWORD threadId;
    std::uintptr_t address;
    DWORD expectedThreadId;
};

// Set only in the child after the fork; the parent's copy stays -1.
int gReportPipe = -1;
volatile DWORD gCrashingThread = 0;
volatile std::uintptr_t gBadAddress = 0;

// Asks the kernel directly for the thread id, which differs between threads of one process.
DWORD currentThreadId()
{
    return static_cast<DWORD>(syscall(SYS_gettid));
}

// Runs while a signal is being handled, so it uses plain write(), which is allowed there. A report
// is far smaller than the pipe's atomic write limit and arrives in one piece.
void reportCrash(const platform::CrashInfo& crash)
{
    const Report report {crash.code, crash.threadId, reinterpret_cast<std::uintptr_t>(crash.address), gCrashingThread};
    [[maybe_unused]] const ssize_t written = write(gReportPipe, &report, sizeof report);
}

struct Crashed {
    int status = -1;  // the exit status; -1 when the child did not exit normally
    std::vector<Report> reports;
};

// Forks, and the child sets the filter and runs the body. Status 98 means the filter was not
// accepted, and 0 means the body returned without a crash.
Crashed crashInChild(void (*body)(), platform::CrashFilter filter = reportCrash)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        gReportPipe = fds[1];
        gCrashingThread = currentThreadId();
        if (!platform::setCrashFilter(filter))
            _exit(98);
        body();
        _exit(0);
    }
    // The parent must close its copy of the write end, or the read loop below would never see the
    // end of the pipe.
    close(fds[1]);
    Crashed crashed;
    Report report;
    while (read(fds[0], &report, sizeof report) == static_cast<ssize_t>(sizeof report))
        crashed.reports.push_back(report);
    close(fds[0]);
    int status = 0;
    // A child killed by a signal did not exit normally, so its status stays -1 and matches no
    // expected code.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        crashed.status = WEXITSTATUS(status);
    return crashed;
}

// The faults are written so that neither the compiler nor the sanitizers get to them first.
volatile std::uintptr_t gNullAddress = 0;

__attribute__((noinline, no_sanitize("address", "undefined"))) void writeTo(std::uintptr_t address)
{
    *reinterpret_cast<volatile int*>(address) = 1;
}

void writeThroughNull()
{
    writeTo(gNullAddress);
}
void writeToUnmappedAddress()
{
    writeTo(gBadAddress);
}

// Depth counts up from 0 and does not meet -1, but the compiler cannot know this of a volatile and
// has to keep the recursion.
volatile int gDepthLimit = -1;

__attribute__((noinline, no_sanitize("address", "undefined"))) int recurse(int depth)
{
    // The volatile array makes each call use at least 512 bytes of stack.
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth == gDepthLimit)
        return frame[0];
    // Adding frame[0] after the call returns keeps the frame in use, so the recursion cannot be
    // turned into a loop.
    return recurse(depth + 1) + frame[0];
}

void recurseForever()
{
    recurse(0);
}

// Volatile operands keep the division from being worked out at compile time.
volatile int gOne = 1;
volatile int gZero = 0;
volatile int gQuotient = 0;

__attribute__((noinline, no_sanitize("undefined"))) int divide(int a, int b)
{
    return a / b;
}

void divideByZero()
{
    gQuotient = divide(gOne, gZero);
}

TEST(CrashSignals, FaultsReachTheFilterWithTheDeviceCodeAndEndTheProcessWithIt)
{
    // Set before the fork, so the child inherits it. A value other than 0 shows that the reported
    // address is the faulting one and not just a default.
    gBadAddress = 0x10;
    struct Case {
        const char* what;
        void (*body)();
        DWORD code;
        bool checkAddress;
        std::uintptr_t address;
    } cases[] = {
        {"null write", writeThroughNull, 0xC0000005, true, 0},
        {"write to an unmapped address", writeToUnmappedAddress, 0xC0000005, true, 0x10},
        {"endless recursion", recurseForever, 0xC00000FD, false, 0},
#if defined(__x86_64__) || defined(__i386__)
        {"integer division by zero", divideByZero, 0xC0000094, false, 0},
        {"illegal instruction", [] { __builtin_trap(); }, 0xC000001D, false, 0},
#endif
        {"abort", [] { std::abort(); }, 0x40000015, true, 0},
        {"bus error sent by kill", [] { raise(SIGBUS); }, 0xC0000005, true, 0},
    };
    for (const Case& c : cases) {
        const Crashed crashed = crashInChild(c.body);
        EXPECT_EQ(crashed.status, platform::processStatusForExitCode(c.code)) << c.what;
        // Must stop the test on a mismatch, as the next line reads the first report.
        ASSERT_EQ(crashed.reports.size(), 1u) << c.what;
        const Report& r = crashed.reports[0];
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.threadId, r.expectedThreadId) << c.what;
        if (c.checkAddress) {
            EXPECT_EQ(r.address, c.address) << c.what;
        }
    }
}

TEST(CrashSignals, WorkerThreadWithItsOwnStackReportsItsOverflow)
{
    const Crashed crashed = crashInChild([] {
        std::thread worker([] {
            // Alternate signal stacks belong to one thread. Once this thread's normal stack is
            // used up, the handler has no other place to run.
            platform::ensureAltStackForThisThread();
            // Replaces the main thread's id noted by crashInChild(), since the worker is the one
            // that crashes.
            gCrashingThread = currentThreadId();
            recurse(0);
        });
        worker.join();
    });
    // An exit status holds eight bits, so 0xC00000FD arrives as 0xFD.
    EXPECT_EQ(crashed.status, 0xFD);
    ASSERT_EQ(crashed.reports.size(), 1u);
    EXPECT_EQ(crashed.reports[0].code, 0xC00000FDu);
    EXPECT_EQ(crashed.reports[0].threadId, crashed.reports[0].expectedThreadId);
    // Rules out that the two ids above agree only because both are zero.
    EXPECT_NE(crashed.reports[0].threadId, 0u);
}

TEST(CrashSignals, CrashInsideTheFilterReachesItOnceMoreThenEndsTheProcess)
{
    // The second round lets the filter see that a crash is already being handled; a filter that
    // crashes again is not entered a third time.
    const Crashed crashed = crashInChild([] { std::abort(); },
                                         [](const platform::CrashInfo& crash) {
                                             // Reports before crashing again, so the parent
                                             // receives one report for each round.
                                             reportCrash(crash);
                                             writeThroughNull();
                                         });
    // The write through null, 0xC0000005, ends as 5; the first crash, 0x40000015, would have given
    // 0x15.
    EXPECT_EQ(crashed.status, 5) << "the last crash's code";
    ASSERT_EQ(crashed.reports.size(), 2u);
    EXPECT_EQ(crashed.reports[0].code, 0x40000015u);
    EXPECT_EQ(crashed.reports[1].code, 0xC0000005u);
    EXPECT_EQ(crashed.reports[1].threadId, crashed.reports[0].threadId);
}

TEST(CrashSignals, FilterMayEndTheProcessWithExitFromTheSignalStack)
{
    // exit() runs the crashing thread's clean-up while the handler still stands on the
    // alternate stack: the stack must stay mapped until the process is gone.
    const Crashed crashed = crashInChild(
            [] {
                std::thread worker([] {
                    platform::ensureAltStackForThisThread();
                    writeThroughNull();
                });
                worker.join();
            },
            [](const platform::CrashInfo&) { std::exit(42); });
    // 42 is the filter's own choice; the crash code would have given 5.
    EXPECT_EQ(crashed.status, 42);
}

// A null filter has to be accepted by setCrashFilter(), otherwise the child would end with 98.
TEST(CrashSignals, WithoutAFilterTheCrashStillEndsTheProcessWithItsCode)
{
    const Crashed crashed = crashInChild(writeThroughNull, nullptr);
    EXPECT_EQ(crashed.status, 5);
    EXPECT_TRUE(crashed.reports.empty());
}

}  // namespace
