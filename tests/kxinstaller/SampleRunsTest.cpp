// The sample's installer run as a user runs it on a handheld that already holds the product (or,
// for the configuration and the version query, on a fresh one): each row prepares a device,
// runs "SurveyPad <words> silent_mode" and checks the exit status, the console, the device tree
// against the sample's files, the registry store and the installed log.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "kxinstaller/SampleFixture.h"

// A named namespace: the test programs build as one unit, beside other runs of the sample.
namespace sampleruns {

const std::string kSampleFolder = sample::kProgramFolder;
const std::string kDone = "[time] Installation done correctly.";
const std::string kBegin = "[time] Begin of installation";
const std::string kNote = kSampleFolder + "/Data/first-run.txt";

// The device path of a path relative to the root.
std::u16string devicePath(const std::string& relative)
{
    std::u16string path = u"\\";
    for (char c : relative)
        path.push_back(c == '/' ? u'\\' : static_cast<char16_t>(c));
    return path;
}

const std::u16string kNotePath = devicePath(kNote);

// The console's lines without the empty ones, each once in the order first written, with the
// clock shown as "[time]": a file's progress line may be written again as the copy moves on.
std::vector<std::string> consoleLines(const std::string& out)
{
    static const std::regex clock(R"(^\[\d{2}:\d{2}:\d{2} [AP]M\])");
    std::vector<std::string> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        if (line.empty())
            continue;
        line = std::regex_replace(line, clock, "[time]", std::regex_constants::format_first_only);
        if (std::find(lines.begin(), lines.end(), line) == lines.end())
            lines.push_back(line);
    }
    return lines;
}

// The progress lines of the files of some features, between a first and a last line.
std::vector<std::string> console(const std::string& first, const std::set<std::string>& features,
                                 const std::string& last)
{
    std::vector<std::string> lines;
    if (!first.empty())
        lines.push_back(first);
    for (const SampleFile& file : sampleFiles()) {
        if (features.count(file.feature) != 0)
            lines.push_back("\\" + kSampleFolder + "/" + file.installed);
    }
    lines.push_back(last);
    return lines;
}

// The first and the last line in place; the progress lines between them in any order.
void expectConsole(const std::vector<std::string>& expected, const PeerResult& result)
{
    const std::vector<std::string> got = consoleLines(result.out);
    ASSERT_FALSE(got.empty()) << result.err;
    if (expected.front().rfind('\\', 0) != 0) {  // a first line of its own, not a file's progress
        EXPECT_EQ(got.front(), expected.front()) << result.out;
    }
    EXPECT_EQ(got.back(), expected.back()) << result.out;
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), std::set<std::string>(expected.begin(), expected.end()))
            << result.out;
}

using Registry = std::map<std::string, std::vector<std::string>>;

std::vector<std::string> keyLines(const Registry& registry, const std::string& key)
{
    const auto found = registry.find(key);
    return found == registry.end() ? std::vector<std::string>() : found->second;
}

void expectRegistry(const SampleDevice& device, bool installed)
{
    const Registry registry = device.registry();
    const std::vector<std::string> product = {R"("AutoSaveMinutes"=dword:00000005)",
                                              R"("InstallFolder"=sz:"\\Program Files/Survey Pad")",
                                              R"("Version"=sz:"1.0.0")"};
    const std::vector<std::string> association = {R"(@=sz:"SurveyPad.Project.spj")"};
    EXPECT_EQ(keyLines(registry, R"(HKEY_LOCAL_MACHINE\Software\Northfield\Survey Pad)"),
              installed ? product : std::vector<std::string>());
    EXPECT_EQ(keyLines(registry, R"(HKEY_CLASSES_ROOT\.spj)"), installed ? association : std::vector<std::string>());
    EXPECT_EQ(registry.count(R"(HKEY_CLASSES_ROOT\SurveyPad.Project.spj\shell\open\command)"), installed ? 1u : 0u);
}

