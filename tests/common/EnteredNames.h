// The names that enter a host folder (made, linked or moved there) from the moment the watch
// starts, in turn, as the host tells of them.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

class EnteredNames {
public:
    explicit EnteredNames(const std::filesystem::path& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO) >= 0;
    }
    ~EnteredNames()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    EnteredNames(const EnteredNames&) = delete;
    EnteredNames& operator=(const EnteredNames&) = delete;

    bool watching() const { return watching_; }

    // The names that entered since the watch started or the last call.
    std::vector<std::string> take()
    {
        std::vector<std::string> names;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = ::read(fd_, events, sizeof(events))) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                names.emplace_back(event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_;
    bool watching_ = false;
};
