// Backups that go wrong: damaged archives put back, restores and backups cancelled, a backup
// killed while it writes. The user's current files and the previous backup always survive.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "common/PeerProgram.h"
#include "kxinstlogic/backup/FullBackupTestSupport.h"
#include "kxinstlogic/sevenzip/SevenZipTestSupport.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Breaks backups and restores at chosen moments and compares the device before and after. Damaged
// archives come from a good one that is split into its pack stream and contents, changed and put
// together again. Cancels and kills come from subclasses that override the progress, open and
// write hooks, so they land at a known point in the work. Kills run in a forked child, and the
// parent then inspects the files that the child left on the shared device folder.
const char* const kCfgSettings = R"(<Backup><Option name="Settings">
<ItemDesc folder-mobile="\Data\Cfg" include-filter="*"/></Option></Backup>)";

const char* const kUserText = "the user's current settings";

// A backup of "\Data\Cfg\a.ini" (64 KiB, last in the archive), then the user's own a.ini.
std::string backupOfSettings(BackupDevice& device)
{
    device.write(u"\\Data\\Cfg\\a.ini", randomText(64 * 1024, 3));
    auto controller = device.controller(kCfgSettings);
    EXPECT_EQ(device.backup(*controller), FullBackupWriter::kDone);
    device.write(u"\\Data\\Cfg\\a.ini", kUserText);
    // The archive's bytes serve either as material for forged archives or as the previous backup
    // that has to survive.
    return device.read(BackupDevice::kArchive);
}

// Limits a snapshot to the user's data: changes under the logs, Temp and Backups folders do not
// count as harm.
DeviceSnapshotOptions dataOnly()
{
    DeviceSnapshotOptions options;
    options.ignorePaths = {u"\\logs", u"\\Temp", u"\\Backups"};
    return options;
}

// Cancels from inside the run, at the first progress report of 1 percent or more, and still passes
// the report on.
class CancellingWriter : public FullBackupWriter {
public:
    using FullBackupWriter::FullBackupWriter;
    void onProgress(std::uint64_t percent) override
    {
        if (percent >= 1)
            cancel();
        FullBackupWriter::onProgress(percent);
    }
};

// Cancels before the first chunk reaches the base class, so the entry is already open but its data
// is never complete.
class CancellingRestore : public FullBackupRestore {
public:
    using FullBackupRestore::FullBackupRestore;
    int writeData(DWORD count, const std::uint8_t* bytes) override
    {
        cancel();  // as if the user cancelled while the file is written
        return FullBackupRestore::writeData(count, bytes);
    }
};

// A job with its same-name folder holding one large file, and another job the user changes after
// the backup.
const char* const kJobSettings = R"(<Backup><Option name="Jobs">
<ItemDesc folder-mobile="\My Documents\Jobs" include-filter="*.txt" include-folder-same-name="yes"/>
</Option></Backup>)";

// job1.txt and the folder job1 form one group, job9.txt another. raw.bin is far larger than the
// 20000 bytes after which one of the kills strikes.
const std::vector<std::pair<const char16_t*, std::string>> kJobData = {
        {u"\\My Documents\\Jobs\\job1.txt", "the job"},
        {u"\\My Documents\\Jobs\\job1\\raw.bin", randomText(1200000, 5)},
        {u"\\My Documents\\Jobs\\job1\\notes.txt", "notes"},
        {u"\\My Documents\\Jobs\\job9.txt", "backed up"},
};

