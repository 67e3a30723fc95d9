// The installer waits for other programs before it starts its work: for a named object of a
// running program to go (wait_for_shutdown), and for the installer copy that started it to end
// before it takes that copy's place (empty_installer).
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "common/DeviceRootScope.h"
#include "kxinstaller/SampleFixture.h"
#include "kxinstaller/SetupProgramFixture.h"
#include "platform/os/process/HandleApi.h"
#include "platform/os/process/NamedObjectApi.h"

extern char** environ;

namespace {

// Whether the process has ended within the time; its status then.
bool endsWithin(pid_t pid, std::chrono::milliseconds time, int& status)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    do {
        int raw = 0;
        if (waitpid(pid, &raw, WNOHANG) == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            return true;
        }
        usleep(10000);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

// The names of a host folder's entries, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SetupWait, GoesOnOnceTheNamedObjectOfTheProgramIsGone)
{
    TempDeviceRoot device("kxsetup");
    placeInstaller(device);
    // No such object: no wait at all. A run that waited would take its ten rounds of a second; the
    // bound leaves room for a slow start of the program under the sanitizers on a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    PeerResult result = runInstaller(
            device, {"wait_for_shutdown", "FieldNotes.Running", "query_min_ver_for_uninst", "5.1", "silent_mode"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5000));

    HANDLE running = CreateMutexW(nullptr, FALSE, u"FieldNotes.Running");
    ASSERT_NE(running, nullptr);
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;
    const std::string program = device.host(installerPath()).string();
    ASSERT_TRUE(peerprogram::start(
            {program, "wait_for_shutdown", "FieldNotes.Running", "query_min_ver_for_uninst", "5.1", "silent_mode"}, pid,
            in, out, err));
    close(in);
    int status = -1;
    EXPECT_FALSE(endsWithin(pid, std::chrono::milliseconds(300), status)) << "it waits while the object exists";
    CloseHandle(running);
    EXPECT_TRUE(endsWithin(pid, std::chrono::milliseconds(5000), status));
    EXPECT_EQ(status, 3);
    close(out);  // its few lines wait in the pipes
    close(err);
}

TEST(SetupWait, TakesThePlaceOfTheInstallerCopyOnceItHasEnded)
{
    TempDeviceRoot device("kxsetup");
    placeInstaller(device);
    device.write("Storage Card/old/fieldnotes", "the copy that started this one");
    pid_t sleeper = -1;
    char name[] = "sleep";
    char seconds[] = "0.3";
    char* argv[] = {name, seconds, nullptr};
    ASSERT_EQ(posix_spawnp(&sleeper, "sleep", nullptr, nullptr, argv, environ), 0);

    const auto start = std::chrono::steady_clock::now();
    char handle[32];
    std::snprintf(handle, sizeof handle, "%08X", static_cast<unsigned>(sleeper));
    runInstaller(device, {"empty_installer", handle, "\\Storage Card\\old\\fieldnotes", "silent_mode"});
    // The copy waited for the process (reaped here only now) and a second before copying.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1300));
    int raw = 0;
    EXPECT_EQ(waitpid(sleeper, &raw, 0), sleeper);
    EXPECT_EQ(
            runPeer({"cmp", device.host("Storage Card/old/fieldnotes").string(), device.host(installerPath()).string()})
                    .exitCode,
            0);
}

// The copy over the program that started it is written beside that program and takes its place
// whole: killed inside the copy, the old program stays whole under its name with nothing beside
// it; the next run puts the whole copy there, ready to be started.
TEST(SetupWait, ACopyKilledOverTheProgramLeavesTheProgramWhole)
{
    const std::string program = TempDeviceRoot::readHost("/bin/true");
    const std::string copy = TempDeviceRoot::readHost(appendedInstaller());
    ASSERT_GT(copy.size(), program.size() + (1u << 20));
    // No process of that id runs: the copy goes on at once.
    const std::vector<std::string> words = {"empty_installer", "7FFFFFF0", "\\Storage Card\\old\\fieldnotes",
                                            "silent_mode"};
    // The copy takes a few milliseconds: on a busy machine the watch can miss it, and the run is made
    // again on a fresh device.
    std::unique_ptr<TempDeviceRoot> caught;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        auto device = std::make_unique<TempDeviceRoot>("kxsetup");
        placeInstaller(*device);
        device->mkdir("Storage Card/old");
        // A small program, so that most of the copy's write is past its size.
        std::filesystem::copy_file("/bin/true", device->host("Storage Card/old/fieldnotes"));
        const DeviceRootScope scope(device->root());
        std::vector<std::string> command {device->host(installerPath()).string()};
        command.insert(command.end(), words.begin(), words.end());
        const pid_t child = startPeerQuietly(command);
        ASSERT_GT(child, 0);
        const std::filesystem::path folder = device->host("Storage Card/old");
        // Past the old program's size, so that a copy written in its place would show.
        if (killWhenInSteps(child, [&] {
                return fileBeingWritten(folder, "fieldnotes", program.size() + (64u << 10), copy.size(), child);
            }))
            caught = std::move(device);
    }
    ASSERT_TRUE(caught) << "every run ended before the middle of its copy";
    const TempDeviceRoot& device = *caught;
    const DeviceRootScope scope(device.root());
    const std::filesystem::path folder = device.host("Storage Card/old");
    EXPECT_TRUE(device.read("Storage Card/old/fieldnotes") == program) << "the old program is cut";
    EXPECT_EQ(namesIn(folder), std::vector<std::string> {"fieldnotes"});

    const PeerResult rerun = runInstaller(device, words);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_TRUE(device.read("Storage Card/old/fieldnotes") == copy) << "the copy is not in place";
    EXPECT_EQ(namesIn(folder), std::vector<std::string> {"fieldnotes"});
    EXPECT_EQ(::access(folder.c_str(), X_OK), 0);
    EXPECT_EQ(::access((folder / "fieldnotes").c_str(), X_OK), 0) << "the copy cannot be started";
}

}  // namespace
