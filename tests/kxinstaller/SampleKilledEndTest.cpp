// The sample's installer killed (SIGKILL) at the end of a run, where the device already looks
// done: once a repair has its files back, and once a new installation has written its installed
// log. The same command run again leaves the device as an uninterrupted run does.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "kxinstaller/SampleFixture.h"

// A named namespace: the test programs build as one unit, beside other runs of the sample.
namespace samplekilledend {

const std::string kFolder = sample::kProgramFolder;

// A file that is there with the size given.
bool hasSize(const std::filesystem::path& path, std::uintmax_t size)
{
    std::error_code error;
    return std::filesystem::file_size(path, error) == size && !error;
}

struct KilledEnd {
    const char* name;
    std::function<void(const SampleDevice&)> prepare;
    // The moment of the kill, set up on the prepared device.
    std::function<std::function<bool()>(const SampleDevice&)> when;
};

TEST(SampleKilledEnd, TheRerunOfARunKilledAtItsEndLeavesWhatAnUninterruptedRunLeaves)
{
    const std::string lost = kFolder + "/Templates/line.tpl";
    const std::vector<KilledEnd> cases = {
            // The repair takes the main feature's registrations away before its copy: killed with
            // the lost file back, the registry keys, the file association and the shortcut are
            // missing.
            {"a repair killed once its files are back",
             [lost](const SampleDevice& device) {
                 device.install();
                 std::filesystem::remove(device.host(lost));
             },
             [lost](const SampleDevice& device) -> std::function<bool()> {
                 const std::filesystem::path path = device.host(lost);
                 const std::uintmax_t size = sampleBytes("files/main/Templates/line.tpl").size();
                 return [path, size] { return hasSize(path, size); };
             }},
            // Once the installed log is there the next run is no new installation: "_config.xml"
            // and "_install.xml" are still to be written.
            {"an installation killed once its installed log is written",
             [](const SampleDevice&) {},
             [](const SampleDevice& device) -> std::function<bool()> {
                 const std::filesystem::path log = device.host(std::string(sample::kRecordsFolder) + "/InstalledLog.xml");
                 return [log] { return std::filesystem::exists(log); };
             }},
    };
    for (const KilledEnd& row : cases) {
        SCOPED_TRACE(row.name);
        SampleDevice uninterrupted;
        row.prepare(uninterrupted);
        ASSERT_EQ(uninterrupted.run({"silent_mode"}).exitCode, 0);

        SampleDevice device;
        row.prepare(device);
        const pid_t child = sample::startInstaller(device, {"silent_mode"});
        ASSERT_GT(child, 0);
        ASSERT_TRUE(killWhen(child, row.when(device))) << "the run ended before the moment of its kill";
        const PeerResult rerun = device.run({"silent_mode"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;

        // What killed runs leave in the temporary folder is no concern here.
        const std::vector<std::u16string> ignore = {u"\\Temp"};
        EXPECT_EQ(contentDifferences(uninterrupted.snapshot(ignore), device.snapshot(ignore)),
                  std::vector<std::string>());
    }
}

}  // namespace samplekilledend