// Killed by its own process when the condition is met, as a kill from outside would land there.
class KilledRestore : public FullBackupRestore {
public:
    KilledRestore(InstallerController& controller, std::function<bool(const CString&, std::uint64_t)> when)
        : FullBackupRestore(controller), when_(std::move(when))
    {
    }
    // Starts the byte count afresh for each entry, and counts the entries of the job1 group to
    // find the point between two of its files.
    int openEntry(const CString& name, std::uint64_t size) override
    {
        name_ = name;
        written_ = 0;
        // The first 9 characters, "Jobs/job1", cover job1.txt and everything in the folder job1,
        // but not job9.txt.
        if (name.Left(9) == u"Jobs/job1")
            ++jobFilesOpened_;
        // The marker text stands in for an entry name at the group's second file; at all other
        // entries the empty text makes killIf do nothing.
        killIf(jobFilesOpened_ == 2 ? u"second job1 file" : u"");
        return FullBackupRestore::openEntry(name, size);
    }
    int writeData(DWORD count, const std::uint8_t* bytes) override
    {
        // The chunk is counted before it is written, so the kill comes just before the chunk that
        // reaches the limit is handed on.
        written_ += count;
        killIf(name_);
        return FullBackupRestore::writeData(count, bytes);
    }

private:
    // SIGKILL cannot be caught, so no destructor or clean-up code runs and the files stay as they
    // are at that moment.
    void killIf(const CString& what)
    {
        if (!what.IsEmpty() && when_(what, written_))
            ::raise(SIGKILL);
    }

    // Gets an entry name or the marker from openEntry, with the bytes counted so far for the
    // current entry.
    std::function<bool(const CString&, std::uint64_t)> when_;
    CString name_;
    std::uint64_t written_ = 0;
    int jobFilesOpened_ = 0;
};

}  // namespace

// Each damaged archive has to end in the expected way, and in all cases the user's data must be
// the same as before.
TEST(FullBackupDamage, DamagedArchivesNeverHarmTheUsersFiles)
{
    BackupDevice device;
    const std::string good = backupOfSettings(device);
    std::string pack;
    SevenZipContents contents;
    splitArchive(good, pack, contents);
    // Several rows forge entries.back() and rely on it being the file that the user has changed
    // since.
    ASSERT_EQ(contents.entries.back().name, CString(u"Settings/a.ini"));
    // Changes a copy of the contents and builds a new header around the untouched pack stream, so
    // the archive is wrong only in what its header claims.
    const auto withContents = [&](const std::function<void(SevenZipContents&)>& change) {
        SevenZipContents forged = contents;
        change(forged);
        return assembleArchive(pack, buildSevenZipHeader(forged));
    };
    // Refused means open() fails. Stopped means the archive opens but restore() fails. Skipped
    // means the bad entry is left out and the restore still counts as done.
    enum class Outcome { Refused, Stopped, Skipped };
    const struct {
        const char* what;
        std::string bytes;
        Outcome outcome;
    } cases[] = {
            {"flipped byte in the data",
             [&] {
                 std::string b = good;
                 // The 7z signature header takes 32 bytes, so this flips one bit 64 bytes before
                 // the end of the pack stream. The headers stay intact, and the damage shows only
                 // while the data is unpacked.
                 b[32 + pack.size() - 64] ^= 0x20;
                 return b;
             }(),
             Outcome::Stopped},
            {"pack stream cut short",
             [&] {
                 SevenZipContents cut = contents;
                 // The header states the shortened size, so it agrees with the file and open()
                 // succeeds; the data then runs out during the restore.
                 cut.packSize = pack.size() - 1000;
                 return assembleArchive(pack.substr(0, cut.packSize), buildSevenZipHeader(cut));
             }(),
             Outcome::Stopped},
            {"forged huge last size", withContents([](SevenZipContents& c) {
                 // Total and last entry grow by the same 2^50 bytes, so the sizes still add up and
                 // open() accepts them; the missing data is noticed only while restoring.
                 c.unpackSize += std::uint64_t(1) << 50;
                 c.entries.back().size += std::uint64_t(1) << 50;
             }),
             Outcome::Stopped},
            {"sizes add up past the total",
             withContents([](SevenZipContents& c) { c.entries[1].size = c.unpackSize + 1; }), Outcome::Refused},
            {"truncated by one byte", good.substr(0, good.size() - 1), Outcome::Refused},
            {"a name that climbs out",
             withContents([](SevenZipContents& c) { c.entries.back().name = u"Settings/../../../kx-backup-escape"; }),
             Outcome::Skipped},
            {"an absolute name below the group",
             withContents([](SevenZipContents& c) { c.entries.back().name = u"Settings//x"; }), Outcome::Skipped},
            {"a drive below the group",
             withContents([](SevenZipContents& c) { c.entries.back().name = u"Settings/C:/x"; }), Outcome::Skipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        device.write(u"\\Backups\\bad.7z", c.bytes);
        // Taken after the bad archive is written and before the restore, so any difference comes
        // from the restore.
        const DeviceSnapshot before = DeviceSnapshot::take(dataOnly());
        auto controller = device.controller();
        FullBackupRestore restore(*controller);
        const int opened = restore.open(u"\\Backups\\bad.7z");
        if (c.outcome == Outcome::Refused) {
            EXPECT_EQ(opened, FullBackupRestore::kNotAnArchive);
        } else {
            ASSERT_EQ(opened, FullBackupRestore::kReady);
            EXPECT_EQ(restore.restore(nullptr), c.outcome == Outcome::Skipped);
            EXPECT_EQ(controller->getRestoreResult(), c.outcome == Outcome::Skipped
                                                              ? InstallerController::kRestoreDone
                                                              : InstallerController::kRestoreFailed);
        }
        EXPECT_EQ(device.read(u"\\Data\\Cfg\\a.ini"), kUserText);
        EXPECT_TRUE(DeviceSnapshot::diff(before, DeviceSnapshot::take(dataOnly())).empty());
        // The group's folder is \Data\Cfg, so three ".." steps lead past Data and the root to the
        // folder that holds the root. A followed name would leave its file there.
        EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / "kx-backup-escape"));
    }
}

