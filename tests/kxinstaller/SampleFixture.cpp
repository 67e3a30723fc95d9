/*
 * Puts the sample product on temporary device folders and reads back what a setup run left there.
 * The first install that succeeds in a test program is copied to a folder of its own, and later
 * devices are filled from that copy instead of running setup again. The readers turn a device's
 * files into plain values that can be compared: snapshots, feature names, registry lines, the
 * product record. The process helpers watch a child at work and kill it at a chosen moment,
 * reporting whether that moment was really hit.
 */
#include "kxinstaller/SampleFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>
#include <sstream>

#include "common/DeviceRootScope.h"

namespace samplefixture {

// The installed device kept for the whole test program, removed at its end by the process that
// made it: a child forked by an exit test that ends through exit() runs this destructor too, and
// took the copy from the tests after it.
struct PreparedInstall {
    // Mutable because install() holds this object as a const static and fills it in only after its
    // first success; an empty folder means that nothing is kept yet.
    mutable std::filesystem::path folder;
    mutable pid_t maker = 0;
    ~PreparedInstall()
    {
        // The error code keeps remove_all from throwing a filesystem error out of a destructor at
        // the end of the program.
        std::error_code ec;
        if (!folder.empty() && maker == ::getpid())
            std::filesystem::remove_all(folder, ec);
    }
};

}  // namespace samplefixture

using samplefixture::PreparedInstall;

const std::vector<SampleFile>& sampleFiles()
{
    static const std::vector<SampleFile> files = {
            {"Data/demo.spj", "files/main/Data/demo.spj", "Feature/Main"},
            {"Data/geoid.bin", "files/main/Data/geoid.bin", "Feature/Main"},
            {"Templates/line.tpl", "files/main/Templates/line.tpl", "Feature/Main"},
            {"Templates/point.tpl", "files/main/Templates/point.tpl", "Feature/Main"},
            {"SurveyPad.exe", "files/main/SurveyPad.exe", "Feature/Main"},
            {"SurveyPad.ini", "files/main/SurveyPad.ini", "Feature/Main"},
            {"Tools/GridCheck.exe", "files/tool/GridCheck.exe", "Feature/GridTool"},
            {"Tools/grids.csv", "files/tool/grids.csv", "Feature/GridTool"},
            {"Lang/SurveyPad_1030.lng", "files/lang-da/SurveyPad_1030.lng", "Feature/Languages/Dansk"},
            {"Help/GridCheck.htm", "files/help/GridCheck.htm", "Feature/Help"},
            {"Help/SurveyPad.htm", "files/help/SurveyPad.htm", "Feature/Help"},
    };
    return files;
}

// The same four features that the rows of sampleFiles() name, so a change to one list needs a look
// at the other.
const std::set<std::string>& silentFeatures()
{
    static const std::set<std::string> features = {"Feature/Main", "Feature/GridTool", "Feature/Languages/Dansk",
                                                   "Feature/Help"};
    return features;
}

SampleDevice::SampleDevice() : TempDeviceRoot("kxsample")
{
    sample::placeInstaller(*this);
}

PeerResult SampleDevice::run(const std::vector<std::string>& words) const
{
    // Held until the run has returned, so the scope covers the child's whole life.
    const DeviceRootScope scope(root());
    return sample::runInstaller(*this, words);
}

// Asserts inside, which return from a void function only: a caller goes on after a failure unless
// it checks for one. A device filled from the copy has no first run's log under Installers.
void SampleDevice::install() const
{
    // The first install of the test program is kept, and later devices start from a copy of it:
    // the rows test the runs after the install, which the sanitizers make slow.
    static const PreparedInstall prepared;
    // The target already has folders of its own, so directories are merged and files of the same
    // name replaced.
    const auto copy = std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing;
    if (!prepared.folder.empty()) {
        for (const auto& entry : std::filesystem::directory_iterator(prepared.folder))
            std::filesystem::copy(entry.path(), root() / entry.path().filename(), copy);
        return;
    }
    const PeerResult result = run({"silent_mode"});
    // A failed assertion from here on leaves prepared.folder empty, so the next device runs setup
    // itself rather than copying a broken install.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_TRUE(exists(std::string(sample::kProgramFolder) + "/SurveyPad.exe"));
    // mkdtemp replaces the six X in place, so afterwards pattern holds the real name of the new
    // folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "kxsample-installed-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    for (const auto& entry : std::filesystem::directory_iterator(root())) {
        if (entry.path().filename() != "Installers")  // the installer and the first run's log
            std::filesystem::copy(entry.path(), std::filesystem::path(pattern) / entry.path().filename(), copy);
    }
    // Set last, once the copy is complete, since a folder that is not empty is what later calls
    // take as ready.
    prepared.folder = pattern;
    prepared.maker = ::getpid();
}

