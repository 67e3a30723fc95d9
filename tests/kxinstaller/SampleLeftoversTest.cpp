// What runs of the sample's installer that were killed leave on a handheld (work folders named
// after their process, the temporaries of the records and of the registry store, folders made for
// nothing), and the next run that tidies it without touching what is not its own.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstaller/SampleFixture.h"

namespace sampleleftovers {

const std::string kRecords = sample::kRecordsFolder;

// The id of a process that has ended and been reaped: no process runs under it now.
pid_t endedProcessId()
{
    char program[] = "/bin/true";
    char* argv[] = {program, nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program, nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

std::string workFolder(pid_t pid)
{
    return "Temp/TARVENInstaller" + std::to_string(pid);
}

struct Leftover {
    std::string path;  // relative to the root, a file
    bool stays;
};

struct LeftoverRow {
    const char* what;
    std::vector<Leftover> placed;
};

TEST(SampleLeftovers, ARunRemovesWhatEndedRunsLeftAndKeepsTheRest)
{
    const std::string ended = workFolder(endedProcessId());
    const std::string running = workFolder(getpid());
    const std::vector<LeftoverRow> rows = {
            {"an ended run's work folder and the temporaries of the records and the registry",
             {{ended + "/info.xml", false},
              {ended + "/Packages/Feature_Main.cab", false},
              {kRecords + "/data.xml.tmp", false},
              {kRecords + "/_install.xml.tmp", false},
              {kRecords + "/_config.xml.tmp", false},
              {kRecords + "/InstalledLog.xml.tmp", false},
              {".device/registry.reg.tmp", false},
              // Not recognisably the installer's: a folder of that name without a process id, a
              // redistributable's folder, a user's file with the same ending.
              {"Temp/TARVENInstallerNotes/keep.txt", true},
              {"Temp/TARVENInstaller12ab/keep.txt", true},
              {"Temp/SurveyRuntime/SurveyRuntime.cab", true},
              {"My Documents/survey.xml.tmp", true}}},
            // A running installer may be writing the records' temporaries right now.
            {"a running run's work folder and the records' temporaries",
             {{running + "/info.xml", true}, {kRecords + "/data.xml.tmp", true}, {ended + "/info.xml", false}}},
    };
    for (const LeftoverRow& row : rows) {
        SCOPED_TRACE(row.what);
        SampleDevice device;
        device.install();
        for (const Leftover& leftover : row.placed)
            device.write(leftover.path, "left by a run");

        const PeerResult rerun = device.run({"silent_mode"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
        for (const Leftover& leftover : row.placed)
            EXPECT_EQ(device.exists(leftover.path), leftover.stays) << leftover.path;
        EXPECT_FALSE(device.exists(ended));  // every row places one
    }
}

// A removal on a handheld that no longer holds the program makes no folder for its translations.
TEST(SampleLeftovers, ARemovalRunTwiceLeavesNoFolderOfItsOwn)
{
    SampleDevice device;
    device.install();
    for (int run = 0; run < 2; ++run) {
        const PeerResult removal = device.run({"uninstall_mode", "silent_mode"});
        EXPECT_EQ(removal.exitCode, 0) << removal.err;
    }
    EXPECT_FALSE(device.exists(kRecords + "/lng"));
    EXPECT_FALSE(device.exists(kRecords));
}

}  // namespace sampleleftovers
