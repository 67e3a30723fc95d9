// What runs of the sample's installer that were killed leave on a handheld (work folders named
// after their process, the folders they staged, the temporaries of the records and of the registry
// store, folders made for nothing), and the next run that tidies it without touching what is not
// its own; a rollback journal that names what is not the product's; what a removal of the program
// leaves.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/DeviceRootScope.h"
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
            // A run stopped while the device's CAB installer ran the runtime's package: its record
            // names the folder it staged, and only a folder of that name goes.
            {"a redistributable's folder that an ended run staged",
             {{ended + "/Staged/SurveyRuntime", false},
              {"Temp/SurveyRuntime/srtlib.cab", false},
              {"Temp/SurveyRuntime/setup.lua", false},
              {ended + "/Staged/notes.txt", false},
              {"Temp/notes.txt", true}}},
            // The running one may be staging under the same name: the record waits for a later run.
            {"a staging folder that an ended run recorded while another run is at work",
             {{running + "/info.xml", true},
              {ended + "/Staged/SurveyRuntime", true},
              {"Temp/SurveyRuntime/srtlib.cab", true}}},
    };
    for (const LeftoverRow& row : rows) {
        SCOPED_TRACE(row.what);
        SampleDevice device;
        device.install();
        for (const Leftover& leftover : row.placed)
            device.write(leftover.path, "left by a run");

        const PeerResult rerun = device.run({"silent_mode"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
        // A folder goes with its files: it stays only for a file in it that stays.
        const auto staysIn = [&row](const std::string& folder) {
            return std::any_of(row.placed.begin(), row.placed.end(), [&folder](const Leftover& leftover) {
                return leftover.stays && leftover.path.rfind(folder + "/", 0) == 0;
            });
        };
        for (const Leftover& leftover : row.placed)
            EXPECT_EQ(device.exists(leftover.path), leftover.stays) << leftover.path;
        EXPECT_EQ(device.exists(ended), staysIn(ended));  // every row places one
        EXPECT_EQ(device.exists("Temp/SurveyRuntime"), staysIn("Temp/SurveyRuntime"));
    }
}

// What stands under the name of a record and is none (a folder, a link to a user's folder) goes by
// itself, and the run acts on nothing it names: the end of an installation is not done again.
TEST(SampleLeftovers, AFolderOrLinkUnderARecordsNameGoesAndLeavesWhatALinkLeadsTo)
{
    const std::string ended = workFolder(endedProcessId());
    const std::string userFile = "My Documents/kept/survey.xml";
    struct Row {
        const char* what;
        std::string stands;  // a folder holding a file, or a link to the user's folder
        bool link;
        std::string record;  // of an ended run, empty for none
    };
    const std::vector<Row> rows = {
            {"a folder named like the end of an installation's record", kRecords + "/Finish.due", false, ""},
            {"a folder named like the registrations' record", kRecords + "/Registration.due", false, ""},
            {"a link named like the end of an installation's record", kRecords + "/Finish.due", true, ""},
            // The staging folder an ended run recorded is a link now: the link is none of the run's.
            {"a link where an ended run's staging folder was", "Temp/SurveyRuntime", true,
             ended + "/Staged/SurveyRuntime"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SampleDevice device;
        device.install();
        device.write(userFile, "the user's");
        if (row.link)
            std::filesystem::create_directory_symlink(device.host("My Documents/kept"), device.host(row.stands));
        else
            device.write(row.stands + "/notes.txt", "not a record");
        if (!row.record.empty())
            device.write(row.record, "");

        const PeerResult rerun = device.run({"silent_mode"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
        EXPECT_EQ(device.exists(row.stands), row.stands.rfind(kRecords, 0) != 0) << row.stands;
        EXPECT_TRUE(device.exists(userFile));
        EXPECT_EQ(sample::installerLogs(device).find("The end of an interrupted installation"), std::string::npos);
    }
}

// A rollback journal that names a file the installed log does not list for its feature puts nothing
// back: the file it names keeps its bytes, the journal is set aside with the files beside it, the
// log says which line and why, and the next run reads it no more.
TEST(SampleLeftovers, AForgedRollbackJournalPutsNothingBackAndIsSetAside)
{
    const std::string rollback = kRecords + "/Rollback/";
    const std::string victim = "Windows/victim.txt";
    struct Row {
        const char* what;
        std::string movedName;
    };
    const std::vector<Row> rows = {
            {"a name the installer never gives", "e1"},
            {"a name as the installer gives it", "1-victim.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SampleDevice device;
        device.install();
        device.write(victim, "the user's own");
        device.write(rollback + row.movedName, "forged");
        const std::string journal = "*\tFeature/Main\t1.0.0\t\r\n" + row.movedName + "\t\\Windows\\victim.txt\r\n";
        device.write(rollback + "moved.lst", journal);

        const PeerResult rerun = device.run({"silent_mode"});
        EXPECT_EQ(rerun.exitCode, 0) << rerun.err;
        EXPECT_EQ(device.read(victim), "the user's own");
        EXPECT_EQ(device.read(rollback + row.movedName), "forged");
        EXPECT_FALSE(device.exists(rollback + "moved.lst"));
        EXPECT_EQ(device.read(rollback + "moved.lst.refused"), journal);
        const std::string refusal = "Rollback journal refused: its line 2";
        EXPECT_NE(sample::installerLogs(device).find(refusal), std::string::npos);

        const PeerResult next = device.run({"silent_mode"});
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(device.read(victim), "the user's own");
        EXPECT_EQ(sample::installerLogs(device).find(refusal), sample::installerLogs(device).rfind(refusal))
                << "the refused journal is read once";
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

// Every file and folder below the folder, one path a line.
std::string treeOf(const SampleDevice& device, const std::string& folder)
{
    std::string tree;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.host(folder), ec))
        tree += entry.path().lexically_relative(device.root()).string() + "\n";
    return tree;
}

// A silent removal, run by the installer or by the copy that the installation left in the records
// folder, takes the installer's files from there and leaves no folder of the program empty.
TEST(SampleLeftovers, ARemovalLeavesNoInstallerFileAndNoEmptyProgramFolder)
{
    const std::string copy = kRecords + "/setup.exe";
    for (const bool fromCopy : {false, true}) {
        SCOPED_TRACE(fromCopy ? "the installed copy" : "the installer");
        SampleDevice device;
        device.install();
        std::filesystem::permissions(device.host(copy), std::filesystem::perms::owner_exec,
                                     std::filesystem::perm_options::add);
        const std::vector<std::string> words = {"uninstall_mode", "silent_mode"};
        PeerResult removal;
        if (fromCopy) {
            const DeviceRootScope scope(device.root());
            removal = runPeer({device.host(copy).string(), words[0], words[1]});
        } else {
            removal = device.run(words);
        }
        EXPECT_EQ(removal.exitCode, 0) << removal.err;
        for (const char* name : {"setup.exe", "setup.kxres"})
            EXPECT_FALSE(device.exists(kRecords + "/" + name)) << name << "\n" << treeOf(device, "Windows");
        const std::string program = sample::kProgramFolder;
        EXPECT_FALSE(device.exists(program + "/Tools")) << treeOf(device, program);
    }
}

}  // namespace sampleleftovers
