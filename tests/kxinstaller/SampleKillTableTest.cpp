// The sample's installer killed (SIGKILL) on a condition of the device in every operation it runs
// (installation, update, repair, feature removal, removal, full backup, restore), then run again
// with the same words (a good update after a failing or hanging one): the device ends as an
// uninterrupted run leaves it.
//
// A parent process polls the device every tenth of a millisecond and kills the run the moment the
// row's condition holds (a file that appears, goes or reaches a size, a line in the run's log):
// random delays miss windows of a few milliseconds. A row may kill the rerun as well; the run after its
// last kill completes. The end state is compared with the snapshot of an uninterrupted run: the
// tree with bytes and attributes and the registry store ("InstalledLog.xml" with them). Left out,
// as legitimately different from run to run: the files' times, the installer with its logs and
// sequence file under "\Installers", and the device's own state under "<root>/.device" (the
// processes log, the lock files with their counters), which no snapshot reads.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include <gtest/gtest.h>

#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleFixture.h"

// A named namespace: the test programs build as one unit, beside other runs of the sample.
namespace samplekilltable {

const std::string kFolder = std::string(sample::kProgramFolder) + "/";
const std::string kRecords = std::string(sample::kRecordsFolder) + "/";
// The main feature's data file, which the product variant makes large.
const std::string kLargeFile = kFolder + "Data/geoid.bin";
constexpr std::uintmax_t kLargeSize = 32u << 20;
constexpr int kTriesOfAKill = 5;

// A condition of the device, polled by the parent; it may keep state between polls.
using Condition = std::function<bool()>;
// The moment of a kill, made for the device and the process of the run it kills.
using Moment = std::function<Condition(const SampleDevice&, pid_t)>;

std::uintmax_t sizeOf(const std::filesystem::path& path)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

Moment appears(const std::string& path)
{
    return [path](const SampleDevice& device, pid_t) -> Condition {
        return [file = device.host(path)] { return std::filesystem::exists(file); };
    };
}

Moment goes(const std::string& path)
{
    return [path](const SampleDevice& device, pid_t) -> Condition {
        return [file = device.host(path)] { return !std::filesystem::exists(file); };
    };
}

// The file goes, or another file takes its place: compared with the file at the first look.
Moment replaced(const std::string& path)
{
    return [path](const SampleDevice& device, pid_t) -> Condition {
        return [file = device.host(path), first = std::optional<ino_t>()]() mutable {
            struct stat status { };
            if (::stat(file.c_str(), &status) != 0)
                return first.has_value();
            if (!first)
                first = status.st_ino;
            return status.st_ino != *first;
        };
    };
}

// The file goes and then stands again.
Moment comesBack(const std::string& path)
{
    return [path](const SampleDevice& device, pid_t) -> Condition {
        return [file = device.host(path), gone = false]() mutable {
            gone = gone || !std::filesystem::exists(file);
            return gone && std::filesystem::exists(file);
        };
    };
}

// A file of the folder whose name begins with `stem` (under its final name or a temporary one),
// or a file without a name that the run writes in that folder, holds at least `least` bytes and
// not yet `whole`.
Moment writing(const std::string& folder, const std::string& stem, std::uintmax_t least, std::uintmax_t whole)
{
    return [=](const SampleDevice& device, pid_t child) -> Condition {
        return [=, path = device.host(folder)] { return fileBeingWritten(path, stem, least, whole, child); };
    };
}

// The folder holds an entry, whatever its name.
Moment fills(const std::string& folder)
{
    return [folder](const SampleDevice& device, pid_t) -> Condition {
        return [path = device.host(folder)] {
            std::error_code ec;
            return std::filesystem::directory_iterator(path, ec) != std::filesystem::directory_iterator();
        };
    };
}

// The work folder of the run, named after its process.
Moment workFolderStands()
{
    return [](const SampleDevice& device, pid_t child) -> Condition {
        return [folder = device.host("Temp/TARVENInstaller" + std::to_string(child))] {
            return std::filesystem::exists(folder);
        };
    };
}

// The run's log holds the text: the log is written while the run goes on, not only at its end.
Moment logShows(const std::string& text)
{
    return [text](const SampleDevice& device, pid_t) -> Condition {
        return [text, folder = device.host("Installers")] {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.size() > 8 && name.compare(name.size() - 8, 8, ".log.txt") == 0 &&
                    TempDeviceRoot::readHost(entry.path()).find(text) != std::string::npos)
                    return true;
            }
            return false;
        };
    };
}