// The program folder holds the files of the features given, byte for byte, the installation's
// records and the user's files, and nothing else; the shortcuts, the registry values, the runtime
// and the installed log agree. Without features the program is removed, its records with it;
// what no feature brought stays: the custom action's note (a file of the user's program folder)
// and the shared runtime that the device's CAB installer put in. (The start menu's icon records
// under HKLM\Security\Shell\StartInfo stay as well: the removal of a shortcut does not touch
// them.)
void expectSample(const SampleDevice& device, const std::set<std::string>& features,
                  const std::set<std::string>& userFiles = {})
{
    std::set<std::string> allowed(userFiles);
    allowed.insert("Data/first-run.txt");
    if (!features.empty())
        allowed.insert({"_config.xml", "_install.xml"});
    for (const SampleFile& file : sampleFiles()) {
        const std::string path = kSampleFolder + "/" + file.installed;
        if (features.count(file.feature) == 0) {
            EXPECT_FALSE(device.exists(path)) << path;
            continue;
        }
        allowed.insert(file.installed);
        EXPECT_EQ(device.read(path), sampleBytes(file.source)) << path;
    }
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(device.host(kSampleFolder), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = std::filesystem::relative(it->path(), device.host(kSampleFolder)).string();
        EXPECT_TRUE(it->is_directory() || allowed.count(name) != 0) << "a file the sample does not have: " << name;
    }
    EXPECT_EQ(device.read(kNote), "Survey Pad 1.0.0 installed in language 1030\n");
    EXPECT_EQ(device.read("Windows/SurveyRuntime/srtlib.dll"), sampleBytes("redist/cab/SRTLIB.001"));
    EXPECT_EQ(device.exists("Windows/Start Menu/Programs/Survey Pad.lnk"), features.count("Feature/Main") != 0);
    EXPECT_EQ(device.exists("Windows/Start Menu/Programs/Grid Check.lnk"), features.count("Feature/GridTool") != 0);
    expectRegistry(device, !features.empty());
    const std::vector<std::string> logged = device.loggedFeatures();
    EXPECT_EQ(std::set<std::string>(logged.begin(), logged.end()), features);
    if (features.empty()) {
        EXPECT_EQ(device.installedLog(), "");
    }
}

std::set<std::string> without(std::set<std::string> features, const std::string& feature)
{
    features.erase(feature);
    return features;
}

// What a row prepares for its checks.
struct Stage {
    SampleDevice device;
    DeviceSnapshot before;
    std::string kept;                     // bytes a row expects to find again
    std::unique_ptr<SampleDevice> other;  // a second handheld
};

struct SampleRun {
    const char* what;
    std::function<void(Stage&)> arrange;
    std::vector<std::string> words;
    int status;
    std::vector<std::string> console;
    std::function<void(Stage&, const PeerResult&)> check;
};

// Jobs a user keeps beside the program, a backup settings file that saves them (not the scratch
// file), and the configuration that restores the backup with the installation.
void prepareBackup(Stage& s)
{
    const SampleDevice& d = s.device;
    d.write(kSampleFolder + "/Jobs/site1.spj", "site one\n");
    d.write(kSampleFolder + "/Jobs/2026/site2.spj", "site two\n");
    d.write(kSampleFolder + "/Jobs/scratch.tmp", "scratch\n");
    d.write("Temp/backup.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<BackupSettings>
 <Option name="Jobs">
  <ItemDesc folder-mobile="[TARGETDIR]\Jobs" include-filter="*.spj" action-if-present="Overwrite"/>
 </Option>
</BackupSettings>
)");
    d.write("Temp/restore.xml", kRestoreJobsConfig);
}