TEST(FullBackupDamage, ACancelledRestoreIsNoSuccessAndKeepsTheUsersFile)
{
    BackupDevice device;
    backupOfSettings(device);
    auto controller = device.controller();
    CancellingRestore restore(*controller);
    ASSERT_EQ(restore.open(BackupDevice::kArchive), FullBackupRestore::kReady);
    EXPECT_FALSE(restore.restore(nullptr));
    // A cancel by the user counts as a failed restore here, because the step had already begun.
    EXPECT_EQ(controller->getRestoreResult(), InstallerController::kRestoreFailed);
    EXPECT_EQ(device.read(u"\\Data\\Cfg\\a.ini"), kUserText);
    // The unfinished file is written beside the user's under the ending ".restoring" and has to be
    // gone after the cancel.
    EXPECT_FALSE(device.exists(u"\\Data\\Cfg\\a.ini.restoring"));
}

TEST(FullBackupDamage, ACancelledBackupLeavesThePreviousOne)
{
    BackupDevice device;
    const std::string previous = backupOfSettings(device);
    // A completed backup would now contain b.bin as well, so the archive could not equal the
    // previous one if the cancel came to nothing.
    device.write(u"\\Data\\Cfg\\b.bin", randomText(1 << 20, 4));
    auto controller = device.controller(kCfgSettings);
    CancellingWriter writer(*controller);
    EXPECT_EQ(writer.run(nullptr), FullBackupWriter::kCancelled);
    EXPECT_EQ(device.read(BackupDevice::kArchive), previous);
    // The new archive grows under the ending ".partial", and a cancelled run removes it.
    EXPECT_FALSE(device.exists(u"\\Backups\\full.7z.partial"));
}