// A host folder kept for the whole test program, removed at its end by the process that made it
// (a forked child that ends through exit() must leave it to the tests after it).
class KeptFolder {
public:
    explicit KeptFolder(const std::string& stem)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (stem + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~KeptFolder()
    {
        std::error_code ec;
        if (!path_.empty() && maker_ == ::getpid())
            std::filesystem::remove_all(path_, ec);
    }
    KeptFolder(const KeptFolder&) = delete;
    KeptFolder& operator=(const KeptFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    pid_t maker_ = ::getpid();
};

// Bytes that no compression makes much smaller, the same for the same seed.
std::string variedBytes(size_t size, std::uint32_t state)
{
    std::string bytes(size, '\0');
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state);
    }
    return bytes;
}

void writeHost(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The sample's payload with its main feature's data file made 32 MiB of varied bytes and every
// package stored, so that writing that file takes long enough to be killed inside it. Made once
// from the sample's staged sources; the sample's installer reads a payload beside it before its
// own (this one carries no maintenance copy of the program, which is no concern here).
const std::filesystem::path& largePayload()
{
    static const KeptFolder scratch("kxlarge");
    static const std::filesystem::path made = [] {
        const std::filesystem::path staging = scratch.path() / "staging";
        std::filesystem::copy(std::filesystem::path(KX_SAMPLE_OUTPUT) / "staging", staging,
                              std::filesystem::copy_options::recursive);
        writeHost(staging / "files/main/Data/geoid.bin", variedBytes(kLargeSize, 2463534242u));
        const std::string description = TempDeviceRoot::readHost(staging / "payload.txt");
        writeHost(staging / "payload.txt",
                  std::regex_replace(description, std::regex("\nmethod lzma\n"), "\nmethod stored\n"));
        const PeerResult built = runPeer({KX_PAYLOAD_BUILDER, (staging / "payload.txt").string(),
                                          (scratch.path() / "setup.kxres").string()});
        EXPECT_EQ(built.exitCode, 0) << built.err;
        return scratch.path() / "setup.kxres";
    }();
    return made;
}

// Copies every entry of one folder into another.
void copyEntries(const std::filesystem::path& from, const std::filesystem::path& to)
{
    const auto options = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::copy(entry.path(), to / entry.path().filename(), options);
}

// Jobs beside the program: a job with its same-name folder holding a large file, and another one.
const std::vector<std::pair<std::string, std::string>>& jobs()
{
    static const std::vector<std::pair<std::string, std::string>> files = {
            {"Jobs/job1.txt", "the job"},
            {"Jobs/job1/raw.bin", variedBytes(1200000, 88675123u)},
            {"Jobs/job1/notes.txt", "notes"},
            {"Jobs/job9.txt", "backed up"}};
    return files;
}

const char* const kBackupSettings = R"(<?xml version="1.0" encoding="utf-8"?>
<BackupSettings>
 <Option name="Jobs">
  <ItemDesc folder-mobile="[TARGETDIR]\Jobs" include-filter="*.txt" include-folder-same-name="yes" action-if-present="Overwrite"/>
 </Option>
</BackupSettings>
)";

const std::vector<std::string> kBackupWords = {"create_backup", "\\Temp\\backup.xml", "\\Temp\\jobs.7z",
                                               "silent_mode"};

