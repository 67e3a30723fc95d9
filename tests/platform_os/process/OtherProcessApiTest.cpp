// Waiting for a process this program did not start, by its process id.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/os/process/HandleApi.h"
#include "platform/os/process/OtherProcessApi.h"
#include "platform/os/process/ProcessApi.h"

extern char** environ;

namespace {

// Starts a child that outlives the short waits of a test and gives its id, or -1 if it could not
// be started. The child belongs to this process, so the caller must kill it and reap it with
// waitpid.
pid_t startSleeper()
{
    pid_t pid = -1;
    char program[] = "sleep";
    char duration[] = "30";
    char* argv[] = {program, duration, nullptr};
    if (posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ) != 0)
        return -1;
    return pid;
}

TEST(OtherProcess, IsSignalledWhenItEnds)
{
    const pid_t pid = startSleeper();
    ASSERT_GT(pid, 0);
    HANDLE process = OpenProcess(PROCESS_SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(process, 20), WAIT_TIMEOUT);
    kill(pid, SIGKILL);
    // The child is not reaped yet, so its id still exists as a zombie. The wait must notice the
    // end itself, not the id going away.
    EXPECT_EQ(WaitForSingleObject(process, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(process, 0), WAIT_OBJECT_0) << "it stays signalled";
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(CloseHandle(process));
    EXPECT_FALSE(CloseHandle(process));
}

TEST(OtherProcess, RefusesIdsOfNoProcess)
{
    const pid_t pid = startSleeper();
    ASSERT_GT(pid, 0);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);  // reaped: the id names nothing now
    // Id 0, an id just freed, and a value that would be -16 as a 32-bit pid_t: none may yield a
    // handle.
    for (const DWORD id : {0u, static_cast<DWORD>(pid), 0xFFFFFFF0u}) {
        EXPECT_EQ(OpenProcess(PROCESS_SYNCHRONIZE, FALSE, id), nullptr) << id;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << id;
    }
}

}  // namespace
