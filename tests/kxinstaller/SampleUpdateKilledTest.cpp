// An update of the sample run from its maintenance copy, which carries no package of the installed
// main feature: the update moves the old files aside, is killed (SIGKILL) the moment a condition
// holds, and is run again, once with its update location gone and once with it there, or removed.
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleFixture.h"

// A named namespace: the test programs build as one unit, beside other runs of the sample.
namespace sampleupdatekilled {

// The first file the measurement of the copy speed writes in the program's folder.
const std::string kFirstTimingFile = std::string(sample::kProgramFolder) + "/_kx_tm/_kx_tme_0.mte";

// No file of the main feature is in the program folder.
bool oldFilesGone(const SampleDevice& device)
{
    for (const auto& [name, from] : sample::mainFeatureFiles())
        if (device.exists(std::string(sample::kProgramFolder) + "/" + name))
            return false;
    return true;
}

using sample::runMaintenanceCopy;

std::vector<std::u16string> ignored()
{
    return sample::maintenanceCopyRunFiles();
}

// The moment of a kill, made afresh for the device of each run.
using KillMoment = std::function<std::function<bool()>(const SampleDevice&)>;

// The sample installed on a fresh device and its maintenance copy started with `words`, killed
// the moment `when` holds. A loaded machine can let a run pass its moment before the poller looks
// again: such a try starts over on a fresh device, a few times. Null when every run ended first.
std::unique_ptr<SampleDevice> killedMaintenanceCopy(const std::vector<std::string>& words, const KillMoment& when)
{
    constexpr int kTries = 5;
    std::unique_ptr<SampleDevice> device;
    for (int attempt = 1; attempt <= kTries; ++attempt) {
        device = std::make_unique<SampleDevice>();
        device->install();
        const pid_t child = sample::startMaintenanceCopy(*device, words);
        if (child > 0 && killWhen(child, when(*device)))
            return device;
    }
    return nullptr;
}

TEST(SampleUpdateKilled, AKilledUpdateOfAFeatureWithoutPackageComesBackOrCompletes)
{
    TestHttpServer server(sample::updateFolder().string());
    const auto words = sample::updateWords("features", server.url("/files/bulletin.xml"));
    const std::string down = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/bulletin.xml";
    const auto wordsWithoutSource = sample::updateWords("features", down);

    SampleDevice before;
    before.install();
    SampleDevice uninterrupted;
    uninterrupted.install();
    const PeerResult whole = runMaintenanceCopy(uninterrupted, words);
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    ASSERT_TRUE(sample::hasVersionFiles(uninterrupted, sample::version110Files()));

    struct Row {
        const char* name;
        KillMoment when;
    };
    const std::vector<Row> rows = {
            {"once the old files are gone from their places",
             [](const SampleDevice& device) -> std::function<bool()> {
                 return [&device] { return oldFilesGone(device); };
             }},
            {"once the first new file is written",
             [](const SampleDevice& device) -> std::function<bool()> {
                 auto gone = std::make_shared<bool>(false);
                 return [&device, gone] {
                     *gone = *gone || oldFilesGone(device);
                     return *gone && device.exists(std::string(sample::kProgramFolder) + "/Data/demo.spj");
                 };
             }},
            {"while the copy speed is measured",
             [](const SampleDevice& device) -> std::function<bool()> {
                 return [&device] { return device.exists(kFirstTimingFile); };
             }},
    };
    for (const Row& row : rows) {
        for (const bool sourceThere : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (sourceThere ? ", the source there" : ", the source gone"));
            std::unique_ptr<SampleDevice> killed = killedMaintenanceCopy(words, row.when);
            ASSERT_TRUE(killed) << "each try's run ended before the moment of its kill";
            SampleDevice& device = *killed;

            if (sourceThere) {
                const PeerResult rerun = runMaintenanceCopy(device, words);
                EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
                EXPECT_EQ(contentDifferences(uninterrupted.snapshot(ignored()), device.snapshot(ignored())),
                          std::vector<std::string>());
                continue;
            }
            // The update cannot complete; the old version is there again, registrations included,
            // and runs.
            const PeerResult rerun = runMaintenanceCopy(device, wordsWithoutSource);
            EXPECT_NE(rerun.exitCode, 0);
            EXPECT_TRUE(sample::hasVersionFiles(device, sample::version100Files()));
            EXPECT_EQ(contentDifferences(before.snapshot(ignored()), device.snapshot(ignored())),
                      std::vector<std::string>());
            const PeerResult plain = runMaintenanceCopy(device, {"silent_mode"});
            EXPECT_EQ(plain.exitCode, 0) << plain.err;
            EXPECT_TRUE(sample::hasVersionFiles(device, sample::version100Files()));
        }
    }
}

// A removal right after an update killed while it measured the copy speed takes the timing files
// with the product: the device ends as after a removal of the untouched product.
TEST(SampleUpdateKilled, ARemovalAfterAKillDuringTheSpeedMeasurementLeavesNoTimingFiles)
{
    TestHttpServer server(sample::updateFolder().string());
    std::unique_ptr<SampleDevice> killed =
            killedMaintenanceCopy(sample::updateWords("features", server.url("/files/bulletin.xml")),
                                  [](const SampleDevice& device) -> std::function<bool()> {
                                      return [&device] { return device.exists(kFirstTimingFile); };
                                  });
    ASSERT_TRUE(killed) << "each try's run ended before it measured";
    SampleDevice& device = *killed;

    const PeerResult removal = runMaintenanceCopy(device, {"uninstall_mode", "silent_mode"});
    EXPECT_EQ(removal.exitCode, 0) << removal.err;
    EXPECT_FALSE(device.exists(std::string(sample::kProgramFolder) + "/_kx_tm"));
    SampleDevice removed;
    removed.install();
    ASSERT_EQ(runMaintenanceCopy(removed, {"uninstall_mode", "silent_mode"}).exitCode, 0);
    EXPECT_EQ(contentDifferences(removed.snapshot(ignored()), device.snapshot(ignored())), std::vector<std::string>());
}

}  // namespace sampleupdatekilled
