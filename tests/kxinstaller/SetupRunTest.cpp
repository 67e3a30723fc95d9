// Runs of the real setup program on fresh emulated devices: what each command line and each
// damaged payload ends with (the process status, the console lines, the message on standard error)
// and that a run that stops leaves the device as it was.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstaller/SetupProgramFixture.h"

namespace {

const std::string kFailureLine = "An error occurred during installation process.";

// Flips one byte of the project description inside the installer: the stored project lies in the
// payload's last bytes, after the packed program.
void flipProjectByte(const TempDeviceRoot& device)
{
    placeInstaller(device);
    std::fstream file(device.host(installerPath()), std::ios::binary | std::ios::in | std::ios::out);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    const std::streamoff tail = std::min<std::streamoff>(size, 64 * 1024);
    std::string bytes(static_cast<size_t>(tail), '\0');
    file.seekg(size - tail);
    file.read(bytes.data(), tail);
    const size_t at = bytes.find("Field Notes");
    ASSERT_NE(at, std::string::npos);
    file.seekp(size - tail + static_cast<std::streamoff>(at));
    file.put(static_cast<char>(bytes[at] ^ 0x20));
    ASSERT_TRUE(file.good());
}

void cutInstaller(const TempDeviceRoot& device)
{
    placeInstaller(device);
    const auto path = device.host(installerPath());
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 20);
}

struct RunCase {
    const char* what;
    std::function<void(const TempDeviceRoot&)> arrange;
    std::vector<std::string> words;
    int status;
    std::vector<std::string> out;  // regular expressions, one per line
    std::string err;               // a piece of standard error
};

// A run that fails says why on standard error, in the line before its exit code: a cause, not the
// exit code again or the general failure line. Query answers are no failures.
void expectReasonBeforeExitCode(const RunCase& c, const PeerResult& result)
{
    const bool answer = std::any_of(c.words.begin(), c.words.end(), [](const std::string& word) {
        return word == "query_version_info" || word == "query_min_ver_for_uninst";
    });
    if (c.status == 0 || answer)
        return;
    std::istringstream err(result.err);
    std::string previous;
    for (std::string line; std::getline(err, line); previous = line) {
        if (line.rfind("Exit code ", 0) == 0) {
            EXPECT_FALSE(previous.empty()) << result.err;
            EXPECT_EQ(previous.find(kFailureLine), std::string::npos) << result.err;
            return;
        }
    }
    ADD_FAILURE() << "no exit code line: " << result.err;
}

void expectRun(const RunCase& c, const PeerResult& result)
{
    EXPECT_EQ(result.exitCode, c.status) << result.err;
    expectReasonBeforeExitCode(c, result);
    const std::vector<std::string> lines = result.out.empty() ? std::vector<std::string>() : result.lines();
    std::vector<std::string> got(lines);
    if (!got.empty() && got.back().empty())
        got.pop_back();
    ASSERT_EQ(got.size(), c.out.size()) << result.out;
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(std::regex_match(got[i], std::regex(c.out[i]))) << got[i];
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
}

// Runs each case on a fresh device and checks that the device is as it was before.
void runCases(const std::vector<RunCase>& cases)
{
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device("kxsetup");
        c.arrange(device);
        DeviceSnapshotOptions options;
        options.ignorePaths = {u"\\Installers\\fieldnotes*"};  // the installer and its log
        const DeviceSnapshot before = DeviceSnapshot::take(options);
        expectRun(c, runInstaller(device, c.words));
        EXPECT_DEVICE_UNCHANGED(before);
    }
}

std::string failureLine()
{
    return std::regex_replace(kFailureLine, std::regex("\\."), "\\.");
}