TEST(FullBackupDamage, ABackupKilledWhileWritingLeavesThePreviousOne)
{
    BackupDevice device;
    const std::string previous = backupOfSettings(device);
    // Four files of 2 MiB of random text give the child enough work for a kill to land while it
    // writes.
    for (int i = 0; i < 4; ++i)
        device.write((u"\\Data\\Cfg\\big" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".bin").c_str(),
                     randomText(2 << 20, 10 + i));
    // The different delays let the kill land at different stages, from before the backup starts to
    // possibly after its end.
    for (const int delayMs : {0, 20, 80, 200}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = ::fork();
        // The child leaves through _exit, so the copied device object is not destroyed there and
        // the test program's own exit code does not run twice.
        if (child == 0) {
            auto controller = device.controller(kCfgSettings);
            ::_exit(device.backup(*controller));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = device.read(BackupDevice::kArchive);
        // Killed, the child must have left the old archive byte for byte. If it ended before the
        // kill, its exit status is the backup's own result code.
        if (WIFSIGNALED(status))
            EXPECT_EQ(now, previous);
        else
            EXPECT_EQ(WEXITSTATUS(status), FullBackupWriter::kDone);
    }
    // The next run replaces the leftovers and finishes.
    auto controller = device.controller(kCfgSettings);
    ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);
    // Has 7zz unpack and check the whole archive, independently of our own reader.
    EXPECT_EQ(runPeer({"7zz", "t", device.host(BackupDevice::kArchive).string()}).exitCode, 0);
    EXPECT_FALSE(device.exists(u"\\Backups\\full.7z.partial"));
}

// The test program lies outside the device root, where the device sees its folder as "\Host": a
// group whose folder is "\Host\..." is backed up from and put back below the root, never beside
// the program.
TEST(FullBackupDamage, AGroupInAFolderNamedHostStaysBelowTheRoot)
{
    BackupDevice device;
    const std::filesystem::path programFolder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const std::string planted = "kx-planted-" + std::to_string(::getpid());  // a name nobody else uses
    // The settings spell the folder "\hOsT" while the file is created under "\Host", so the lookup
    // must hold whatever the case.
    const std::string settings = "<Backup><Option name=\"Settings\"><ItemDesc folder-mobile=\"\\hOsT\\" + planted +
                                 "\" include-filter=\"*\"/></Option></Backup>";
    const std::u16string file = u"\\Host\\" + std::u16string(planted.begin(), planted.end()) + u"\\a.ini";
    device.write(file.c_str(), "backed up");
    auto controller = device.controller(settings.c_str());
    ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);
    // With the file gone the restore meets no conflict, and a file found later can only come from
    // the restore.
    std::filesystem::remove(device.host(file.c_str()));

    auto restoring = device.controller();
    FullBackupRestore restore(*restoring);
    ASSERT_EQ(restore.open(BackupDevice::kArchive), FullBackupRestore::kReady);
    EXPECT_TRUE(restore.restore(nullptr));
    const bool besideProgram = std::filesystem::exists(programFolder / planted);
    // Removed before the check reports, so that even a failing run leaves nothing beside the
    // program.
    std::filesystem::remove_all(programFolder / planted);
    EXPECT_FALSE(besideProgram);
    EXPECT_EQ(device.read("Host/" + planted + "/a.ini"), "backed up");
}

