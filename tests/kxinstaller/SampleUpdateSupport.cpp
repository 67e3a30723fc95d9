/*
 * Builds the expected file tables of versions 1.0.0 and 1.1.0, runs the sample's installer and its
 * maintenance copy on a temporary device, and reads back what they left there. Tests call
 * placeInstaller first, then run or start the installer; the maintenance copy can run only once an
 * installation has put it in the records folder. The functions keep no state of their own: results
 * are read from the device's files, such as the registry store, the records and the logs, or from
 * a finished run's output.
 */
#include "kxinstaller/SampleUpdateSupport.h"

#include "common/DeviceRootScope.h"

namespace sample {

namespace {

std::filesystem::path output()
{
    return KX_SAMPLE_OUTPUT;
}

std::filesystem::path source()
{
    return KX_SAMPLE_SOURCE;
}

std::string programFile(const std::string& relative)
{
    return std::string(kProgramFolder) + "/" + relative;
}

// The store's section holds the line exactly.
std::string registrySection(const std::string& store, const std::string& section)
{
    // The closing bracket and the line end are part of the search, so a longer key that begins
    // with the same path, such as a subkey, does not match.
    const std::string head = "[" + section + "]\n";
    const size_t start = store.find(head);
    if (start == std::string::npos)
        return {};
    const size_t body = start + head.size();
    // The section runs to the next line that opens with a bracket, or to the end of the store when
    // it is the last one.
    const size_t end = store.find("\n[", body);
    return store.substr(body, end == std::string::npos ? std::string::npos : end - body);
}

}  // namespace

std::filesystem::path updateFolder()
{
    return output() / "update";
}

FileTable mainFeatureFiles()
{
    const std::filesystem::path files = source() / "files/main";
    return {
            {"SurveyPad.exe", files / "SurveyPad.exe"},
            {"SurveyPad.ini", files / "SurveyPad.ini"},
            {"Data/demo.spj", files / "Data/demo.spj"},
            {"Data/geoid.bin", files / "Data/geoid.bin"},
            {"Templates/line.tpl", files / "Templates/line.tpl"},
            {"Templates/point.tpl", files / "Templates/point.tpl"},
    };
}

FileTable version100Files()
{
    const std::filesystem::path files = source() / "files";
    FileTable all = mainFeatureFiles();
    // The paths on the left are relative to the program folder; insert would keep the main
    // feature's entry if a name were in both tables.
    all.insert({
            {"Tools/GridCheck.exe", files / "tool/GridCheck.exe"},
            {"Tools/grids.csv", files / "tool/grids.csv"},
            {"Lang/SurveyPad_1030.lng", files / "lang-da/SurveyPad_1030.lng"},
            {"Help/GridCheck.htm", files / "help/GridCheck.htm"},
            {"Help/SurveyPad.htm", files / "help/SurveyPad.htm"},
    });
    return all;
}

FileTable version110Files()
{
    // The bulletin changes the main feature; a feature it does not list stays as it is.
    FileTable files = version100Files();
    // Assigning to a name already in the table changes only its expected source, so both versions
    // have the same set of names. The kill test relies on that when it looks up names of 1.0.0
    // here with at(), which throws for a missing one.
    files["SurveyPad.exe"] = source() / "update/main/SurveyPad.exe";
    return files;
}

void placeInstaller(const TempDeviceRoot& device)
{
    device.mkdir("Temp");
    device.mkdir("Windows/Start Menu/Programs");  // a handheld comes with its start menu
    device.mkdir("Installers");
    // copy_file makes no folders and throws when the target exists, so "Installers" has to be
    // there first and a device takes the installer once.
    std::filesystem::copy_file(output() / "SurveyPad", device.host(kInstaller));
}

PeerResult runInstaller(const TempDeviceRoot& device, const std::vector<std::string>& words)
{
    std::vector<std::string> command {device.host(kInstaller).string()};
    command.insert(command.end(), words.begin(), words.end());
    return runPeer(command);
}

// Returns without waiting for the installer to end, so the caller has to collect the process id,
// as the kill test does with waitpid.
pid_t startInstaller(const TempDeviceRoot& device, const std::vector<std::string>& words)
{
    const DeviceRootScope scope(device.root());
    std::vector<std::string> command {device.host(kInstaller).string()};
    command.insert(command.end(), words.begin(), words.end());
    return startPeerQuietly(command);
}

namespace {

std::vector<std::string> maintenanceCopyCommand(const TempDeviceRoot& device, const std::vector<std::string>& words)
{
    std::vector<std::string> command {device.host(std::string(kRecordsFolder) + "/setup.exe").string()};
    command.insert(command.end(), words.begin(), words.end());
    return command;
}

}  // namespace

PeerResult runMaintenanceCopy(const TempDeviceRoot& device, const std::vector<std::string>& words)
{
    const DeviceRootScope scope(device.root());
    return runPeer(maintenanceCopyCommand(device, words));
}

pid_t startMaintenanceCopy(const TempDeviceRoot& device, const std::vector<std::string>& words)
{
    const DeviceRootScope scope(device.root());
    return startPeerQuietly(maintenanceCopyCommand(device, words));
}

std::vector<std::u16string> maintenanceCopyRunFiles()
{
    const std::string records = "\\" + std::string(kRecordsFolder);
    // Widening char by char is right only while the folder's name is plain ASCII.
    std::u16string folder(records.begin(), records.end());
    for (char16_t& c : folder)
        c = c == u'/' ? u'\\' : c;
    std::vector<std::u16string> paths = {u"\\Temp", folder + u"\\setup.seq.ini"};
    // "setup1*" covers "setup1.log.txt"; a plain "setup*" would also leave setup.exe out of the
    // comparison.
    for (const char16_t* run : {u"1", u"2", u"3"})
        paths.push_back(folder + u"\\setup" + run + u"*");
    return paths;
}

std::string maintenanceCopyLogs(const TempDeviceRoot& device)
{
    std::string all;
    // The iterator promises no order, so the logs of several runs may be joined in any sequence.
    for (const auto& entry : std::filesystem::directory_iterator(device.host(kRecordsFolder))) {
        const std::string name = entry.path().filename().string();
        // The size check keeps the subtraction from wrapping around. "setup1.log.txt" has 14
        // characters, so its last 8 are compared from position 6.
        if (name.rfind("setup", 0) == 0 && name.size() > 8 && name.compare(name.size() - 8, 8, ".log.txt") == 0)
            all += TempDeviceRoot::readHost(entry.path());
    }
    return all;
}

std::vector<std::string> updateWords(const std::string& kind, const std::string& bulletinUrl)
{
    return {"silent_mode", "update_mode", kind, "override_live_update_url", bulletinUrl};
}

::testing::AssertionResult hasVersionFiles(const TempDeviceRoot& device, const FileTable& files)
{
    // Only names in the table are looked up, so an extra file in the program folder goes
    // unnoticed.
    for (const auto& [name, from] : files) {
        if (!device.exists(programFile(name)))
            return ::testing::AssertionFailure() << name << " is missing";
        if (device.read(programFile(name)) != TempDeviceRoot::readHost(from))
            return ::testing::AssertionFailure() << name << " differs from " << from;
    }
    return ::testing::AssertionSuccess();
}

std::string registryVersion(const TempDeviceRoot& device)
{
    const std::string section = registrySection(device.read(".device/registry.reg"),
                                                "HKEY_LOCAL_MACHINE\\Software\\Northfield\\Survey Pad");
    const std::string key = "\"Version\"=sz:\"";
    const size_t at = section.find(key);
    if (at == std::string::npos)
        return {};
    // For "Version"=sz:"1.1.0" the key is 14 characters long, so the value starts 14 after the
    // match and the next quote ends it after 5.
    const size_t start = at + key.size();
    return section.substr(start, section.find('"', start) - start);
}

std::string lineBeforeExitCode(const PeerResult& result)
{
    // lines() splits the output field, so standard error is put in its place.
    const std::vector<std::string> lines = PeerResult {0, result.err, {}}.lines();
    // Starts at 1 because the line before is returned; an exit code on the very first line has no
    // reason to give.
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].rfind("Exit code ", 0) == 0)
            return lines[i - 1];
    return {};
}

