// The sample product updated by its real installer: 1.0.0 installed silently, then the update
// that its live-update location (the loopback test server) offers, the update check that reports
// it, and updates killed at random moments.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "httpserver/TestHttpServer.h"
#include "kxinstaller/SampleFixture.h"
#include "kxinstaller/SampleUpdateSupport.h"

namespace {

const std::regex kDoneLine(R"(\[\d\d:\d\d:\d\d [AP]M\] Installation done correctly\.)");

// A device with Survey Pad 1.0.0 installed by its installer.
void installVersion100(const TempDeviceRoot& device)
{
    sample::placeInstaller(device);
    const PeerResult install = sample::runInstaller(device, {"silent_mode"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    ASSERT_TRUE(sample::hasVersionFiles(device, sample::version100Files()));
}

TEST(SampleUpdate, AnUpdateOfEitherKindInstallsTheChangedMainFeature)
{
    TestHttpServer server(sample::updateFolder().string());
    for (const char* kind : {"features", "newversion"}) {
        SCOPED_TRACE(kind);
        TempDeviceRoot device("kxupdate");
        installVersion100(device);

        const PeerResult update =
                sample::runInstaller(device, sample::updateWords(kind, server.url("/files/bulletin.xml")));
        EXPECT_EQ(update.exitCode, 0) << update.err;
        const std::vector<std::string> lines = update.lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(std::regex_match(lines.back(), kDoneLine)) << update.out;
        EXPECT_NE(update.err.find("Exit code 0 (0x00000000)"), std::string::npos) << update.err;
        EXPECT_TRUE(sample::hasVersionFiles(device, sample::version110Files()));
        EXPECT_EQ(sample::registryVersion(device), "1.1.0");
        EXPECT_TRUE(sample::installedLogNames(device, "1.1.0"));
        EXPECT_EQ(sample::recordedProgramVersions(device), "log 1.1.0, data.xml 1.1.0");

        // The maintenance copy reads that "data.xml" as its project: a run of it finds the version
        // the log records and writes both records again with it.
        const std::string copy = std::string(sample::kRecordsFolder) + "/setup.exe";
        const PeerResult again = runPeer({device.host(copy).string(), "silent_mode"});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(sample::recordedProgramVersions(device), "log 1.1.0, data.xml 1.1.0");
    }
}

// A language the user added beside the installer's own stays through an update of either kind that
// brings nothing newer for it: its file, and its line in the installed log.
TEST(SampleUpdate, AnUpdateKeepsALanguageTheUserAdded)
{
    TestHttpServer server(sample::updateFolder().string());
    const std::string english = std::string(sample::kProgramFolder) + "/Lang/SurveyPad_1033.lng";
    for (const char* kind : {"features", "newversion"}) {
        SCOPED_TRACE(kind);
        const SampleDevice device;
        device.install();
        // A change that adds English, the installer's language staying Danish.
        device.write("Temp/add-english.xml", sampleConfig({"Feature/GridTool", "Feature/Languages/Dansk",
                                                           "Feature/Languages/English", "Feature/Help"}));
        const PeerResult change = device.run({"use_config", "\\Temp\\add-english.xml", "silent_mode"});
        ASSERT_EQ(change.exitCode, 0) << change.err;
        ASSERT_TRUE(device.exists(english));

        const PeerResult update = device.run(sample::updateWords(kind, server.url("/files/bulletin.xml")));
        EXPECT_EQ(update.exitCode, 0) << update.err;
        EXPECT_TRUE(sample::hasVersionFiles(device, sample::version110Files()));
        ASSERT_TRUE(device.exists(english));
        EXPECT_EQ(device.read(english), sampleBytes("files/lang-en/SurveyPad_1033.lng"));
        const std::vector<std::string> logged = device.loggedFeatures();
        std::set<std::string> expected = silentFeatures();
        expected.insert("Feature/Languages/English");
        EXPECT_EQ(std::set<std::string>(logged.begin(), logged.end()), expected);
    }
}

// A host folder of the test's own, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kxserved-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The value of an attribute in the first start tag of the text that holds `marker`.
std::string attributeAfter(const std::string& text, const std::string& marker, const std::string& attribute)
{
    const size_t tag = text.find(marker);
    const size_t at = text.find(" " + attribute + "=\"", tag);
    if (tag == std::string::npos || at == std::string::npos || at > text.find('>', tag))
        return {};
    const size_t start = at + attribute.size() + 3;
    return text.substr(start, text.find('"', start) - start);
}

std::string xpath(const std::filesystem::path& file, const std::string& expression)
{
    const PeerResult result = runPeer({"xmllint", "--xpath", expression, file.string()});
    return result.lines().empty() ? std::string() : result.lines().front();
}

// What an update check may change besides the paths given: the installer's own logs.
DeviceSnapshotOptions checkSnapshotOptions(std::vector<std::u16string> paths)
{
    DeviceSnapshotOptions options;
    options.ignorePaths = std::move(paths);
    options.ignorePaths.push_back(u"\\Installers\\SurveyPad*");
    return options;
}

// The update check over 1.0.0 reports what the served bulletin changes: the main feature, with the
// bulletin's description, digest and time. The sample's bulletin dates its features 0, which a
// report never shows, so the served copy gives the new main feature a time.
TEST(SampleUpdate, TheUpdateCheckReportsTheChangedFeature)
{
    ScratchFolder served;
    std::filesystem::copy(sample::updateFolder(), served.path());
    std::string bulletin = TempDeviceRoot::readHost(served.path() / "bulletin.xml");
    const std::string mainTag = "<Feature Name=\"Feature/Main\"";
    const size_t stamp = bulletin.find("Timestamp=\"0\"", bulletin.find(mainTag));
    ASSERT_NE(stamp, std::string::npos);
    bulletin.replace(stamp, 13, "Timestamp=\"1765000000\"");
    std::ofstream(served.path() / "bulletin.xml", std::ios::binary | std::ios::trunc) << bulletin;
    TestHttpServer server(served.path().string());
    TempDeviceRoot device("kxupdate");
    installVersion100(device);
    device.mkdir("Reports");
    const DeviceSnapshot before = DeviceSnapshot::take(checkSnapshotOptions({u"\\Reports\\update_info.xml"}));

    const PeerResult check =
            sample::runInstaller(device, {"check_for_updates", "\\Reports", "silent_mode", "override_live_update_url",
                                          server.url("/files/bulletin.xml")});
    EXPECT_EQ(check.exitCode, 2) << check.err;
    EXPECT_NE(check.err.find("Exit code 2 (0x00000002)"), std::string::npos) << check.err;
    const std::filesystem::path report = device.host("Reports/update_info.xml");
    ASSERT_EQ(runPeer({"xmllint", "--noout", report.string()}).exitCode, 0);
    EXPECT_EQ(device.read("Reports/update_info.xml").rfind("\xEF\xBB\xBF", 0), 0u) << "a byte-order mark first";
    EXPECT_EQ(xpath(report, "count(/data/*)"), "1") << "no newer version and one changed feature";
    EXPECT_EQ(xpath(report, "string(/data/feature/@name)"), "Survey Pad");
    EXPECT_EQ(xpath(report, "string(/data/feature/@desc)"), attributeAfter(bulletin, mainTag, "Desc"));
    EXPECT_EQ(xpath(report, "string(/data/feature/@digest)"), attributeAfter(bulletin, mainTag, "Digest"));
    EXPECT_EQ(xpath(report, "string(/data/feature/@timestamp)"), "1765000000");
    EXPECT_EQ(xpath(report, "string(/data/feature/@change-type)"), "newinstalled");
    EXPECT_DEVICE_UNCHANGED(before) << "a check changes nothing but its report";
}

TEST(SampleUpdate, AnUpdateCheckThatCannotReportEndsWithItsCode)
{
    TestHttpServer server(sample::updateFolder().string());
    const std::string down = "http://127.0.0.1:" + std::to_string(TestHttpServer::closedPort()) + "/bulletin.xml";
    struct Case {
        const char* what;
        std::string folder;
        std::string bulletinUrl;
        std::string code;
    } cases[] = {
            {"the update location is down", "\\Reports", down, "Exit code -2147483648 (0x80000000)"},
            {"the location answers 404", "\\Reports", server.url("/status/404"), "Exit code 1073741824 (0x40000000)"},
            {"no folder for the report", "\\Missing", server.url("/files/bulletin.xml"),
             "Exit code 268435456 (0x10000000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device("kxupdate");
        installVersion100(device);
        device.mkdir("Reports");
        const DeviceSnapshot before = DeviceSnapshot::take(checkSnapshotOptions({}));
        const PeerResult check = sample::runInstaller(
                device, {"check_for_updates", c.folder, "silent_mode", "override_live_update_url", c.bulletinUrl});
        EXPECT_EQ(check.exitCode, 255) << "a code whose low byte is 0";
        EXPECT_NE(check.err.find(c.code), std::string::npos) << check.err;
        EXPECT_EQ(check.lines(), std::vector<std::string> {"An error occurred during installation process."});
        EXPECT_DEVICE_UNCHANGED(before);
    }
}

// A device path as the device compares it: one kind of separator, without regard to case.
std::string comparable(std::string path)
{
    std::replace(path.begin(), path.end(), '/', '\\');
    std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::tolower(c); });
    return path;
}

// The journal of files moved aside: original device path (comparable) -> the moved copy's name in
// "Rollback".
std::map<std::string, std::string> readMovedList(const TempDeviceRoot& device)
{
    std::map<std::string, std::string> moved;
    std::istringstream lines(device.read(std::string(sample::kRecordsFolder) + "/Rollback/moved.lst"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            moved[comparable(line.substr(tab + 1))] = line.substr(0, tab);
    }
    return moved;
}

// The device path of a file of the program folder ("Data/demo.spj").
std::string devicePath(const std::string& relative)
{
    return comparable("/" + std::string(sample::kProgramFolder) + "/" + relative);
}

// What a killed update may have done to each file of 1.0.0. A file can be in place byte for
// byte, or moved aside into "Rollback" and listed in its journal with its copy whole. The files
// of the feature the update replaces may also be gone or already new: the update deletes them
// rather than moving them aside, since a rollback copies that feature again from the installer's
// own payload; and one of them may be the file the copy was writing when the run was killed, then
// a beginning of the new file.
::testing::AssertionResult losesNoOldFile(const TempDeviceRoot& device)
{
    bool inFlight = false;
    const auto moved = readMovedList(device);
    const sample::FileTable replaced = sample::mainFeatureFiles();
    const sample::FileTable updated = sample::version110Files();
    const std::string folder = std::string(sample::kProgramFolder) + "/";
    for (const auto& [name, from] : sample::version100Files()) {
        const bool present = device.exists(folder + name);
        const std::string bytes = present ? device.read(folder + name) : std::string();
        if (present && bytes == TempDeviceRoot::readHost(from))
            continue;
        const auto listed = moved.find(devicePath(name));
        if (listed != moved.end()) {
            if (device.read(folder + "Rollback/" + listed->second) != TempDeviceRoot::readHost(from))
                return ::testing::AssertionFailure() << name << " is listed, but its moved copy is not whole";
            continue;
        }
        if (!replaced.count(name))
            return ::testing::AssertionFailure() << name << " is neither in place nor listed as moved";
        if (!present)
            continue;
        const std::string newBytes = TempDeviceRoot::readHost(updated.at(name));
        if (bytes == newBytes)
            continue;
        if (inFlight || newBytes.compare(0, bytes.size(), bytes) != 0 || bytes.size() >= newBytes.size())
            return ::testing::AssertionFailure() << name << " is neither the old file nor the new one";
        inFlight = true;
    }
    return ::testing::AssertionSuccess();
}

// Copies the device (its files and its registry) onto an empty root.
void copyDevice(const TempDeviceRoot& from, const TempDeviceRoot& to)
{
    std::filesystem::copy(from.root(), to.root(), std::filesystem::copy_options::recursive);
}

// An update killed (SIGKILL) at 20 moments spread over its measured length: nothing of 1.0.0 is
// lost, and the next update completes 1.1.0 byte for byte.
TEST(SampleUpdate, AnUpdateKilledAtAnyMomentLosesNoFileAndTheNextOneCompletes)
{
    TestHttpServer server(sample::updateFolder().string());
    const std::vector<std::string> words = sample::updateWords("features", server.url("/files/bulletin.xml"));
    TempDeviceRoot installed("kxkillfrom");
    installVersion100(installed);

    // The length of a whole update, measured on a copy of the installed device.
    std::chrono::microseconds length {};
    {
        TempDeviceRoot device("kxkill");
        copyDevice(installed, device);
        const auto start = std::chrono::steady_clock::now();
        const PeerResult update = sample::runInstaller(device, words);
        length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        ASSERT_EQ(update.exitCode, 0) << update.err;
    }

    // KX_KILL_SEED repeats the moments of an earlier run.
    const char* given = std::getenv("KX_KILL_SEED");
    const unsigned seed = given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10))
                                : static_cast<unsigned>(std::random_device {}());
    std::cout << "kill seed " << seed << ", update length " << length.count() / 1000 << " ms" << std::endl;
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::int64_t> moment(0, length.count());
    for (int attempt = 0; attempt < 20; ++attempt) {
        const auto after = std::chrono::microseconds(moment(random));
        SCOPED_TRACE("seed " + std::to_string(seed) + ", killed after " + std::to_string(after.count()) + " us");
        TempDeviceRoot device("kxkill");
        copyDevice(installed, device);
        const pid_t child = sample::startInstaller(device, words);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(after);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);

        EXPECT_TRUE(losesNoOldFile(device));
        const PeerResult next = sample::runInstaller(device, words);
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_TRUE(sample::hasVersionFiles(device, sample::version110Files()));
        EXPECT_EQ(sample::registryVersion(device), "1.1.0");
        EXPECT_TRUE(sample::installedLogNames(device, "1.1.0"));
        EXPECT_EQ(sample::recordedProgramVersions(device), "log 1.1.0, data.xml 1.1.0");
    }
}

