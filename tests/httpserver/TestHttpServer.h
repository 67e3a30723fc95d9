// The loopback HTTP server of the download tests (http_test_server.py beside this file): started
// on a free port of 127.0.0.1 by the constructor, stopped by the destructor. Its paths are listed
// in the script.
#pragma once

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

class TestHttpServer {
public:
    // filesFolder: the host folder served under /files/ (none when empty).
    explicit TestHttpServer(const std::string& filesFolder = "")
    {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {"python3", KX_HTTP_TEST_SERVER};
        if (!filesFolder.empty()) {
            args.push_back("--files");
            args.push_back(filesFolder);
        }
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int spawned = posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        if (spawned != 0) {
            close(out[0]);
            pid_ = -1;
            throw std::runtime_error("cannot start python3");
        }
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            line += c;
        close(out[0]);
        port_ = std::atoi(line.c_str());
        if (port_ <= 0)
            throw std::runtime_error("the test HTTP server did not start");
    }

    ~TestHttpServer()
    {
        close(stdin_);  // the server ends when its input closes
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }

    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    // The answers held until now (/heldfiles/) go on; later ones are held again.
    void release() const
    {
        const char line[] = "release\n";
        if (write(stdin_, line, sizeof line - 1) != static_cast<ssize_t>(sizeof line - 1))
            throw std::runtime_error("the test HTTP server does not take its release");
    }

    int port() const { return port_; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url(const std::string& path) const { return base() + path; }
    std::u16string wideUrl(const std::string& path) const
    {
        const std::string narrow = url(path);
        return std::u16string(narrow.begin(), narrow.end());
    }

    // The server's body pattern from `offset` on.
    static std::vector<std::uint8_t> pattern(std::uint64_t offset, std::size_t count)
    {
        std::vector<std::uint8_t> bytes(count);
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint64_t i = offset + k;
            bytes[k] = static_cast<std::uint8_t>((i % 65536 % 251) ^ (i / 65536 % 256));
        }
        return bytes;
    }

    // A loopback port where nothing listens (it was free a moment ago).
    static int closedPort()
    {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        close(fd);
        return ntohs(address.sin_port);
    }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// Sets (or, with null, removes) an environment variable for one scope: the proxy tests name the
// server as the environment's proxy.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};
