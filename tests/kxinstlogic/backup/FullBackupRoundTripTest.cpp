// A full backup written from an emulated device and put back onto it after the user changed the
// data: what the rules select, what the peer reads, and what the restore writes, skips or renames.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "common/PeerProgram.h"
#include "kxinstlogic/backup/FullBackupTestSupport.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Jobs: a job with its companion and its same-name folder (rule 1), the job's other file (rule 2).
// Settings: every file but "*.tmp" ("*.*" also takes names without a dot; "c.TMP" is taken, the
// patterns are case-sensitive).
const char* const kRoundTripSettings = R"(<?xml version="1.0" encoding="utf-8"?>
<Backup><Groups>
  <Option name="Jobs">
    <ItemDesc folder-mobile="[TARGETDIR]\Jobs" include-filter="*.tjf" include-folder-same-name="yes"/>
    <ItemDesc folder-mobile="\Data\Jobs" include-filter="*.job"/>
  </Option>
  <Option name="Settings">
    <ItemDesc folder-mobile="\Data\Cfg" include-filter=" *.* " exclude-filter="*.tmp" include-subfolders="no"/>
  </Option>
</Groups></Backup>
)";

const std::vector<std::pair<const char16_t*, std::string>> kRoundTripData = {
        {u"\\Data\\Jobs\\job7.tjf", "tjf v1"},   {u"\\Data\\Jobs\\job7\\a.bin", "inner"},
        {u"\\Data\\Jobs\\job7.job", "job v1"},   {u"\\Data\\Jobs\\notes.txt", "not taken"},
        {u"\\Data\\Cfg\\a.ini", "ini"},          {u"\\Data\\Cfg\\b.tmp", "excluded"},
        {u"\\Data\\Cfg\\c.TMP", "taken"},        {u"\\Data\\Cfg\\README", "readme"},
        {u"\\Data\\Cfg\\app.ini", "installed"},  {u"\\Data\\Cfg\\empty.ini", ""},
        {u"\\Data\\Cfg\\sub\\deep.ini", "deep"},
};

// The installed program's own file, "<TARGETDIR>\Cfg\app.ini" with the installation in "\Data".
void installApp(InstallerController& controller)
{
    controller.getPathContext().setBaseFolder(u"\\Data");
    auto feature = Feature::create(u"Program");
    auto target = FileList::create(u"<TARGETDIR>");
    auto cfg = FileList::create(u"Cfg");
    cfg->addChild(FileComponent::create(u"app.ini"));
    target->addChild(cfg);
    feature->getContentTree()->addChild(target);
    controller.getInstalledLog()->addFeature(feature);
}

std::set<std::string> peerListing(const std::filesystem::path& archive)
{
    const PeerResult listed = runPeer({"7zz", "l", "-slt", archive.string()});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::set<std::string> names;
    bool pastHeader = false;
    for (const std::string& line : listed.lines()) {
        pastHeader = pastHeader || line.rfind("----------", 0) == 0;
        if (pastHeader && line.rfind("Path = ", 0) == 0)
            names.insert(line.substr(7));
    }
    return names;
}

std::vector<std::string> describe(const std::vector<DeviceSnapshot::Difference>& differences)
{
    std::vector<std::string> lines;
    for (const auto& d : differences) {
        // A restored file is a new file (its creation time is now); folders that received files
        // change their own times. Neither is the data.
        using Kind = DeviceSnapshot::Difference::Kind;
        if (d.kind == Kind::CreationTime ||
            (d.kind == Kind::LastWriteTime && d.where.rfind(u'.') == std::u16string::npos))
            continue;
        lines.push_back(std::to_string(static_cast<int>(d.kind)) + " " + toUtf8(CString(d.where.c_str())));
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST(FullBackup, RoundTripRestoresChangedDataAndRenamesAConflictingGroup)
{
    BackupDevice device;
    // Whole seconds, as the archive keeps them, so that restored files compare equal.
    const auto time = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(time);
    for (const auto& [path, content] : kRoundTripData) {
        device.write(path, content);
        std::filesystem::last_write_time(device.host(path), wholeSeconds);
    }
    device.write(u"\\Backups\\full.7z", "the previous backup");
    auto controller = device.controller(kRoundTripSettings);
    installApp(*controller);
    ASSERT_EQ(device.backup(*controller), FullBackupWriter::kDone);

    const auto archive = device.host(BackupDevice::kArchive);
    EXPECT_EQ(runPeer({"7zz", "t", archive.string()}).exitCode, 0);
    EXPECT_EQ(peerListing(archive),
              (std::set<std::string> {"settings.xml", "info.xml", "Jobs", "Jobs/job7.tjf", "Jobs/job7",
                                      "Jobs/job7/a.bin", "Jobs-1", "Jobs-1/job7.job", "Settings", "Settings/a.ini",
                                      "Settings/c.TMP", "Settings/README", "Settings/empty.ini"}));
    EXPECT_FALSE(device.exists(u"\\Backups\\full.7z.partial"));

    DeviceSnapshotOptions options;
    options.ignorePaths = {u"\\logs", u"\\Temp", u"\\Backups"};
    const DeviceSnapshot before = DeviceSnapshot::take(options);
    // The user works on: a file lost, one changed outside any group, the job changed.
    std::filesystem::remove(device.host(u"\\Data\\Cfg\\a.ini"));
    std::filesystem::remove(device.host(u"\\Data\\Cfg\\empty.ini"));
    device.write(u"\\Data\\Cfg\\README", "edited");
    device.write(u"\\Data\\Jobs\\job7.tjf", "tjf v2");
    std::filesystem::last_write_time(device.host(u"\\Data\\Jobs\\job7.tjf"), wholeSeconds);

    auto restoring = device.controller();
    restoring->getPathContext().setBaseFolder(u"\\Data");
    device.questions->answer = InstallerQuestions::kFileRename;
    FullBackupRestore restore(*restoring);
    ASSERT_EQ(restore.open(BackupDevice::kArchive), FullBackupRestore::kReady);
    EXPECT_TRUE(restore.restore(nullptr));
    EXPECT_EQ(restoring->getRestoreResult(), InstallerController::kRestoreDone);
    // Asked once for the whole group, by its first file.
    EXPECT_EQ(device.questions->asked, std::vector<CString> {u"job7.tjf"});

    // The group went to the next free name, everything else came back as it was; an empty file
    // is not recreated.
    EXPECT_EQ(device.read(u"\\Data\\Jobs\\job8.tjf"), "tjf v1");
    EXPECT_EQ(device.read(u"\\Data\\Jobs\\job8\\a.bin"), "inner");
    const DeviceSnapshot after = DeviceSnapshot::take(options);
    using Kind = DeviceSnapshot::Difference::Kind;
    const auto line = [](Kind kind, const char* where) { return std::to_string(static_cast<int>(kind)) + " " + where; };
    std::vector<std::string> expected = {
            line(Kind::Removed, "\\Data\\Cfg\\empty.ini"), line(Kind::Added, "\\Data\\Jobs\\job8"),
            line(Kind::Added, "\\Data\\Jobs\\job8\\a.bin"), line(Kind::Added, "\\Data\\Jobs\\job8.tjf"),
            line(Kind::Content, "\\Data\\Jobs\\job7.tjf")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(describe(DeviceSnapshot::diff(before, after)), expected);
}
