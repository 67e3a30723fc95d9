// An update of the sample run from its maintenance copy, which carries no package of the installed
// main feature, on a handheld whose program storage is short of space: the old files are deleted
// without a way back, and the new package then fails (the storage fills, or it does not decode).
// The run says why, records the feature failed rather than installed at its new version, and the
// next update with room and a good package installs the new version whole.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleFixture.h"

// A named namespace: the test programs build as one unit, beside other runs of the sample.
namespace samplelowspaceupdate {

using sample::runMaintenanceCopy;

// The update location with the main feature's package replaced by bytes that do not decode (0xFF
// is no LZMA properties byte), under a bulletin whose digest matches them.
void serveUndecodablePackage(const std::filesystem::path& folder)
{
    std::filesystem::copy(sample::updateFolder(), folder, std::filesystem::copy_options::recursive);
    const std::filesystem::path package = folder / "Feature_Main_1.1.0.kxf";
    const std::string bytes(static_cast<size_t>(std::filesystem::file_size(package)), '\xFF');
    std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;
    const PeerResult sum = runPeer({"sha1sum", package.string()});
    ASSERT_EQ(sum.exitCode, 0) << sum.err;
    std::string digest = sum.out.substr(0, 40);
    for (char& c : digest)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string bulletin = TempDeviceRoot::readHost(folder / "bulletin.xml");
    std::string changed = std::regex_replace(bulletin, std::regex("Digest=\"[0-9A-F]{40}\""), "Digest=\"" + digest + "\"");
    ASSERT_NE(changed, bulletin) << "the bulletin names no digest of the new package";
    std::ofstream(folder / "bulletin.xml", std::ios::binary | std::ios::trunc) << changed;
}

// The main feature's element of the installed log.
std::string loggedMainFeature(const SampleDevice& device)
{
    std::smatch found;
    const std::string log = device.read(device.installedLog());
    return std::regex_search(log, found, std::regex("<Feature Name=\"Feature/Main\"[^>]*>")) ? found.str() : "";
}

TEST(SampleLowSpaceUpdate, AnUpdateThatFailsWithoutRollbackIsRecordedFailedAndTheNextUpdateCompletesIt)
{
    TestHttpServer good(sample::updateFolder().string());
    const TempDeviceRoot served("kxundecodable");
    serveUndecodablePackage(served.host("update"));
    if (::testing::Test::HasFatalFailure())
        return;
    TestHttpServer undecodable(served.host("update").string());

    struct Row {
        const char* what;
        // Free bytes of the program storage.
        const char* space;
        const TestHttpServer& server;
        // What standard error names as the cause, and what the run's log says of the rollback.
        const char* reason;
        const char* logged;
    };
    const std::vector<Row> rows = {
            {"the storage fills", "1000", good, "is full (error 112)", "it goes on without rollback"},
            {"the package does not decode", "10000000", undecodable, "does not decode",
             "bytes short"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SampleDevice device;
        device.install();
        device.profile(std::string("[DiskSpace]\n\\Program Files=") + row.space + ",100000000\n");
        const PeerResult failed = runMaintenanceCopy(device, sample::updateWords("features", row.server.url("/files/bulletin.xml")));
        EXPECT_EQ(failed.exitCode, 1) << failed.err;
        EXPECT_NE(sample::lineBeforeExitCode(failed).find(row.reason), std::string::npos) << failed.err;
        EXPECT_NE(sample::maintenanceCopyLogs(device).find(row.logged), std::string::npos);
        EXPECT_NE(loggedMainFeature(device).find("Failed=\"yes\""), std::string::npos)
                << "the main feature is not recorded as installed: " << loggedMainFeature(device);

        device.profile("");
        const PeerResult next = runMaintenanceCopy(device, sample::updateWords("features", good.url("/files/bulletin.xml")));
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_TRUE(sample::hasVersionFiles(device, sample::version110Files()));
        EXPECT_EQ(sample::registryVersion(device), "1.1.0");
        EXPECT_EQ(loggedMainFeature(device).find("Failed="), std::string::npos) << loggedMainFeature(device);
    }
}

// Killed once the old program is gone, the update has nothing to bring it back by; the next update
// with room completes the new version, and leaves what an uninterrupted update leaves, without the
// killed run's journal.
TEST(SampleLowSpaceUpdate, AKilledUpdateWithoutRollbackIsCompletedByTheNextUpdate)
{
    TestHttpServer server(sample::updateFolder().string());
    const auto words = sample::updateWords("features", server.url("/files/bulletin.xml"));
    SampleDevice uninterrupted;
    uninterrupted.install();
    ASSERT_EQ(runMaintenanceCopy(uninterrupted, words).exitCode, 0);

    SampleDevice device;
    device.install();
    device.profile("[DiskSpace]\n\\Program Files=10000000,100000000\n");
    const pid_t child = sample::startMaintenanceCopy(device, words);
    ASSERT_GT(child, 0);
    const std::string program = std::string(sample::kProgramFolder) + "/SurveyPad.exe";
    ASSERT_TRUE(killWhen(child, [&device, &program] { return !device.exists(program); }))
            << "the run ended before the moment of its kill";
    device.profile("");
    const PeerResult rerun = runMaintenanceCopy(device, words);
    EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
    const std::vector<std::u16string> logs = sample::maintenanceCopyRunFiles();
    EXPECT_EQ(contentDifferences(uninterrupted.snapshot(logs), device.snapshot(logs)), std::vector<std::string>());
}

}  // namespace samplelowspaceupdate
