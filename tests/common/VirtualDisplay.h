// An Xvfb of the test's own on a display number that Xvfb itself picks and reports (-displayfd),
// so two test processes never end up sharing one server; stopped when the object goes.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

class VirtualDisplay {
public:
    explicit VirtualDisplay(const std::filesystem::path& folder)
    {
        const std::filesystem::path pidFile = folder / "xvfb.pid";
        const std::filesystem::path numberFile = folder / "xvfb.display";
        const std::string command = "Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp 3>'" +
                                    numberFile.string() + "' >/dev/null 2>&1 & echo $! > '" + pidFile.string() + "'";
        if (std::system(command.c_str()) != 0)
            return;
        std::ifstream(pidFile) >> pid_;
        for (int waited = 0; waited < 500 && name_.empty(); ++waited) {
            std::ifstream numberStream(numberFile);
            std::string line;
            if (std::getline(numberStream, line) && !numberStream.eof() && !line.empty())
                name_ = ":" + line;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~VirtualDisplay()
    {
        if (pid_ > 0)
            std::system(("kill " + std::to_string(pid_) + " 2>/dev/null").c_str());
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }

private:
    std::string name_;
    long pid_ = 0;
};