// An update whose new package does not decode is rolled back: the files, the registry and both
// records are those of 1.0.0, and standard error names the package that failed.
TEST(SampleUpdate, ARolledBackUpdateKeepsTheInstalledVersion)
{
    ScratchFolder served;
    std::filesystem::copy(sample::updateFolder(), served.path());
    const std::filesystem::path package = served.path() / "Feature_Main_1.1.0.kxf";
    ASSERT_TRUE(std::filesystem::exists(package));
    // Of the same size, so that the announced size still holds; 0xFF is no LZMA properties byte.
    std::ofstream(package, std::ios::binary | std::ios::trunc)
            << std::string(static_cast<size_t>(std::filesystem::file_size(sample::updateFolder() / package.filename())),
                           '\xFF');
    TestHttpServer server(served.path().string());
    TempDeviceRoot device("kxupdate");
    installVersion100(device);

    const PeerResult update =
            sample::runInstaller(device, sample::updateWords("features", server.url("/files/bulletin.xml")));
    EXPECT_EQ(update.exitCode, 1) << update.err;
    EXPECT_NE(sample::lineBeforeExitCode(update).find("Feature_Main_1.1.0.kxf"), std::string::npos) << update.err;
    EXPECT_TRUE(sample::hasVersionFiles(device, sample::version100Files()));
    EXPECT_EQ(sample::registryVersion(device), "1.0.0");
    EXPECT_EQ(sample::recordedProgramVersions(device), "log 1.0.0, data.xml 1.0.0");
}

}  // namespace