// A restore killed inside a group: the rerun puts the whole group back, not as a conflict of the
// user's, while a group the killed run never touched is still the user's to keep.
TEST(FullBackupDamage, ARestoreKilledInsideAGroupIsCompletedByTheRerun)
{
    // One kill strikes in the middle of a file, the other when a file of the group is complete and
    // the next has not been opened by the base class.
    const struct {
        const char* row;
        std::function<bool(const CString&, std::uint64_t)> when;
    } rows[] = {
            {"inside the large file", [](const CString& what, std::uint64_t written) {
                 return what == u"Jobs/job1/raw.bin" && written >= 20000;
             }},
            {"between two files of the group",
             [](const CString& what, std::uint64_t) { return what == u"second job1 file"; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.row);
        BackupDevice device;
        for (const auto& [path, content] : kJobData)
            device.write(path, content);
        {
            auto controller = device.controller(kJobSettings);
            ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);
            // The restore keeps its record, restoring.lst, in the install folder, so that folder
            // has to exist.
            device.makeFolder(controller->getTargetInstallFolder().GetString());
        }
        // The job1 group is missing altogether, so the first restore writes it without a question;
        // job9.txt is present but changed, which makes it a real conflict.
        std::filesystem::remove_all(device.host(u"\\My Documents\\Jobs\\job1"));
        std::filesystem::remove(device.host(u"\\My Documents\\Jobs\\job1.txt"));
        device.write(u"\\My Documents\\Jobs\\job9.txt", "changed by the user");

        const pid_t child = ::fork();
        if (child == 0) {
            auto controller = device.controller();
            KilledRestore restore(*controller, row.when);
            ::_exit(restore.open(BackupDevice::kArchive) == FullBackupRestore::kReady && restore.restore(nullptr) ? 0
                                                                                                               : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that was not killed ends through _exit with 0 or 1, and the rest of the test
        // would then prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the kill's condition was never met";

        // The rerun gets a new controller and a plain restore; all it can know of the killed run
        // is what lies on the device.
        auto controller = device.controller();
        FullBackupRestore rerun(*controller);
        ASSERT_EQ(rerun.open(BackupDevice::kArchive), FullBackupRestore::kReady);
        EXPECT_TRUE(rerun.restore(nullptr));
        for (const auto& [path, content] : kJobData) {
            if (std::u16string_view(path).find(u"job1") != std::u16string_view::npos) {
                // Compares inside EXPECT_TRUE so that a failure prints the path and not more than
                // a megabyte of text.
                EXPECT_TRUE(device.read(path) == content) << toUtf8(CString(path));
            }
        }
        EXPECT_EQ(device.read(u"\\My Documents\\Jobs\\job9.txt"), "changed by the user");
        // The child's questions stayed in its own memory, so this list is the rerun's alone: it
        // asked about job9.txt and did not ask about its own job1 files.
        EXPECT_EQ(device.questions->asked, std::vector<CString> {u"job9.txt"});
        for (const auto& entry : std::filesystem::recursive_directory_iterator(device.host(u"\\")))
            EXPECT_NE(entry.path().extension(), ".restoring") << entry.path();
        // A restore that finishes removes its record; left behind, it could make a later restore
        // take the user's files for its own work.
        EXPECT_FALSE(device.exists((controller->getTargetInstallFolder() + u"\\restoring.lst").GetString()));
    }
}

// The record of a restore names the groups it wrote; a later group of the same run that meets one
// of them is still a conflict, never taken for the run's own work.
TEST(FullBackupDamage, AGroupRenamedOntoTheNextGroupsNameKeepsIt)
{
    BackupDevice device;
    device.write(u"\\My Documents\\Jobs\\job1.txt", "one");
    device.write(u"\\My Documents\\Jobs\\job2.txt", "two");
    {
        auto controller = device.controller(kJobSettings);
        ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);
        device.makeFolder(controller->getTargetInstallFolder().GetString());
    }
    device.write(u"\\My Documents\\Jobs\\job1.txt", "mine");
    // With job2.txt gone, that name is free when the conflict over job1.txt is settled by
    // renaming.
    std::filesystem::remove(device.host(u"\\My Documents\\Jobs\\job2.txt"));

    auto controller = device.controller();
    device.questions->answer = InstallerQuestions::kFileRename;
    FullBackupRestore restore(*controller);
    ASSERT_EQ(restore.open(BackupDevice::kArchive), FullBackupRestore::kReady);
    EXPECT_TRUE(restore.restore(nullptr));
    EXPECT_EQ(device.read(u"\\My Documents\\Jobs\\job1.txt"), "mine");
    EXPECT_EQ(device.read(u"\\My Documents\\Jobs\\job2.txt"), "one");
    // The backup's job1 took the name job2, so its job2 met a file written moments before in the
    // same run. It was treated as a conflict and moved on to job3.
    EXPECT_EQ(device.read(u"\\My Documents\\Jobs\\job3.txt"), "two");
}