std::string installerLogs(const TempDeviceRoot& device)
{
    const std::filesystem::path installer = device.host(kInstaller);
    const std::string stem = installer.filename().string();
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(installer.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(stem, 0) == 0 && name.size() > 8 && name.compare(name.size() - 8, 8, ".log.txt") == 0)
            all += TempDeviceRoot::readHost(entry.path());
    }
    return all;
}

std::string recordedProgramVersions(const TempDeviceRoot& device)
{
    const auto xpath = [&device](const std::string& file, const std::string& expression) {
        const PeerResult result =
                runPeer({"xmllint", "--xpath", expression, device.host(kRecordsFolder + std::string("/") + file).string()});
        // No output, as when xmllint cannot read the file, becomes "(none)", which then shows in
        // the compared text instead of front() being called on an empty list.
        return result.lines().empty() ? std::string("(none)") : result.lines().front();
    };
    return "log " + xpath("InstalledLog.xml", "string(/data/InstalledProgramVersion)") + ", data.xml " +
           xpath("data.xml", "string(/data/Variables/Variable[@Type='ProgramVersion']/@Value)");
}

::testing::AssertionResult installedLogNames(const TempDeviceRoot& device, const std::string& mainVersion)
{
    const std::string log = device.host(kRecordsFolder + std::string("/InstalledLog.xml")).string();
    // Checked first so that a broken file is reported with the parser's own message rather than as
    // a wrong version.
    const PeerResult wellFormed = runPeer({"xmllint", "--noout", log});
    if (wellFormed.exitCode != 0)
        return ::testing::AssertionFailure() << "xmllint: " << wellFormed.err;
    const PeerResult named =
            runPeer({"xmllint", "--xpath", "string(/data/Features/Feature[@Name='Feature/Main']/@Version)", log});
    if (named.lines().empty() || named.lines().front() != mainVersion)
        return ::testing::AssertionFailure() << "the installed log names the main feature's version " << named.out;
    return ::testing::AssertionSuccess();
}

}  // namespace sample