TEST(SetupRun, CommandLinesThatEndBeforeTheRunGiveTheirCodes)
{
    const std::string failure = failureLine();
    runCases({
            {"version query",
             placeInstaller,
             {"query_version_info", "silent_mode"},
             8,
             {failure},
             "Exit code 520 (0x00000208)"},
            {"update_mode as the last word",
             placeInstaller,
             {"silent_mode", "update_mode"},
             255,
             {failure},
             "The command line is not understood: silent_mode update_mode\nExit code -1 (0xFFFFFFFF)"},
            {"an update_mode of no kind",
             placeInstaller,
             {"silent_mode", "update_mode", "sideways"},
             255,
             {failure},
             "The command line is not understood: silent_mode update_mode sideways"},
            {"the minimum version query",
             placeInstaller,
             {"query_min_ver_for_uninst", "5.1", "silent_mode"},
             3,
             {failure},
             "Exit code 3 (0x00000003)"},
            {"a configuration file that cannot be made",
             placeInstaller,
             {"silent_mode", "make_config", "\\No Such Folder\\admin.xml"},
             254,
             {failure},
             "The configuration file cannot be created: \\No Such Folder\\admin.xml\nExit code -2 (0xFFFFFFFE)"},
            {"an existing configuration file stays whole",
             [](const TempDeviceRoot& device) {
                 placeInstaller(device);
                 device.write("Temp/admin.xml", "<kept/>");
             },
             {"make_config", "\\Temp\\admin.xml", "query_min_ver_for_uninst", "5.1", "silent_mode"},
             3,
             {failure},
             "Exit code 3 (0x00000003)"},
            // Nobody could answer the wizard without a display: it is not made.
            {"a run with the wizard",
             placeInstaller,
             {},
             252,
             {failure},
             "The wizard needs a display (set DISPLAY to show the device) or a run with silent_mode\n"
             "Exit code -4 (0xFFFFFFFC)"},
    });
}

// A display that DISPLAY names but that cannot be reached is named as the one tried, and the run
// says it could not be reached rather than asking for DISPLAY to be set.
TEST(SetupRun, AnUnreachableDisplayIsNamed)
{
    TempDeviceRoot device("kxsetup");
    placeInstaller(device);
    ::setenv("DISPLAY", ":9193", 1);  // no X server answers there
    const PeerResult result = runInstaller(device, {});
    ::unsetenv("DISPLAY");

    EXPECT_EQ(result.exitCode, 252) << result.err;
    EXPECT_EQ(result.err, "window layer: no live view: the display \":9193\" cannot be reached\n"
                          "The wizard needs a display: the display \":9193\" that DISPLAY names cannot be reached; "
                          "name one that can be, or run with silent_mode\n"
                          "Exit code -4 (0xFFFFFFFC)\n");
}

TEST(SetupRun, DamagedPayloadsStopTheRunWithTheirMessage)
{
    const std::string failure = failureLine();
    runCases({
            {"a payload cut short", cutInstaller, {"silent_mode"}, 202, {failure}, "Error reading resources."},
            {"a flipped byte in the project",
             flipProjectByte,
             {"silent_mode"},
             201,
             {failure},
             "Failed CRC comparison."},
            {"no project description",
             [](const TempDeviceRoot& device) { placeInstallerBeside(device, payloadWithoutProject()); },
             {"silent_mode"},
             200,
             {failure},
             "Error locating resources."},
    });
}

TEST(SetupRun, RunsThatNeedAFileOrFolderStopWithoutIt)
{
    const std::string failure = failureLine();
    const auto withSettings = [](const char* text) {
        return [text](const TempDeviceRoot& device) {
            placeInstaller(device);
            device.write("Temp/admin.xml", text);
        };
    };
    runCases({
            {"a configuration that is missing",
             placeInstaller,
             {"use_config", "\\Temp\\admin.xml", "silent_mode"},
             205,
             {failure},
             "Cannot find or open the specified administrative log file."},
            {"a configuration of another kind",
             withSettings("<?xml version=\"1.0\"?><Other/>"),
             {"use_config", "\\Temp\\admin.xml", "silent_mode"},
             206,
             {failure},
             "The administrative log file format is not compatible with this installer."},
            {"no folder for the update report",
             placeInstaller,
             {"check_for_updates", "\\Reports", "silent_mode"},
             255,
             {failure},
             "The folder for the update report is missing: \\Reports\nExit code 268435456 (0x10000000)"},
    });
}