DeviceSnapshot SampleDevice::snapshot(std::vector<std::u16string> ignore) const
{
    // take() is given no root, so the scope has to name this device while it reads.
    const DeviceRootScope scope(root());
    DeviceSnapshotOptions options;
    options.ignorePaths = std::move(ignore);
    options.ignorePaths.push_back(u"\\Installers");  // the installer, its log and its sequence file
    return DeviceSnapshot::take(options);
}

// The path is relative to the device's root, ready for read(); an empty string means that no log
// is there.
std::string SampleDevice::installedLog() const
{
    const std::string log = std::string(sample::kRecordsFolder) + "/InstalledLog.xml";
    return exists(log) ? log : std::string();
}

std::vector<std::string> SampleDevice::loggedFeatures() const
{
    std::vector<std::string> names;
    const std::string log = installedLog();
    if (log.empty())
        return names;
    const PeerResult listed = runPeer({"xmllint", "--xpath", "/data/Features/Feature/@Name", host(log).string()});
    // xmllint prints each attribute as Name="Feature/Main"; the first group keeps the part between
    // the quotes, in document order.
    static const std::regex name("Name=\"([^\"]*)\"");
    for (std::sregex_iterator it(listed.out.begin(), listed.out.end(), name), end; it != end; ++it)
        names.push_back((*it)[1]);
    return names;
}

std::map<std::string, std::vector<std::string>> SampleDevice::registry() const
{
    std::map<std::string, std::vector<std::string>> keys;
    std::istringstream store(read(".device/registry.reg"));
    std::vector<std::string>* key = nullptr;
    for (std::string line; std::getline(store, line);) {
        // "[HKLM\Soft]" has 11 characters, and substr(1, 9) gives the key HKLM\Soft. Lines before
        // the first header are dropped, and a header met twice goes on filling the same key.
        if (line.size() > 1 && line.front() == '[' && line.back() == ']')
            key = &keys[line.substr(1, line.size() - 2)];
        else if (key && !line.empty() && line.front() != ';')
            key->push_back(line);
    }
    return keys;
}

// Feature names and `more` go in unescaped, so both must already be valid XML; `more` lands
// between the feature list and RebootInfo.
std::string sampleConfig(const std::vector<std::string>& features, const std::string& more)
{
    std::string config = R"(<?xml version="1.0" encoding="utf-8"?>
<AdministrativeData>
 <Language>1030</Language>
 <Destination IsTethered="Yes" TargetPlatform="Wm6" TargetDir="\Program Files/Survey Pad" WipeOldInst="No" IsForAnyone="Yes"/>
 <Misc UseOnlineFeature="No" RevertToPreviousRevision="No"/>
 <FeaturesToInstall>
)";
    for (const std::string& feature : features)
        config += "  <Feature>" + feature + "</Feature>\n";
    return config + " </FeaturesToInstall>\n" + more +
           " <RebootInfo Revision=\"40\" WizardMode=\"2\" StartingPage=\"12\"/>\n</AdministrativeData>\n";
}

const std::string kRestoreJobsConfig =
        sampleConfig({"Feature/GridTool", "Feature/Languages/Dansk", "Feature/Help"},
                     " <FullBackup Restore=\"Yes\" Path=\"\\Temp\\jobs.7z\"/>\n");

// Device form of the path: a leading backslash, and each slash turned into one. Widening char by
// char holds for ASCII names only.
std::u16string productRecordPath()
{
    std::u16string path = u"\\";
    for (const char c : std::string(sample::kRecordsFolder) + "/data.xml")
        path += c == '/' ? u'\\' : static_cast<char16_t>(c);
    return path;
}

