// A program that stands for an installed product's "setup.exe" in the removal tests: the device
// records its command line; it exits with 7, a code the removal must not mistake for a failure.
// While the device file "\hold-setup" exists it keeps running (polled every 10 ms, at most a
// minute), so that a test can cancel a removal that waits for it and then let it go; it then
// leaves "\setup-released" behind. A held start is marked with "\setup-started", so that a
// test lets it go only once it runs.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

int main()
{
    const char* root = std::getenv("KX_DEVICE_ROOT");
    if (root) {
        const std::filesystem::path hold = std::filesystem::path(root) / "hold-setup";
        std::error_code ec;
        // A start that found the file is held, even when the test lets it go before the first poll.
        const bool held = std::filesystem::exists(hold, ec);
        if (held)
            std::ofstream(std::filesystem::path(root) / "setup-started");
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (held && std::filesystem::exists(hold, ec) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (held)
            std::ofstream(std::filesystem::path(root) / "setup-released");
    }
    return 7;
}
