// Backups that go wrong: damaged archives put back, restores and backups cancelled, a backup
// killed while it writes. The user's current files and the previous backup always survive.
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "common/PeerProgram.h"
#include "kxinstlogic/backup/FullBackupTestSupport.h"
#include "kxinstlogic/sevenzip/SevenZipTestSupport.h"

namespace {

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
    return device.read(BackupDevice::kArchive);
}

DeviceSnapshotOptions dataOnly()
{
    DeviceSnapshotOptions options;
    options.ignorePaths = {u"\\logs", u"\\Temp", u"\\Backups"};
    return options;
}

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

class CancellingRestore : public FullBackupRestore {
public:
    using FullBackupRestore::FullBackupRestore;
    int writeData(DWORD count, const std::uint8_t* bytes) override
    {
        cancel();  // as if the user cancelled while the file is written
        return FullBackupRestore::writeData(count, bytes);
    }
};

}  // namespace

TEST(FullBackupDamage, DamagedArchivesNeverHarmTheUsersFiles)
{
    BackupDevice device;
    const std::string good = backupOfSettings(device);
    std::string pack;
    SevenZipContents contents;
    splitArchive(good, pack, contents);
    ASSERT_EQ(contents.entries.back().name, CString(u"Settings/a.ini"));
    const auto withContents = [&](const std::function<void(SevenZipContents&)>& change) {
        SevenZipContents forged = contents;
        change(forged);
        return assembleArchive(pack, buildSevenZipHeader(forged));
    };
    enum class Outcome { Refused, Stopped, Skipped };
    const struct {
        const char* what;
        std::string bytes;
        Outcome outcome;
    } cases[] = {
            {"flipped byte in the data",
             [&] {
                 std::string b = good;
                 b[32 + pack.size() - 64] ^= 0x20;
                 return b;
             }(),
             Outcome::Stopped},
            {"pack stream cut short",
             [&] {
                 SevenZipContents cut = contents;
                 cut.packSize = pack.size() - 1000;
                 return assembleArchive(pack.substr(0, cut.packSize), buildSevenZipHeader(cut));
             }(),
             Outcome::Stopped},
            {"forged huge last size", withContents([](SevenZipContents& c) {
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
    EXPECT_EQ(controller->getRestoreResult(), InstallerController::kRestoreFailed);
    EXPECT_EQ(device.read(u"\\Data\\Cfg\\a.ini"), kUserText);
    EXPECT_FALSE(device.exists(u"\\Data\\Cfg\\a.ini.restoring"));
}

TEST(FullBackupDamage, ACancelledBackupLeavesThePreviousOne)
{
    BackupDevice device;
    const std::string previous = backupOfSettings(device);
    device.write(u"\\Data\\Cfg\\b.bin", randomText(1 << 20, 4));
    auto controller = device.controller(kCfgSettings);
    CancellingWriter writer(*controller);
    EXPECT_EQ(writer.run(nullptr), FullBackupWriter::kCancelled);
    EXPECT_EQ(device.read(BackupDevice::kArchive), previous);
    EXPECT_FALSE(device.exists(u"\\Backups\\full.7z.partial"));
}

TEST(FullBackupDamage, ABackupKilledWhileWritingLeavesThePreviousOne)
{
    BackupDevice device;
    const std::string previous = backupOfSettings(device);
    for (int i = 0; i < 4; ++i)
        device.write((u"\\Data\\Cfg\\big" + std::u16string(1, static_cast<char16_t>(u'0' + i)) + u".bin").c_str(),
                     randomText(2 << 20, 10 + i));
    for (const int delayMs : {0, 20, 80, 200}) {
        SCOPED_TRACE(delayMs);
        const pid_t child = ::fork();
        if (child == 0) {
            auto controller = device.controller(kCfgSettings);
            ::_exit(device.backup(*controller));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::string now = device.read(BackupDevice::kArchive);
        if (WIFSIGNALED(status))
            EXPECT_EQ(now, previous);
        else
            EXPECT_EQ(WEXITSTATUS(status), FullBackupWriter::kDone);
    }
    // The next run replaces the leftovers and finishes.
    auto controller = device.controller(kCfgSettings);
    ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);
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
    const std::string settings = "<Backup><Option name=\"Settings\"><ItemDesc folder-mobile=\"\\hOsT\\" + planted +
                                 "\" include-filter=\"*\"/></Option></Backup>";
    const std::u16string file = u"\\Host\\" + std::u16string(planted.begin(), planted.end()) + u"\\a.ini";
    device.write(file.c_str(), "backed up");
    auto controller = device.controller(settings.c_str());
    ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);
    std::filesystem::remove(device.host(file.c_str()));

    auto restoring = device.controller();
    FullBackupRestore restore(*restoring);
    ASSERT_EQ(restore.open(BackupDevice::kArchive), FullBackupRestore::kReady);
    EXPECT_TRUE(restore.restore(nullptr));
    const bool besideProgram = std::filesystem::exists(programFolder / planted);
    std::filesystem::remove_all(programFolder / planted);
    EXPECT_FALSE(besideProgram);
    EXPECT_EQ(device.read("Host/" + planted + "/a.ini"), "backed up");
}