void backUpJobs(Stage& s)
{
    const SampleDevice& d = s.device;
    const DeviceSnapshot before = d.snapshot({u"\\Temp"});
    const PeerResult made = d.run({"create_backup", "\\Temp\\backup.xml", "\\Temp\\jobs.7z", "silent_mode"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(consoleLines(made.out), std::vector<std::string> {kDone});
    EXPECT_DEVICE_UNCHANGED(before);  // the backup only reads the device
    const PeerResult listed = runPeer({"7zz", "l", "-ba", "-slt", d.host("Temp/jobs.7z").string()});
    ASSERT_EQ(listed.exitCode, 0) << listed.out << listed.err;
    std::set<std::string> names;
    for (const std::string& line : listed.lines()) {
        if (line.rfind("Path = ", 0) == 0)
            names.insert(line.substr(7));
    }
    EXPECT_EQ(names, (std::set<std::string> {"settings.xml", "info.xml", "Jobs", "Jobs/2026", "Jobs/2026/site2.spj",
                                             "Jobs/site1.spj"}));
}

const std::string kFailed = "An error occurred during installation process.";

// The removal of an installation whose installed log was replaced by the bytes given: what is
// installed is unknown, so nothing is removed and the run fails with the reason.
SampleRun removalWithUnreadableLog(const char* what, std::string bytes)
{
    return {what,
            [bytes](Stage& s) {
                s.device.install();
                s.device.write(s.device.installedLog(), bytes);
                s.before = s.device.snapshot();
            },
            {"uninstall_mode", "silent_mode"},
            1,
            {kFailed},
            [](Stage& s, const PeerResult& result) {
                EXPECT_DEVICE_UNCHANGED(s.before);
                EXPECT_NE(sample::lineBeforeExitCode(result).find("InstalledLog.xml cannot be read: nothing was removed"),
                          std::string::npos)
                        << result.err;
            }};
}

// An installation that is to restore the backup "\Temp\jobs.7z", which `make` replaced by one that
// does not open: the installation is done, nothing is restored, and the run fails with the reason.
SampleRun restoreOfABackupThatDoesNotOpen(const char* what, std::function<void(const SampleDevice&)> make,
                                          std::string why)
{
    return {what,
            [make](Stage& s) {
                s.device.install();
                s.device.write("Temp/restore.xml", kRestoreJobsConfig);
                make(s.device);
            },
            {"use_config", "\\Temp\\restore.xml", "silent_mode"},
            1,
            {kBegin, kFailed},
            [why](Stage& s, const PeerResult& result) {
                expectSample(s.device, silentFeatures());
                EXPECT_EQ(sample::lineBeforeExitCode(result),
                          "The full backup \\Temp\\jobs.7z was not restored: " + why)
                        << result.err;
            }};
}

// The administrative data of a handheld that holds the product, its destination left out.
const char* const kConfigWithoutDestination = R"(<?xml version="1.0" encoding="utf-8"?>
<AdministrativeData>
 <Language>1030</Language>
 <Destination IsTethered="Yes" TargetPlatform="Wm6" TargetDir="" WipeOldInst="No" IsForAnyone="Yes"/>
 <Misc UseOnlineFeature="No" RevertToPreviousRevision="No"/>
 <FeaturesToInstall>
  <Feature>Feature/Help</Feature>
 </FeaturesToInstall>
 <RebootInfo Revision="40" WizardMode="2" StartingPage="12"/>
</AdministrativeData>
)";

TEST(SampleRuns, TheSampleInstallerOnAnInstalledHandheld)
{
    const std::set<std::string> all = silentFeatures();
    const std::set<std::string> main = {"Feature/Main"};
    const std::set<std::string> tool = {"Feature/GridTool"};
    const std::vector<SampleRun> runs = {
            // The program's own records are written again at the end of every run that succeeds:
            // "InstalledLog.xml" with the same bytes, and the note of the custom action bound to
            // the end of the installation.
            {"install again over an intact installation",
             [](Stage& s) {
                 s.device.install();
                 const std::string log = s.device.installedLog();
                 s.kept = s.device.read(log);
                 s.before = s.device.snapshot({devicePath(log), kNotePath});
             },
             {"silent_mode"},
             0,
             {kDone},
             [](Stage& s, const PeerResult&) {
                 EXPECT_DEVICE_UNCHANGED(s.before);
                 EXPECT_EQ(s.device.read(s.device.installedLog()), s.kept);
                 expectSample(s.device, silentFeatures());
             }},
            // The repair installs the broken feature again, whole; the project record "data.xml"
            // then carries the installed feature's figures (its measured size), which the repair
            // copies onto the project's feature.
            {"install again over an installation that lost a file",
             [](Stage& s) {
                 s.device.install();
                 const std::string log = s.device.installedLog();
                 const std::string project = log.substr(0, log.rfind('/')) + "/data.xml";
                 s.before = s.device.snapshot({devicePath(project)});
                 std::filesystem::remove(s.device.host(kSampleFolder + "/Templates/line.tpl"));
             },
             {"silent_mode"},
             0,
             console("", main, kDone),
             [](Stage& s, const PeerResult&) {
                 EXPECT_EQ(contentDifferences(s.before, s.device.snapshot(s.before.options().ignorePaths)),
                           std::vector<std::string>());
                 expectSample(s.device, silentFeatures());
             }},
            {"remove the optional tool",
             [](Stage& s) {
                 s.device.install();
                 s.before = s.device.snapshot({devicePath(s.device.installedLog()), kNotePath,
                                               devicePath(kSampleFolder + "/Tools"),
                                               u"\\Windows\\Start Menu\\Programs\\Grid Check.lnk"});
             },
             {"uninstall_feature", "Feature/GridTool", "silent_mode"},
             0,
             console("", tool, kDone),
             [](Stage& s, const PeerResult&) {
                 EXPECT_DEVICE_UNCHANGED(s.before);  // the rest is not touched
                 EXPECT_FALSE(s.device.exists(kSampleFolder + "/Tools"));
                 expectSample(s.device, without(silentFeatures(), "Feature/GridTool"));
             }},
            // A feature path that names no feature of the product: the run fails, names the
            // features there are, and touches nothing.
            {"remove a feature the product does not have",
             [](Stage& s) {
                 s.device.install();
                 s.before = s.device.snapshot();
             },
             {"uninstall_feature", "GridTool", "silent_mode"},
             1,
             {kFailed},
             [](Stage& s, const PeerResult& result) {
                 EXPECT_DEVICE_UNCHANGED(s.before);
                 const std::string reason = sample::lineBeforeExitCode(result);
                 EXPECT_NE(reason.find("GridTool; the features are: "), std::string::npos) << result.err;
                 EXPECT_NE(reason.find("Feature/GridTool"), std::string::npos) << result.err;
                 EXPECT_NE(reason.find("Feature/Languages/Dansk"), std::string::npos) << result.err;
             }},
            // A feature of the product that is not installed: nothing to do, which is no failure.
            {"remove the optional tool once more",
             [](Stage& s) {
                 s.device.install();
                 const PeerResult removal = s.device.run({"uninstall_feature", "Feature/GridTool", "silent_mode"});
                 ASSERT_EQ(removal.exitCode, 0) << removal.err;
                 s.before = s.device.snapshot({devicePath(s.device.installedLog()), kNotePath});
             },
             {"uninstall_feature", "Feature/GridTool", "silent_mode"},
             0,
             {kDone},
             [](Stage& s, const PeerResult&) {
                 EXPECT_DEVICE_UNCHANGED(s.before);
                 expectSample(s.device, without(silentFeatures(), "Feature/GridTool"));
             }},
            {"remove the program",
             [](Stage& s) { s.device.install(); },
             {"uninstall_mode", "silent_mode"},
             0,
             console("", all, kDone),
             [](Stage& s, const PeerResult&) { expectSample(s.device, {}); }},
            // The configuration is made on a handheld that holds the product and replayed on a
            // fresh one: both end alike, apart from times.
            {"replay a configuration on another handheld",
             [](Stage& s) {
                 s.other = std::make_unique<SampleDevice>();
                 s.other->install();
                 s.other->mkdir("Temp");
                 const DeviceSnapshot installed = s.other->snapshot({u"\\Temp"});
                 const PeerResult made = s.other->run({"make_config", "\\Temp\\admin.xml", "silent_mode"});
                 ASSERT_EQ(made.exitCode, 0) << made.err;
                 EXPECT_DEVICE_UNCHANGED(installed);
                 ASSERT_EQ(runPeer({"xmllint", "--noout", s.other->host("Temp/admin.xml").string()}).exitCode, 0);
                 s.device.write("Temp/admin.xml", s.other->read("Temp/admin.xml"));
             },
             {"use_config", "\\Temp\\admin.xml", "silent_mode"},
             0,
             console(kBegin, silentFeatures(), kDone),
             [](Stage& s, const PeerResult&) {
                 EXPECT_EQ(contentDifferences(s.other->snapshot({u"\\Temp"}), s.device.snapshot({u"\\Temp"})),
                           std::vector<std::string>());
                 expectSample(s.device, silentFeatures());
             }},
            // After the backup the user's jobs and an installed file are damaged; the restore
            // repairs the installation and puts the jobs back as they were saved. The scratch file
            // was never saved and stays as it is.
            {"restore a backup with the installation",
             [](Stage& s) {
                 s.device.install();
                 prepareBackup(s);
                 backUpJobs(s);
                 const std::string log = s.device.installedLog();
                 const std::string project = log.substr(0, log.rfind('/')) + "/data.xml";
                 s.before = s.device.snapshot({u"\\Temp", devicePath(project)});
                 std::filesystem::remove(s.device.host(kSampleFolder + "/Jobs/site1.spj"));
                 s.device.write(kSampleFolder + "/Jobs/2026/site2.spj", "overwritten\n");
                 std::filesystem::remove(s.device.host(kSampleFolder + "/SurveyPad.ini"));
             },
             {"use_config", "\\Temp\\restore.xml", "silent_mode"},
             0,
             console(kBegin, main, kDone),
             [](Stage& s, const PeerResult&) {
                 EXPECT_EQ(contentDifferences(s.before, s.device.snapshot(s.before.options().ignorePaths)),
                           std::vector<std::string>());
                 expectSample(s.device, silentFeatures(),
                              {"Jobs/site1.spj", "Jobs/2026/site2.spj", "Jobs/scratch.tmp"});
             }},
            restoreOfABackupThatDoesNotOpen(
                    "restore a backup that is no archive",
                    [](const SampleDevice& d) { d.write("Temp/jobs.7z", "not an archive\n"); },
                    "it cannot be read as a 7z archive"),
            // The peer's own form (LZMA2, its headers packed) is not one this installer reads.
            restoreOfABackupThatDoesNotOpen(
                    "restore a backup in a 7z form the installer does not read",
                    [](const SampleDevice& d) {
                        d.write("Temp/made/settings.xml", "<BackupSettings/>\n");
                        const PeerResult made = runPeer({"7zz", "a", "-bd", d.host("Temp/jobs.7z").string(),
                                                         d.host("Temp/made/settings.xml").string()});
                        ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
                        std::filesystem::remove_all(d.host("Temp/made"));
                    },
                    "it cannot be read as a 7z archive"),
            removalWithUnreadableLog("remove the program whose installed log is cut short",
                                     std::string("<?xml version=\"1.0\"?>\n<data>\n <Features>\n  <Feature Na")),
            removalWithUnreadableLog("remove the program whose installed log is empty", ""),
            removalWithUnreadableLog("remove the program whose installed log is not a log", "\x01\x02garbage\xFF"),
            // Nothing installed: nothing to remove, which is no failure.
            {"remove the program from a handheld without it",
             [](Stage& s) { s.before = s.device.snapshot({u"\\Windows\\_OrvaneSuperInstaller"}); },
             {"uninstall_mode", "silent_mode"},
             0,
             {kDone},
             [](Stage& s, const PeerResult& result) {
                 EXPECT_DEVICE_UNCHANGED(s.before);
                 EXPECT_EQ(sample::lineBeforeExitCode(result), "") << result.err;
             }},
            // The replayed configuration installs the runtime and then fails on the first file,
            // which has no destination: the maintenance copy it placed goes with the folders made
            // for it, since no later run could find it without an installed log. The runtime is a
            // product of its own and stays.
            {"replay a configuration without a destination on a new handheld",
             [](Stage& s) { s.device.write("Temp/admin.xml", kConfigWithoutDestination); },
             {"use_config", "\\Temp\\admin.xml", "silent_mode"},
             1,
             {kBegin, kFailed},
             [](Stage& s, const PeerResult& result) {
                 EXPECT_FALSE(s.device.exists("Windows/_OrvaneSuperInstaller")) << "the installer copy's folders";
                 EXPECT_FALSE(s.device.exists(kSampleFolder));
                 EXPECT_EQ(s.device.read("Windows/SurveyRuntime/srtlib.dll"), sampleBytes("redist/cab/SRTLIB.001"));
                 EXPECT_NE(sample::installerLogs(s.device).find("The redistributables this run installed stay"),
                           std::string::npos);
                 EXPECT_NE(sample::lineBeforeExitCode(result).find("<TARGETDIR> cannot be resolved"), std::string::npos)
                         << result.err;
             }},
            // The weighted number of the installer's own version, the same for every product.
            {"the version query",
             [](Stage& s) { s.before = s.device.snapshot(); },
             {"query_version_info", "silent_mode"},
             8,
             {kFailed},
             [](Stage& s, const PeerResult& result) {
                 EXPECT_NE(result.err.find("Exit code 520 (0x00000208)"), std::string::npos) << result.err;
                 EXPECT_DEVICE_UNCHANGED(s.before);
             }},
    };
    for (const SampleRun& run : runs) {
        SCOPED_TRACE(run.what);
        Stage stage;
        run.arrange(stage);
        if (::testing::Test::HasFatalFailure())
            return;
        const PeerResult result = stage.device.run(run.words);
        EXPECT_EQ(result.exitCode, run.status) << result.err;
        expectConsole(run.console, result);
        run.check(stage, result);
        // A row that damages the log on purpose leaves it as it was.
        if (const std::string log = stage.device.installedLog(); run.status == 0 && !log.empty()) {
            EXPECT_EQ(runPeer({"xmllint", "--noout", stage.device.host(log).string()}).exitCode, 0) << log;
        }
    }
}

// The installation leaves its maintenance copy beside the installed log, whatever device
// platform the handheld reports, ready to be started; that copy, started as the device's removal
// starts it, or by a user by a path relative to another working folder, removes the program.
TEST(SampleRuns, TheMaintenanceCopyLeftOnTheDeviceRemovesTheProgram)
{
    const std::string copy = std::string(sample::kRecordsFolder) + "/setup.exe";
    std::vector<DeviceSnapshot> removed;
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "started by a relative path" : "started by its absolute path");
        SampleDevice device;
        device.install();
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_TRUE(device.exists(copy));
        EXPECT_EQ(::access(device.host(copy).c_str(), X_OK), 0) << "the copy cannot be started";

        std::vector<std::string> command = {device.host(copy).string()};
        if (relative) {
            // From the folder above the root, which is named relatively as well.
            const std::filesystem::path folder = device.root().parent_path();
            command = {"/usr/bin/env", "-C", folder.string(),
                       "KX_DEVICE_ROOT=" + device.root().lexically_relative(folder).string(),
                       device.host(copy).lexically_relative(folder).string()};
        }
        command.insert(command.end(), {"uninstall_mode", "silent_mode"});
        const PeerResult removal = runPeer(command);

        EXPECT_EQ(removal.exitCode, 0) << removal.err;
        for (const SampleFile& file : sampleFiles())
            EXPECT_FALSE(device.exists(std::string(sample::kProgramFolder) + "/" + file.installed)) << file.installed;
        EXPECT_TRUE(device.installedLog().empty());
        // The removal's log beside the copy differs by its times.
        std::u16string logs = u"\\" + std::u16string(copy.begin(), copy.end() - 4) + u"*";
        for (char16_t& c : logs)
            c = c == u'/' ? u'\\' : c;
        removed.push_back(device.snapshot({logs}));
    }
    EXPECT_EQ(contentDifferences(removed.front(), removed.back()), std::vector<std::string>());
}

}  // namespace sampleruns

// A silent install that succeeds logs nothing that reads as a failure: an optional file that is
// absent, a folder not there yet or an entry the payload does not carry is said as what it is.
TEST(SampleRuns, ASuccessfulInstallLogsNoLineThatReadsAsAFailure)
{
    SampleDevice device;
    const PeerResult result = device.run({"silent_mode"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::regex failure("cannot|could not|not found|fail|error", std::regex::icase);
    std::istringstream log(sample::installerLogs(device));
    int lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
        // "Exit code 0 (0x00000000)" is the run's code, whatever it is.
        if (line.find("Exit code 0 ") == std::string::npos) {
            EXPECT_FALSE(std::regex_search(line, failure)) << line;
        }
    }
    EXPECT_GT(lines, 20);
}
