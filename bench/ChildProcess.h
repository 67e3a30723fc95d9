// A program run as a child of the benchmark: its time from spawn to exit and its peak memory, as
// the kernel counts them for the child alone.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/ProcessMemory.h"

extern char** environ;

struct ChildRun {
    int exitCode = -1;      // -1: not started, ended by a signal or stopped at its deadline
    double seconds = 0;     // from spawn to exit
    long peakKib = 0;       // the child's peak resident memory, or parentKib if that is larger (see
                            // runChild)
    long parentKib = 0;     // this process's peak resident memory when it spawned the child
    bool timedOut = false;  // ended by the benchmark at its deadline
};

// This process's environment with `name` set to `value`, as "NAME=VALUE" words.
inline std::vector<std::string> environmentWith(const std::string& name, const std::string& value)
{
    std::vector<std::string> words;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, name.c_str(), name.size()) != 0 || (*entry)[name.size()] != '=')
            words.emplace_back(*entry);
    }
    words.push_back(name + "=" + value);
    return words;
}

// Runs `command` (the program, then its arguments) with `environment`, its standard output and
// error into `console`, and waits for its end; a child still running after `deadline` is killed.
inline ChildRun runChild(const std::vector<std::string>& command, const std::vector<std::string>& environment,
                         const std::filesystem::path& console, std::chrono::seconds deadline)
{
    const auto words = [](const std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (const std::string& text : texts)
            pointers.push_back(const_cast<char*>(text.c_str()));
        pointers.push_back(nullptr);
        return pointers;
    };
    std::vector<char*> argv = words(command);
    std::vector<char*> envp = words(environment);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ChildRun run;
    pid_t pid = -1;
    // A spawned child shares this process's memory until it execs, and the kernel counts this
    // process's peak as the child's own from then on: the peak starts again from what this process
    // holds now, so that the child's figure is not the high-water mark of the work done before.
    std::ofstream("/proc/self/clear_refs") << "5";
    run.parentKib = statusKib("VmHWM:");  // the peak kept where the host does not reset it
    const auto start = std::chrono::steady_clock::now();
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;

    // The watchdog ends a child that hangs, so that a broken installer fails the run instead of
    // holding it.
    std::mutex lock;
    std::condition_variable ended;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> guard(lock);
        if (!ended.wait_for(guard, deadline, [&] { return done; })) {
            run.timedOut = true;
            ::kill(pid, SIGKILL);
        }
    });
    int status = 0;
    rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    ended.notify_one();
    watchdog.join();
    run.peakKib = usage.ru_maxrss;
    if (WIFEXITED(status) && !run.timedOut)
        run.exitCode = WEXITSTATUS(status);
    return run;
}