// The files of a host folder, by name, with their bytes.
std::map<std::string, std::string> filesIn(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files[std::filesystem::relative(entry.path(), folder).string()] = TempDeviceRoot::readHost(entry.path());
    }
    return files;
}

// A scratch folder holding the program's host folder "program" (setup as "fieldnotes", with a
// "setup.kxres" beside it) and the device root "device" side by side: the device sees the
// program's folder as "\\Host".
struct ProgramOutsideTheRoot {
    explicit ProgramOutsideTheRoot(const std::filesystem::path& payload)
    {
        scratch.mkdir("program");
        scratch.mkdir("device/Temp");
        std::filesystem::copy_file(plainSetup(), scratch.host("program/fieldnotes"));
        std::filesystem::copy_file(payload, scratch.host("program/setup.kxres"));
        scratch.write("sentinel", "beside the root");
    }
    // Runs the program (killed after a minute) with the device root "device".
    PeerResult run(const std::vector<std::string>& words) const
    {
        std::vector<std::string> command {"timeout", "-s", "KILL", "60", scratch.host("program/fieldnotes").string()};
        command.insert(command.end(), words.begin(), words.end());
        const std::string root = scratch.host("device").string();
        ::setenv("KX_DEVICE_ROOT", root.c_str(), 1);
        PeerResult result = runPeer(command);
        ::setenv("KX_DEVICE_ROOT", scratch.root().c_str(), 1);
        return result;
    }

    TempDeviceRoot scratch {"kxhost"};
};

// Names of the files in a folder that differ between two listings (added, removed or changed).
std::vector<std::string> changedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& after)
{
    std::vector<std::string> changed;
    for (const auto& [name, bytes] : after) {
        const auto it = before.find(name);
        if (it == before.end() || it->second != bytes)
            changed.push_back(name);
    }
    for (const auto& [name, bytes] : before) {
        if (!after.count(name))
            changed.push_back(name);
    }
    return changed;
}