// The installed sample with the jobs and the backup settings.
void installWithJobs(const SampleDevice& device)
{
    device.install();
    for (const auto& [path, bytes] : jobs())
        device.write(kFolder + path, bytes);
    device.write("Temp/backup.xml", kBackupSettings);
}


// The installed sample whose jobs were backed up and then lost; made once, copied for each row.
void jobsLostAfterTheirBackup(const SampleDevice& device)
{
    static const KeptFolder kept("kxbackedup");
    static const bool made = [] {
        const SampleDevice backedUp;
        installWithJobs(backedUp);
        const PeerResult backup = backedUp.run(kBackupWords);
        EXPECT_EQ(backup.exitCode, 0) << backup.err;
        backedUp.write("Temp/restore.xml", kRestoreJobsConfig);
        std::filesystem::remove_all(backedUp.host(kFolder + "Jobs"));
        copyEntries(backedUp.root(), kept.path());
        return backup.exitCode == 0;
    }();
    ASSERT_TRUE(made);
    copyEntries(kept.path(), device.root());
}

// The archive's entries without times, one line each: name, size, attributes and CRC. "info.xml"
// records the moment of the backup and is named only.
std::vector<std::string> archiveEntries(const SampleDevice& device, const std::string& archive)
{
    const PeerResult tested = runPeer({"7zz", "t", device.host(archive).string()});
    EXPECT_EQ(tested.exitCode, 0) << tested.out << tested.err;
    const PeerResult listed = runPeer({"7zz", "l", "-ba", "-slt", device.host(archive).string()});
    std::vector<std::string> entries;
    std::string entry;
    bool info = false;
    for (const std::string& line : listed.lines()) {
        if (line.rfind("Path = ", 0) == 0) {
            if (!entry.empty())
                entries.push_back(entry);
            entry = line;
            info = line == "Path = info.xml";
        } else if (!info && (line.rfind("Size = ", 0) == 0 || line.rfind("Attributes = ", 0) == 0 ||
                             line.rfind("CRC = ", 0) == 0)) {
            entry += "; " + line;
        }
    }
    if (!entry.empty())
        entries.push_back(entry);
    return entries;
}

// The device a row's runs start from.
struct Start {
    const char* name;
    std::function<void(const SampleDevice&)> make;
};

struct KillRow {
    const char* what;
    Start start;
    // The words of the runs that are killed.
    std::vector<std::string> words;
    // One moment for each run killed in turn; the run after the last one completes.
    std::vector<Moment> kills;
    // The words of the run that completes and of the uninterrupted run, when they are not `words`.
    std::vector<std::string> completing = {};
    // On the product variant with one large file.
    bool large = false;
    // Checks on the device right after each kill.
    std::function<void(const SampleDevice&)> atKill = {};
    // Left out of the snapshots and compared by what `digest` reads of them instead.
    std::vector<std::u16string> ignored = {};
    std::function<std::vector<std::string>(const SampleDevice&)> digest = {};
    // The exit code of the completing run and of the uninterrupted one.
    int exitCode = 0;
};

// What an uninterrupted run leaves, kept for the rows that start alike and run the same words.
struct Uninterrupted {
    DeviceSnapshot snapshot;
    std::vector<std::string> digest;
};

// A device with the sample's installer, and the large variant's payload beside it.
void placeVariant(const SampleDevice& device, bool large)
{
    if (large)
        std::filesystem::copy_file(largePayload(), device.host("Installers/setup.kxres"));
}

