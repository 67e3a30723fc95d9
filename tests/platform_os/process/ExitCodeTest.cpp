// How device exit codes leave the process.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/os/process/ProcessExit.h"

namespace {

TEST(ExitCode, StatusIsTheLowByteAndNeverZeroForAFailure)
{
    // A process status holds eight bits, so the code's low byte is used. Where that byte is 0 but
    // the code is not, 255 stands in: 0x101 gives 1, while 256 (0x100) gives 255.
    struct Case {
        DWORD code;
        int status;
    } cases[] = {
            {0, 0},
            {1, 1},
            {255, 255},
            {256, 255},
            {0x101, 1},
            {0xBADE0000, 255},
            {0xBADEE000, 255},
            {0xC0000005, 5},
            {0xC00000FD, 0xFD},
            {0x40000015, 0x15},
            {0x80000000, 255},
            {0xFFFFFFFF, 255},
            {0xFFFFFF00, 255},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::processStatusForExitCode(c.code), c.status) << std::hex << c.code;
}

// Runs `end` in a child whose stdout goes to a pipe; gives the child's status and its output.
struct Ended {
    // Stays -1 if the pipe could not be made or the child did not exit normally, for example when
    // a signal ended it.
    int status = -1;
    std::string output;
};

Ended runChild(void (*end)())
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // Text still buffered here would be copied into the child by fork and turn up in its captured
    // output.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], STDOUT_FILENO);
        end();
        // Reached only if `end` returns; 99 then shows that the process was not ended by the call
        // under test.
        _exit(99);
    }
    // The parent's copy of the write end must go, or read() would never report the end of the
    // output.
    close(fds[1]);
    Ended result;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    return result;
}

void sayGoodbye()
{
    std::fputs("[atexit]", stdout);
}

TEST(ExitCode, ExitProcessRunsExitHandlersAndFlushesOutput)
{
    const Ended ended = runChild([] {
        std::atexit(sayGoodbye);
        std::fputs("buffered", stdout);  // no line end: still in the stdio buffer
        ExitProcess(0xBADE0000);
    });
    EXPECT_EQ(ended.status, 255);
    EXPECT_EQ(ended.output, "buffered[atexit]");
}

TEST(ExitCode, TerminatingTheProcessSkipsExitHandlersButKeepsOutput)
{
    const Ended ended = runChild([] {
        std::atexit(sayGoodbye);
        std::fputs("buffered", stdout);
        platform::terminateCurrentProcess(0x1234);
    });
    EXPECT_EQ(ended.status, 0x34);
    // The missing handler text shows that no exit handler ran, the present text that stdio was
    // flushed all the same.
    EXPECT_EQ(ended.output, "buffered");
}

}  // namespace