// The program's own files still reach its host folder: the payload beside it is read, its copy is
// placed on the device, its log is written beside it, and nothing else there changes.
TEST(SetupRun, ARunFromOutsideTheRootReadsAndLogsBesideTheProgram)
{
    const ProgramOutsideTheRoot arranged(appendedInstaller());
    const TempDeviceRoot& scratch = arranged.scratch;
    const std::map<std::string, std::string> before = filesIn(scratch.host("program"));

    const PeerResult result = arranged.run({"silent_mode"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(changedFiles(before, filesIn(scratch.host("program"))),
              (std::vector<std::string> {"fieldnotes.seq.ini", "fieldnotes1.log.txt"}));
    EXPECT_EQ(scratch.read("sentinel"), "beside the root");
    EXPECT_FALSE(scratch.exists("device/Host"));
    const std::map<std::string, std::string> device = filesIn(scratch.host("device"));
    const auto copy = std::find_if(device.begin(), device.end(), [](const auto& file) {
        return std::filesystem::path(file.first).filename() == "setup.kxres";
    });
    ASSERT_NE(copy, device.end());
    EXPECT_NE(copy->second.find("Field Notes"), std::string::npos);
}

// A path typed on the command line reaches the program's folder as "\Host".
TEST(SetupRun, APathTypedUnderHostIsTheProgramsFolder)
{
    const ProgramOutsideTheRoot arranged(appendedInstaller());
    const PeerResult result = arranged.run({"make_config", "\\hOsT\\admin.xml", "silent_mode"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_TRUE(arranged.scratch.exists("program/admin.xml"));
    EXPECT_EQ(runPeer({"xmllint", "--noout", arranged.scratch.host("program/admin.xml").string()}).exitCode, 0);
    EXPECT_FALSE(arranged.scratch.exists("device/Host"));
}

// A FIFO where the log's sequence file belongs, beside the program, holds no run: the log is
// numbered as without the file.
TEST(SetupRun, APipeBesideTheProgramHoldsNoRun)
{
    const ProgramOutsideTheRoot arranged(appendedInstaller());
    ASSERT_EQ(::mkfifo(arranged.scratch.host("program/fieldnotes.seq.ini").c_str(), 0644), 0);
    const auto started = std::chrono::steady_clock::now();
    const PeerResult result = arranged.run({"silent_mode"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(50));
    EXPECT_TRUE(arranged.scratch.exists("program/fieldnotes1.log.txt"));
}

bool holdsLog(const std::filesystem::path& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().string().find(".log.txt") != std::string::npos)
            return true;
    }
    return false;
}

// A device root the run cannot use ends it before anything touches the device: one line names the
// root and what is wrong with it, then the exit code; no log, no other message, nothing made.
TEST(SetupRun, RefusesADeviceRootItCannotUseInOneLine)
{
    struct RootCase {
        const char* what;
        bool unprivileged;  // needs a user whom the folders' modes hold back
        std::function<std::string(const TempDeviceRoot&)> arrange;  // the root, relative to the folder
        std::string problem;
    };
    const std::vector<RootCase> cases {
            {"a file", false, [](const TempDeviceRoot& f) { f.write("root", "not a folder"); return "root"; },
             "is not a folder"},
            {"below a file", false, [](const TempDeviceRoot& f) { f.write("file", "x"); return "file/root"; },
             "cannot be made: Not a directory"},
            {"below a read-only folder", true,
             [](const TempDeviceRoot& f) {
                 std::filesystem::create_directory(f.host("locked"));
                 std::filesystem::permissions(f.host("locked"), std::filesystem::perms(0555));
                 return "locked/root";
             },
             "cannot be made: Permission denied"},
            {"read-only", true,
             [](const TempDeviceRoot& f) {
                 std::filesystem::create_directory(f.host("root"));
                 std::filesystem::permissions(f.host("root"), std::filesystem::perms(0555));
                 return "root";
             },
             "is not writable: Permission denied"},
    };
    std::vector<std::string> dropRights;
    std::string why;
    const bool canDrop = unprivilegedRun(dropRights, why);
    for (const RootCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unprivileged && !canDrop) {
            std::cout << "[ SKIPPED  ] " << c.what << ": " << why << std::endl;
            continue;
        }
        TempDeviceRoot folder("kxsetup");
        placeInstaller(folder);
        // The unprivileged user reaches the installer and the roots.
        for (const char* open : {"", kInstallerFolder})
            std::filesystem::permissions(folder.host(open), std::filesystem::perms(0755));
        const std::string root = folder.host(c.arrange(folder)).string();
        std::vector<std::string> command = c.unprivileged ? dropRights : std::vector<std::string>();
        command.push_back(folder.host(installerPath()).string());
        command.push_back("silent_mode");
        // The child alone sees the root.
        ::setenv("KX_DEVICE_ROOT", root.c_str(), 1);
        const PeerResult result = runPeer(command);
        ::setenv("KX_DEVICE_ROOT", folder.root().c_str(), 1);

        EXPECT_EQ(result.exitCode, 100) << result.err;
        EXPECT_EQ(result.out, kFailureLine + "\n");
        EXPECT_EQ(result.err, "The device root " + root + " " + c.problem + "\nExit code 100 (0x00000064)\n");
        EXPECT_FALSE(holdsLog(folder.host(kInstallerFolder)));
        if (std::string(c.what) == "a file")
            EXPECT_EQ(folder.read("root"), "not a folder");
        else
            EXPECT_FALSE(folder.exists("root/.device"));
    }
}

}  // namespace
