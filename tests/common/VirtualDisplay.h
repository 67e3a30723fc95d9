// An Xvfb of the test's own on a display number that Xvfb itself picks and reports (-displayfd),
// so two test processes never end up sharing one server; stopped when the object goes.
//
// The display is handed out only once a client's connection setup is answered with success (a
// server that wrote its number may still be starting, or one that another test just stopped may
// still hold the number's sockets), and the server never resets when its last client leaves
// (-noreset: the drivers' short-lived clients come and go while the program under test connects).
// The destructor waits until the server is gone, so the next test's server never meets its
// sockets and lock half removed.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::filesystem::path& folder) : folder_(folder)
    {
        // A server that never answers is stopped and another one started, twice at most.
        for (int attempt = 0; attempt < 3 && name_.empty(); ++attempt) {
            if (!start())
                return;
            if (!awaitAnswer()) {
                stop();
                name_.clear();
            }
        }
    }
    ~VirtualDisplay() { stop(); }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N", empty when no server answered.
    const std::string& name() const { return name_; }
    // What the server printed, for a failure's message.
    std::string messages() const
    {
        std::ifstream in(folder_ / "xvfb.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    bool start()
    {
        const std::filesystem::path pidFile = folder_ / "xvfb.pid";
        const std::filesystem::path numberFile = folder_ / "xvfb.display";
        std::filesystem::remove(numberFile);
        const std::string command = "Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp -noreset 3>'" +
                                    numberFile.string() + "' >'" + (folder_ / "xvfb.log").string() +
                                    "' 2>&1 & echo $! > '" + pidFile.string() + "'";
        if (std::system(command.c_str()) != 0)
            return false;
        std::ifstream(pidFile) >> pid_;
        for (int waited = 0; waited < 500 && name_.empty(); ++waited) {
            std::ifstream numberStream(numberFile);
            std::string line;
            if (std::getline(numberStream, line) && !numberStream.eof() && !line.empty())
                name_ = ":" + line;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return !name_.empty();
    }

    // Whether the server accepts a connection within 10 s, tried every 50 ms.
    bool awaitAnswer() const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < until) {
            if (answers())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // One connection setup on the display's socket, as a client opens it: the first byte of the
    // reply is 1 when the server took the client.
    bool answers() const
    {
        const std::string path = "/tmp/.X11-unix/X" + name_.substr(1);
        for (const bool abstract : {true, false}) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return false;
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + (abstract ? 1 : 0), path.data(), path.size());
            const auto length =
                    static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + (abstract ? 1 : 0) + path.size());
            // Little-endian order, protocol 11.0, no authorization.
            const unsigned char setup[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            unsigned char status = 0;
            pollfd reply {fd, POLLIN, 0};
            const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                               ::send(fd, setup, sizeof setup, MSG_NOSIGNAL) == sizeof setup &&
                               ::poll(&reply, 1, 2000) == 1 && ::recv(fd, &status, 1, 0) == 1 && status == 1;
            ::close(fd);
            if (taken)
                return true;
        }
        return false;
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(static_cast<pid_t>(pid_), SIGTERM);
        // Gone, or a zombie that no one reaps, within 5 s.
        for (int waited = 0; waited < 500 && running(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        pid_ = 0;
    }

    bool running() const
    {
        if (::kill(static_cast<pid_t>(pid_), 0) != 0 && errno == ESRCH)
            return false;
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string pidField, command, state;
        stat >> pidField >> command >> state;
        return state != "Z";
    }

    std::filesystem::path folder_;
    std::string name_;
    long pid_ = 0;
};
