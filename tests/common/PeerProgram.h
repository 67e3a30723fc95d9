// Runs an independent program that judges what our code writes (python3, sha1sum, xmllint, ...).
// No shell is involved: the program is found on PATH and gets its arguments as given.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

extern char** environ;

struct PeerResult {
    int exitCode = -1;  // -1: the program could not be started or was ended by a signal
    std::string out;    // its standard output
    std::string err;    // its standard error

    // The standard output split into lines, without their line ends.
    std::vector<std::string> lines() const
    {
        std::vector<std::string> result;
        for (size_t start = 0; start < out.size();) {
            size_t end = out.find('\n', start);
            if (end == std::string::npos)
                end = out.size();
            std::string line = out.substr(start, end - start);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            result.push_back(std::move(line));
            start = end + 1;
        }
        return result;
    }
};

namespace peerprogram {

// Starts the program with its standard input, output and error on new pipes; gives our ends of
// them (input to write, output and error to read). False when it cannot be started.
inline bool start(const std::vector<std::string>& command, pid_t& pid, int& input, int& output, int& error)
{
    int pipes[3][2];
    int made = 0;
    while (made < 3 && ::pipe2(pipes[made], O_CLOEXEC) == 0)
        ++made;
    bool started = false;
    if (made == 3) {
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
        ::posix_spawn_file_actions_adddup2(&actions, pipes[1][1], 1);
        ::posix_spawn_file_actions_adddup2(&actions, pipes[2][1], 2);
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        started = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    // The child's ends (the read end of its input, the write ends of its outputs) are closed here
    // in any case; ours as well when it did not start.
    const int childEnd[3] = {0, 1, 1};
    for (int i = 0; i < made; ++i) {
        ::close(pipes[i][childEnd[i]]);
        if (!started)
            ::close(pipes[i][1 - childEnd[i]]);
    }
    if (started) {
        input = pipes[0][1];
        output = pipes[1][0];
        error = pipes[2][0];
    }
    return started;
}

// Writes the input and reads both outputs at the same time, so that a peer that answers while it
// still reads never waits for us. A peer that stops reading early must not end this process:
// SIGPIPE is held back on this thread while it writes, and dropped afterwards.
inline void exchange(int input, const std::string& text, int output, int error, PeerResult& result)
{
    sigset_t pipeSignal, previousMask;
    ::sigemptyset(&pipeSignal);
    ::sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &previousMask);
    size_t written = 0;
    if (text.empty()) {
        ::close(input);
        input = -1;
    } else {
        ::fcntl(input, F_SETFL, O_NONBLOCK);
    }
    int readers[2] = {output, error};
    std::string* sinks[2] = {&result.out, &result.err};
    while (input >= 0 || readers[0] >= 0 || readers[1] >= 0) {
        pollfd fds[3] = {{input, POLLOUT, 0}, {readers[0], POLLIN, 0}, {readers[1], POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0 && errno != EINTR)
            break;
        if (input >= 0 && fds[0].revents != 0) {
            const ssize_t n = ::write(input, text.data() + written, text.size() - written);
            if (n > 0)
                written += static_cast<size_t>(n);
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == text.size()) {
                ::close(input);  // all written, or the peer stopped reading
                input = -1;
            }
        }
        for (int k = 0; k < 2; ++k) {
            if (readers[k] < 0 || fds[k + 1].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(readers[k], buffer, sizeof buffer);
            if (n > 0) {
                sinks[k]->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                ::close(readers[k]);
                readers[k] = -1;
            }
        }
    }
    for (int fd : {input, readers[0], readers[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
    const timespec noWait {0, 0};
    while (::sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) { }
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

}  // namespace peerprogram

// Runs `command` (the program, then its arguments), writes `input` to its standard input and
// closes it, and collects both outputs until the program ends.
inline PeerResult runPeer(const std::vector<std::string>& command, const std::string& input = {})
{
    PeerResult result;
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    if (command.empty() || !peerprogram::start(command, pid, in, out, err)) {
        result.err = command.empty() ? "no program" : "cannot start " + command[0];
        return result;
    }
    peerprogram::exchange(in, input, out, err, result);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// Starts `command` with its standard input, output and error on /dev/null and returns at once,
// for a test that ends the program itself (a kill); -1 when it cannot be started. The program runs
// at the lowest priority (through nice, so that every thread it makes has it too): the test that
// watches for the moment to kill it gets the processor first on a loaded machine, and a moment as
// short as the write of one large file is not passed over.
inline pid_t startPeerQuietly(std::vector<std::string> command)
{
    command.insert(command.begin(), {"/usr/bin/nice", "-n", "19"});
    std::vector<char*> argv;
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (command.empty() || posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}