// ReqSpace="128" becomes ReqSpace="", so records that differ only in that number compare equal.
// The whole text is returned as a single element.
std::vector<std::string> productRecordWithoutRequiredSpace(const SampleDevice& device)
{
    const std::string text = device.read(std::string(sample::kRecordsFolder) + "/data.xml");
    EXPECT_NE(text.find("ReqSpace="), std::string::npos) << "no product record";
    return {std::regex_replace(text, std::regex("ReqSpace=\"[0-9]*\""), "ReqSpace=\"\"")};
}

std::string sampleBytes(const std::string& source)
{
    return TempDeviceRoot::readHost(std::filesystem::path(KX_SAMPLE_SOURCE) / source);
}

std::vector<std::string> contentDifferences(const DeviceSnapshot& before, const DeviceSnapshot& after)
{
    using Kind = DeviceSnapshot::Difference::Kind;
    // Problems of either snapshot count as differences, so one that could not be read in full does
    // not pass as equal.
    std::vector<std::string> lines(before.problems());
    lines.insert(lines.end(), after.problems().begin(), after.problems().end());
    for (const auto& difference : DeviceSnapshot::diff(before, after)) {
        // Two installs run at different moments, so differences in times alone are left out.
        if (difference.kind != Kind::CreationTime && difference.kind != Kind::LastWriteTime &&
            difference.kind != Kind::LastAccessTime)
            lines.push_back(difference.line);
    }
    return lines;
}

// The size must be at least `least` and below `whole`: a file that has reached its full size no
// longer counts as being written. A missing folder or an ended writer gives false, not an
// exception.
bool fileBeingWritten(const std::filesystem::path& folder, const std::string& stem, std::uintmax_t least,
                      std::uintmax_t whole, pid_t writer)
{
    const auto inRange = [&](const std::filesystem::path& file) {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        return !ec && size >= least && size < whole;
    };
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().rfind(stem, 0) == 0 && inRange(entry.path()))
            return true;
    }
    // An unnamed file shows among the writer's open files as "<folder>/#<inode> (deleted)".
    const std::string unnamed = std::filesystem::weakly_canonical(folder, ec).string() + "/#";
    const std::filesystem::path open = "/proc/" + std::to_string(writer) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(open, ec)) {
        std::error_code linkError;
        // The link shows the resolved path, which is why the folder was made canonical before the
        // comparison. A descriptor may close between listing and reading, hence the separate error
        // code. Sizing the entry itself follows the link to the open file, though it has no name.
        const std::string target = std::filesystem::read_symlink(entry.path(), linkError).string();
        if (!linkError && target.rfind(unnamed, 0) == 0 && inRange(entry.path()))
            return true;
    }
    return false;
}

// The child is stopped whenever the condition is looked at, so it cannot move on between the check
// and the kill. It must be a direct child that nobody has waited for yet.
bool killWhenInSteps(pid_t child, const std::function<bool()>& condition)
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    bool reached = false;
    for (;;) {
        kill(child, SIGSTOP);
        // WUNTRACED makes waitpid return on the stop as well; without it the call would block
        // until the child ended.
        if (waitpid(child, &status, WUNTRACED) != child || !WIFSTOPPED(status))
            return false;  // it ended before the moment
        reached = condition();
        if (reached || std::chrono::steady_clock::now() > deadline)
            break;
        kill(child, SIGCONT);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    // SIGKILL ends a stopped process too, so no SIGCONT is needed first. After a timeout the child
    // is still killed and reaped, but `reached` makes the answer false.
    kill(child, SIGKILL);
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status) && reached;
}

// Unlike killWhenInSteps, the child runs on while the condition is checked, so the kill may land a
// little after the moment.
bool killWhen(pid_t child, const std::function<bool()>& condition)
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (waitpid(child, &status, WNOHANG) == child || std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    kill(child, SIGKILL);
    // A child that finished by itself before the signal shows a normal exit here, and the answer
    // is false.
    return waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}