TEST(SampleKillTable, EveryOperationKilledOnAConditionEndsAsAnUninterruptedRunOnItsRerun)
{
    TestHttpServer server(sample::updateFolder().string());
    // The same location with a package that does not decode (of the announced size: 0xFF is no
    // LZMA properties byte), so that the update fails and is rolled back.
    const TempDeviceRoot served("kxbadupdate");
    std::filesystem::copy(sample::updateFolder(), served.host("update"), std::filesystem::copy_options::recursive);
    const std::string package = "update/Feature_Main_1.1.0.kxf";
    served.write(package, std::string(static_cast<size_t>(sizeOf(served.host(package))), '\xFF'));
    TestHttpServer failing(served.host("update").string());
    // An address that answers nothing for longer than a row waits.
    const std::vector<std::string> hangingUpdate = sample::updateWords("features", server.url("/slowhead/30000"));
    const std::vector<std::string> update = sample::updateWords("features", server.url("/files/bulletin.xml"));
    const std::vector<std::string> updateWithoutServer = sample::updateWords(
            "features", "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/bulletin.xml");
    const std::vector<std::string> failingUpdate =
            sample::updateWords("features", failing.url("/files/bulletin.xml"));

    const std::vector<std::string> silent = {"silent_mode"};
    const std::vector<std::string> removeTool = {"uninstall_feature", "Feature/GridTool", "silent_mode"};
    const std::vector<std::string> removal = {"uninstall_mode", "silent_mode"};
    const std::vector<std::string> restore = {"use_config", "\\Temp\\restore.xml", "silent_mode"};
    const std::string lost = kFolder + "Templates/line.tpl";
    const Start loseAFile = {"installed, a file lost", [lost](const SampleDevice& device) {
                                 device.install();
                                 std::filesystem::remove(device.host(lost));
                             }};
    const Start nothing = {"new", [](const SampleDevice&) {}};
    const Start installed = {"installed", [](const SampleDevice& device) { device.install(); }};
    const Start withJobs = {"installed with jobs", installWithJobs};
    const Start jobsLost = {"jobs lost after their backup", jobsLostAfterTheirBackup};
    const Moment programFile = appears(kFolder + "SurveyPad.exe");
    const Moment installedLog = appears(kRecords + "InstalledLog.xml");
    const Moment insideTheLargeFile = writing(kFolder + "Data", "geoid.bin", kLargeSize / 5, kLargeSize);
    const Moment insideTheRawJob = writing(kFolder + "Jobs/job1", "raw.bin", 64 * 1024, 1200000);
    // A partial file never stands under the final name: the large file is there whole or not at all.
    const auto largeFileWholeOrAbsent = [](const SampleDevice& device) {
        if (device.exists(kLargeFile)) {
            EXPECT_EQ(sizeOf(device.host(kLargeFile)), kLargeSize) << "a partial file under its final name";
        }
    };

    const std::vector<KillRow> rows = {
            // The killed run's work folder is gone after the rerun.
            {"an installation killed once its work folder stands", nothing, silent, {workFolderStands()}},
            {"an installation killed once the program file stands", nothing, silent, {programFile}},
            // Once the installed log is there the next run is no new installation: "_config.xml"
            // and "_install.xml" are still to be written.
            {"an installation killed once its installed log is written", nothing, silent, {installedLog}},
            {"an installation killed in its copy and its rerun once the installed log is written",
             nothing,
             silent,
             {programFile, installedLog}},
            {"an installation killed inside the large file", nothing, silent, {insideTheLargeFile}, {}, true,
             largeFileWholeOrAbsent},
            {"an installation killed inside the large file twice",
             nothing,
             silent,
             {insideTheLargeFile, insideTheLargeFile},
             {},
             true,
             largeFileWholeOrAbsent},
            // The repair takes the main feature's registrations away before its copy: killed with
            // the lost file back, the registry keys, the file association and the shortcut are
            // still to be made.
            {"a repair killed once its lost file is back",
             loseAFile,
             silent,
             {appears(lost)},
             {},
             false,
             {},
             {productRecordPath()},
             productRecordWithoutRequiredSpace},
            {"a repair killed once its lost file is back and its rerun while it registers",
             loseAFile,
             silent,
             // The shortcut comes first in the step; the step's registry values are written to the
             // store when it ends.
             {appears(lost), appears("Windows/Start Menu/Programs/Survey Pad.lnk")},
             {},
             false,
             {},
             {productRecordPath()},
             productRecordWithoutRequiredSpace},
            {"an update killed once the old main program is gone", installed, update, {goes(kFolder + "SurveyPad.exe")}},
            // The old files are deleted (the installer holds their package): a rerun that cannot reach
            // the update puts the installed version back from that package, registrations and all.
            {"an update killed once the old main program is gone, then run with its server gone",
             installed,
             update,
             {goes(kFolder + "SurveyPad.exe")},
             updateWithoutServer,
             false,
             {},
             {},
             {},
             1},
            {"an update killed once the new main program stands, then run with its server gone",
             installed,
             update,
             {comesBack(kFolder + "SurveyPad.exe")},
             updateWithoutServer,
             false,
             {},
             {},
             {},
             1},
            {"an update killed once the old main program is gone and its rerun while it puts the old one back",
             installed,
             update,
             {goes(kFolder + "SurveyPad.exe"), appears(kFolder + "SurveyPad.exe")},
             updateWithoutServer,
             false,
             {},
             {},
             {},
             1},
            // The update makes its rollback folder before it writes its journal there.
            {"an update killed once its rollback folder stands, then run with its server gone",
             installed,
             update,
             {appears(kRecords + "Rollback")},
             updateWithoutServer,
             false,
             {},
             {},
             {},
             1},
            {"an update killed once the new package is downloaded",
             installed,
             update,
             {[](const SampleDevice& device, pid_t child) -> Condition {
                 return [file = device.host("Temp/TARVENInstaller" + std::to_string(child) + "/tmp0000_Main")] {
                     return sizeOf(file) > 0;
                 };
             }}},
            {"an update killed once the old main program is gone and its rerun once the new one stands",
             installed,
             update,
             {goes(kFolder + "SurveyPad.exe"), appears(kFolder + "SurveyPad.exe")}},
            // The update waits for its bulletin, which does not come: its log is written while it
            // waits, a second after its lines, long before the update gives up.
            {"an update killed while its download hangs, once its log shows the run started",
             installed,
             hangingUpdate,
             {logShows("Installer controller started")},
             update,
             false,
             [](const SampleDevice& device) {
                 EXPECT_EQ(sample::installerLogs(device).find("heard nothing"), std::string::npos)
                         << "the log was written only once the update gave up waiting";
             }},
            // The package does not decode, and the old files are copied back: killed then, the
            // device is left to the next update, which the good location serves.
            {"a failing update killed while it rolls back, then a good update",
             installed,
             failingUpdate,
             {comesBack(kFolder + "Data/demo.spj")},
             update},
            {"a failing update killed while it rolls back, twice, then a good update",
             installed,
             failingUpdate,
             {comesBack(kFolder + "Data/demo.spj"), comesBack(kFolder + "Data/demo.spj")},
             update},
            // The rerun finishes the removal instead of installing the half-removed feature again.
            {"a feature removal killed once a file of the feature is gone",
             installed,
             removeTool,
             {goes(kFolder + "Tools/GridCheck.exe")}},
            {"a feature removal killed once a file is gone and its rerun once the next one is",
             installed,
             removeTool,
             {goes(kFolder + "Tools/GridCheck.exe"), goes(kFolder + "Tools/grids.csv")}},
            {"a removal killed once the program file is gone", installed, removal, {goes(kFolder + "SurveyPad.exe")}},
            {"a removal killed once the program file is gone and its rerun once the installed log is",
             installed,
             removal,
             {goes(kFolder + "SurveyPad.exe"), goes(kRecords + "InstalledLog.xml")}},
            // The archive records the moment of the backup: it is compared by its entries.
            {"a full backup killed once its archive is begun",
             withJobs,
             kBackupWords,
             {appears("Temp/jobs.7z.partial")},
             {},
             false,
             {},
             {u"\\Temp\\jobs.7z"},
             [](const SampleDevice& device) { return archiveEntries(device, "Temp/jobs.7z"); }},
            // The half-restored group is the restore's own work, not a conflict with the user's
            // files: the rerun restores it whole.
            {"a restore killed inside the group's large file", jobsLost, restore, {insideTheRawJob}},
            {"a restore killed between two files of a group",
             jobsLost,
             restore,
             {appears(kFolder + "Jobs/job1.txt")}},
            {"a restore killed inside the group's large file twice",
             jobsLost,
             restore,
             {insideTheRawJob, insideTheRawJob}},
            // The device's CAB installer goes on when the run that started it is killed: the rerun
            // finds the runtime installed and stages nothing, yet the killed run's staging folder
            // "\Temp\SurveyRuntime" goes.
            {"an installation killed while the device's CAB installer places the runtime",
             nothing,
             silent,
             {appears("Windows/SurveyRuntime")}},
            {"an installation killed once the runtime's library stands",
             nothing,
             silent,
             {appears("Windows/SurveyRuntime/srtlib.dll")}},
            // In its first moments the run has nothing to keep among its records: a kill then
            // leaves no empty folder there.
            {"an installation killed once its records folder has an entry", nothing, silent, {fills(kRecords)}},
            // The rerun writes the file again over the one the killed run left: the new file takes
            // the old one's place in one step, and no "<name>.installing" is left beside it.
            {"an installation killed once its settings file stands and its rerun once that file is replaced",
             nothing,
             silent,
             {appears(kFolder + "SurveyPad.ini"), replaced(kFolder + "SurveyPad.ini")}},
    };
    std::map<std::string, Uninterrupted> uninterruptedRuns;
    for (const KillRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<std::string>& completing = row.completing.empty() ? row.words : row.completing;
        std::string key = std::string(row.start.name) + (row.large ? " (large)" : "");
        for (const std::string& word : completing)
            key += " " + word;
        if (uninterruptedRuns.count(key) == 0) {
            SampleDevice uninterrupted;
            placeVariant(uninterrupted, row.large);
            row.start.make(uninterrupted);
            if (::testing::Test::HasFatalFailure())
                return;
            const PeerResult whole = uninterrupted.run(completing);
            ASSERT_EQ(whole.exitCode, row.exitCode) << whole.err;
            uninterruptedRuns[key] = {uninterrupted.snapshot(row.ignored),
                                      row.digest ? row.digest(uninterrupted) : std::vector<std::string>()};
        }
        const Uninterrupted& expected = uninterruptedRuns.at(key);

        // A loaded machine can let a run pass a moment near its end before the poller looks again:
        // such a try starts over on a fresh device, a few times before the row fails.
        std::optional<SampleDevice> device;
        bool killed = false;
        for (int attempt = 1; attempt <= kTriesOfAKill && !killed; ++attempt) {
            SCOPED_TRACE("try " + std::to_string(attempt));
            device.emplace();
            placeVariant(*device, row.large);
            row.start.make(*device);
            killed = true;
            for (size_t kill = 0; kill < row.kills.size() && killed; ++kill) {
                const pid_t child = sample::startInstaller(*device, row.words);
                ASSERT_GT(child, 0);
                // The large file is written in a few tens of milliseconds: its run goes on in steps.
                const auto killAt = row.large ? killWhenInSteps : killWhen;
                killed = killAt(child, row.kills[kill](*device, child));
                if (killed && row.atKill)
                    row.atKill(*device);
            }
        }
        ASSERT_TRUE(killed) << "each try's run ended before the moment of its kill";
        const PeerResult rerun = device->run(completing);
        EXPECT_EQ(rerun.exitCode, row.exitCode) << rerun.err;

        EXPECT_EQ(contentDifferences(expected.snapshot, device->snapshot(row.ignored)), std::vector<std::string>());
        if (row.digest) {
            EXPECT_EQ(expected.digest, row.digest(*device));
        }
    }
}

}  // namespace samplekilltable
