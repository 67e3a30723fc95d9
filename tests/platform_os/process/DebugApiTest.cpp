// The debugger break: a stop in an attached debugger, nothing without one.
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

#include "common/DeathTestStyle.h"
#include "platform/os/process/DebugApi.h"

TEST(DebugBreak, WithoutADebuggerTheProgramGoesOn)
{
    ScopedDeathTestStyle style("fast");
    EXPECT_EXIT(
            {
                DebugBreak();
                std::exit(7);
            },
            ::testing::ExitedWithCode(7), "");
}

TEST(DebugBreak, StopsTheThreadInTheAttachedDebugger)
{
    // The test is the debugger of a child that asks to be traced.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(2);
        ::raise(SIGSTOP);  // the tracer sees the child before the break
        DebugBreak();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "the child could not be traced, status " << status;
    EXPECT_EQ(WSTOPSIG(status), SIGSTOP);
    ASSERT_EQ(::ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTRAP) << "the break stops the thread in the debugger";
    // The debugger swallows the trap and lets the program go on.
    ASSERT_EQ(::ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
