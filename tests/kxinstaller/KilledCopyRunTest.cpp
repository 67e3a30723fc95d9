// The real setup program killed while it writes a large file, then run again with the same words:
// the file is never left partial under its name, and the next run puts it there whole.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstaller/SetupProgramFixture.h"

namespace {

const std::filesystem::path kNotesProduct = KX_FIELDNOTES_SOURCE;
constexpr const char* kLargeFile = "Program Files/Field Notes/notes.exe";
constexpr size_t kLargeSize = 40u << 20;

// The small product with its feature chosen in every run, its program file made 40 MiB of varied
// bytes and its package stored, so that writing the file takes long enough to be killed inside it.
std::filesystem::path largeFilePayload(const TempDeviceRoot& scratch)
{
    const std::filesystem::path product = scratch.host("product");
    std::filesystem::copy(kNotesProduct, product, std::filesystem::copy_options::recursive);
    std::string bytes(kLargeSize, '\0');
    std::uint32_t state = 2463534242u;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    scratch.write("product/files/notes.exe", bytes);
    const std::string data = TempDeviceRoot::readHost(product / "data.xml");
    scratch.write("product/data.xml",
                  std::regex_replace(data, std::regex("(<Feature Name=\"Main\"[^>]*)>"), "$1 Presel=\"Required\">"));
    const std::string description = TempDeviceRoot::readHost(product / "payload.txt");
    scratch.write("product/payload.txt", std::regex_replace(description, std::regex(" lzma"), " stored"));
    const PeerResult built = runPeer({KX_PAYLOAD_BUILDER, (product / "payload.txt").string(),
                                      scratch.host("setup.kxres").string()});
    EXPECT_EQ(built.exitCode, 0) << built.err;
    return scratch.host("setup.kxres");
}

// Waits until the large file is being written (under its name or any other in its folder) and has
// a fifth of its bytes; false when the run ended first (`ended`, its status in `status`) or that
// takes longer than a minute.
bool waitInsideTheLargeFile(const TempDeviceRoot& device, pid_t child, bool& ended, int& status)
{
    const std::filesystem::path folder = device.host(kLargeFile).parent_path();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            const std::string name = entry.path().filename().string();
            const auto size = entry.file_size(ec);
            if (!ec && name.rfind("notes.exe", 0) == 0 && size >= kLargeSize / 5 && size < kLargeSize)
                return true;
        }
        ended = waitpid(child, &status, WNOHANG) == child;
        if (ended)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

}  // namespace

TEST(KilledCopyRun, AFileKilledWhileWrittenIsWholeAfterTheNextRun)
{
    TempDeviceRoot scratch("kxbig");
    const std::filesystem::path payload = largeFilePayload(scratch);
    const std::string source = scratch.read("product/files/notes.exe");
    TempDeviceRoot device("kxsetup");
    placeInstallerBeside(device, payload);

    const pid_t child = startPeerQuietly({device.host(installerPath()).string(), "silent_mode"});
    ASSERT_GT(child, 0);
    bool ended = false;
    int status = 0;
    const bool inside = waitInsideTheLargeFile(device, child, ended, status);
    if (!ended) {
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    ASSERT_TRUE(inside) << "the run ended with status " << status << " before it wrote the large file";
    if (std::filesystem::exists(device.host(kLargeFile))) {
        EXPECT_TRUE(device.read(kLargeFile) == source) << "a partial file stands under the final name";
    }

    const PeerResult next = runInstaller(device, {"silent_mode"});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    ASSERT_TRUE(std::filesystem::exists(device.host(kLargeFile)));
    EXPECT_TRUE(device.read(kLargeFile) == source) << "the file is not whole after the next run";
    for (const auto& entry : std::filesystem::directory_iterator(device.host(kLargeFile).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".installing"), std::string::npos) << entry.path();
}
