// The sample's installer on a handheld whose registry store does not take the run's registry
// changes: full to within a few hundred bytes of its cap, a folder in the store's place, a store
// that cannot be written. The run fails with the store's cause on standard error and leaves what
// the next run needs: once the store is mended, the same command ends as an uninterrupted run.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleFixture.h"

namespace sampleregistrystore {

const std::string kStore = ".device/registry.reg";
const std::string kFillerSection = "[HKEY_LOCAL_MACHINE\\Filler]\n";
// The store's cap (the reader refuses a larger file) and the room left below it: less than any
// feature's registrations take.
constexpr size_t kStoreCap = size_t {256} << 20;
constexpr size_t kRoomLeft = 300;

// Fills the store until its text, as the store writes it, is kRoomLeft bytes below its cap. The
// writer spells a control character of a text as six bytes ("\u0001") where the reader takes it
// raw: the file the runs read is a sixth of the text the run's write would make, read at once.
void fillStore(const SampleDevice& device)
{
    std::string file = device.exists(kStore) ? device.read(kStore)
                                             : "; Device registry: one section per key, typed values, UTF-8.\n";
    file += kFillerSection;
    size_t written = file.size();
    // A text value holds at most 16 MiB: its units and the zero, two bytes each.
    constexpr size_t kMostUnits = (size_t {16} << 20) / 2 - 1;
    constexpr size_t kLineExtra = 12;  // "vNN"=sz:"..." and the line's end
    constexpr size_t kTarget = kStoreCap - kRoomLeft;
    for (int i = 0; written + kLineExtra < kTarget; ++i) {
        const size_t left = kTarget - written - kLineExtra;
        const size_t controls = std::min(kMostUnits, left / 6);
        const size_t plain = std::min(kMostUnits - controls, left - 6 * controls);
        file += "\"v" + std::string(1, char('0' + i / 10)) + char('0' + i % 10) + "\"=sz:\"";
        file.append(controls, '\x01');
        file.append(plain, 'a');
        file += "\"\n";
        written += kLineExtra + 6 * controls + plain;
    }
    ASSERT_EQ(written, kTarget);
    device.write(kStore, file);
}

// Frees the space: the store without the filler's key.
void emptyFiller(const SampleDevice& device)
{
    std::string text = device.read(kStore);
    const size_t start = text.find(kFillerSection);
    ASSERT_NE(start, std::string::npos);
    const size_t next = text.find("\n[", start + kFillerSection.size());
    text.erase(start, next == std::string::npos ? std::string::npos : next + 1 - start);
    device.write(kStore, text);
}

// Stands in for a store that can be read but not written: its writer's temporary is a folder.
const std::string kStoreTemporary = kStore + ".tmp";

struct StoreRow {
    const char* what;
    std::function<void(SampleDevice&)> arrange;        // the device before the run, store intact
    std::function<void(SampleDevice&)> uninterrupted;  // the same device after the run
    std::function<std::vector<std::string>()> words;
    std::function<void(SampleDevice&)> breakStore;
    std::function<void(SampleDevice&)> mendStore;
    const char* cause;  // on standard error, in the line before the exit code's
    bool registered;    // the product's values are in the store after the uninterrupted run
};

TEST(SampleRegistryStore, ARunWhoseRegistryChangesReachNoStoreFailsAndItsRerunCompletesIt)
{
    TestHttpServer server(sample::updateFolder().string());
    const auto updateWords = [&server] { return sample::updateWords("features", server.url("/files/bulletin.xml")); };
    const auto removalWords = [] { return std::vector<std::string> {"uninstall_mode", "silent_mode"}; };
    const auto installed = [](SampleDevice& device) { device.install(); };
    const auto fresh = [](SampleDevice&) {};
    const auto installedThen = [](std::function<std::vector<std::string>()> words) {
        return [words](SampleDevice& device) {
            device.install();
            const PeerResult run = device.run(words());
            ASSERT_EQ(run.exitCode, 0) << run.err;
        };
    };
    const auto folderInPlace = [](const std::string& path) {
        return [path](SampleDevice& device) { device.mkdir(path + "/blocked"); };
    };
    const auto folderGone = [](const std::string& path) {
        return [path](SampleDevice& device) { std::filesystem::remove_all(device.host(path)); };
    };
    const std::vector<StoreRow> rows = {
            {"an installation on a registry full to within a few hundred bytes", fresh, installed,
             [] { return std::vector<std::string> {"silent_mode"}; }, fillStore, emptyFiller,
             "were not written to the registry: the registry is full (error 14)", true},
            {"an installation with a folder in the registry store's place", fresh, installed,
             [] { return std::vector<std::string> {"silent_mode"}; }, folderInPlace(kStore), folderGone(kStore),
             "were not written to the registry: the registry store cannot be read (error 1009)", true},
            {"an update whose registry store cannot be written", installed, installedThen(updateWords), updateWords,
             folderInPlace(kStoreTemporary), folderGone(kStoreTemporary),
             "were not written to the registry: the registry store cannot be written (error 1013)", true},
            {"a removal whose registry store cannot be written", installed, installedThen(removalWords), removalWords,
             folderInPlace(kStoreTemporary), folderGone(kStoreTemporary),
             "removals of registry values were not written to the registry: the registry store cannot be written "
             "(error 1013)",
             false},
    };
    for (const StoreRow& row : rows) {
        SCOPED_TRACE(row.what);
        SampleDevice uninterrupted;
        row.uninterrupted(uninterrupted);
        SampleDevice device;
        row.arrange(device);
        row.breakStore(device);
        if (::testing::Test::HasFatalFailure())
            return;
        const PeerResult failed = device.run(row.words());
        EXPECT_EQ(failed.exitCode, 1) << failed.err;
        EXPECT_NE(sample::lineBeforeExitCode(failed).find(row.cause), std::string::npos) << failed.err;

        row.mendStore(device);
        const PeerResult rerun = device.run(row.words());
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
        EXPECT_EQ(contentDifferences(uninterrupted.snapshot({productRecordPath()}),
                                     device.snapshot({productRecordPath()})),
                  std::vector<std::string>());
        EXPECT_EQ(sample::registryVersion(device), sample::registryVersion(uninterrupted));
        if (row.registered) {
            EXPECT_FALSE(sample::registryVersion(device).empty());
            EXPECT_EQ(productRecordWithoutRequiredSpace(device), productRecordWithoutRequiredSpace(uninterrupted));
        }
    }
}

// A repair records its features' registrations as due before it takes them away; once written,
// the record goes, also for a feature that registers nothing (the language).
TEST(SampleRegistryStore, ARepairLeavesNoRegistrationsDue)
{
    SampleDevice device;
    device.install();
    const std::string due = std::string(sample::kRecordsFolder) + "/Registration.due";
    std::filesystem::remove(device.host(std::string(sample::kProgramFolder) + "/Lang/SurveyPad_1030.lng"));

    const PeerResult repair = device.run({"silent_mode"});

    EXPECT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_TRUE(device.exists(std::string(sample::kProgramFolder) + "/Lang/SurveyPad_1030.lng"));
    EXPECT_FALSE(device.exists(due)) << device.read(due);
}

}  // namespace sampleregistrystore
