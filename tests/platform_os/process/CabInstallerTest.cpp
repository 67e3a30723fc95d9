// The device's CAB installer, started as "\Windows\wceload.exe": CABs made by gcab, installed
// byte for byte, and every failure leaving the device as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "common/DeviceSnapshot.h"
#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "platform/os/process/DeviceTools.h"
#include "platform/os/process/ProcessApi.h"

namespace {

// Builds small CABs and runs the device's installer on them, then compares the exit code and the
// files below a temporary device root with what the setup document asked for. The text helpers put
// a setup document together: placing() writes one folder element, document() wraps such elements.
// The fixture's makeCab() packs that document with its members, and wceload() starts the installer
// and returns its exit code. Tests write the older files first, then make the CAB, then run the
// tool, since the checks compare against that starting state. Cases looped over in one test share
// one device root, so they clear what the previous case left.
constexpr DWORD kCreateNewConsole = 0x20000;  // the flags the installer passes

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Such bytes hardly
// compress, which keeps a CAB made from them about as large as its input.
std::string binaryBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xff);
    return bytes;
}

// Puts the little-endian byte order mark first, then a zero byte after each character: "<w"
// becomes FF FE 3C 00 77 00. This is right for ASCII input only.
std::string utf16le(const std::string& ascii)
{
    std::string out = "\xff\xfe";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// Narrows each UTF-16 unit to one char, which keeps the text intact only for ASCII.
std::string peerText(std::u16string_view ascii)
{
    return std::string(ascii.begin(), ascii.end());
}

// A setup document placing `files` (file name, CAB member) in `folder`.
std::string placing(const std::string& folder, const std::vector<std::pair<std::string, std::string>>& files)
{
    // Names go into the XML unescaped, so they must not contain characters such as & or a double
    // quote.
    std::string xml = "  <characteristic type=\"" + folder +
                      "\" translation=\"install\">\n"
                      "   <characteristic type=\"MakeDir\"/>\n";
    for (const auto& [name, member] : files) {
        xml += "   <characteristic type=\"" + name + "\" translation=\"install\">\n";
        // An empty member writes no Extract element; the installer then has to take the CAB member
        // that bears the file's own name, as with readme.txt.
        if (!member.empty())
            xml += "    <characteristic type=\"Extract\"><parm name=\"Source\" value=\"" + member +
                   "\"/></characteristic>\n";
        xml += "   </characteristic>\n";
    }
    return xml + "  </characteristic>\n";
}

// Takes complete folder elements, so several placing() results can be joined with + and passed as
// one string.
std::string document(const std::string& folders)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<wap-provisioningdoc>\n"
           " <characteristic type=\"Install\"><parm name=\"AppName\" value=\"Demo\"/></characteristic>\n"
           " <characteristic type=\"FileOperation\">\n" +
           folders + " </characteristic>\n</wap-provisioningdoc>\n";
}

class CabInstaller : public ::testing::Test {
protected:
    // Makes "<root>/<cab>" with gcab from the members given (name, bytes).
    void makeCab(const std::string& cab, const std::map<std::string, std::string>& members)
    {
        // The staging folder lies inside the device root and is removed again below, so it shows
        // up in no later comparison of the device.
        const std::filesystem::path staging = device.host(".staging");
        std::filesystem::create_directories(staging);
        // With -n gcab stores bare file names; otherwise the members would carry the staging path
        // and the Source names in the document would not match them.
        std::vector<std::string> command {"gcab", "-c", "-z", "-n", device.host(cab).string()};
        for (const auto& [name, bytes] : members) {
            // The temporary stream is closed at the end of this statement, so the bytes are on
            // disk before gcab reads them.
            std::ofstream(staging / name, std::ios::binary) << bytes;
            command.push_back((staging / name).string());
        }
        std::filesystem::create_directories(device.host(cab).parent_path());
        const PeerResult made = runPeer(command);
        std::filesystem::remove_all(staging);
        ASSERT_EQ(made.exitCode, 0) << made.err;
    }

    // Starts the CAB installer as the installer does and waits for its exit code.
    DWORD wceload(const char16_t* program, std::u16string commandLine)
    {
        // The command line was taken by value because CreateProcessW wants a writable buffer,
        // which a string literal is not.
        PROCESS_INFORMATION info {};
        if (!CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, kCreateNewConsole, nullptr, nullptr,
                            nullptr, &info)) {
            ADD_FAILURE() << "CreateProcessW failed with " << GetLastError();
            // This value is neither 0 nor 1, so a caller expecting success or an orderly failure
            // reports a mismatch as well.
            return 0xffffffffu;
        }
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
        // If the exit code cannot be fetched, STILL_ACTIVE (259) remains, which no test here
        // expects.
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
        return code;
    }

    // The test framework builds a new fixture for each test, so tests do not see each other's
    // files; cases within one test do.
    TempDeviceRoot device;
};

TEST_F(CabInstaller, PlacesTheFilesByteForByteHoweverItIsCalled)
{
    struct Case {
        const char* name;
        const char16_t* program;
        const char16_t* commandLine;
    } cases[] = {
            {"quoted path", u"\\Windows\\wceload.exe", u"/noui \"\\Storage Card\\my app.cab\""},
            {"unquoted path with a blank", u"\\Windows\\wceload.exe", u"/noui \\Storage Card\\my app.cab"},
            {"upper case, forward slashes", u"/WINDOWS/WCELOAD.EXE", u"/NOUI \"/Storage Card/my app.cab\""},
            {"tool named in the command line", nullptr, u"wceload.exe /noui \"\\Storage Card\\my app.cab\""},
    };
    // 307200 bytes are more than nine 32 KiB blocks, so the data has to be joined correctly across
    // block borders.
    const std::string program = binaryBytes(300 * 1024, 7);  // several compressed blocks
    const std::string readme = "read me\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The older readme must be there before the run, so that the installation replaces a file
        // as well as creating one.
        device.write("Program Files/My App/readme.txt", "an older readme");
        makeCab("Storage Card/my app.cab",
                {{"_setup.xml",
                  document(placing("\\Program Files\\My App", {{"app.exe", "APP.001"}, {"readme.txt", ""}}) +
                           placing("\\Program Files\\My App\\Data", {}))},
                 {"APP.001", program},
                 {"readme.txt", readme}});
        EXPECT_EQ(wceload(c.program, c.commandLine), 0u);
        EXPECT_EQ(device.read("Program Files/My App/app.exe"), program);
        EXPECT_EQ(device.read("Program Files/My App/readme.txt"), readme);
        EXPECT_TRUE(std::filesystem::is_directory(device.host("Program Files/My App/Data")));
        // Expected are app.exe, readme.txt and the folder Data, which makes three.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& entry :
             std::filesystem::directory_iterator(device.host("Program Files/My App")))
            ++entries;
        EXPECT_EQ(entries, 3u) << "no file kept aside outlives the installation";
        const std::string log = device.read(".device/processes.log");
        // The whole log is compared, so exactly one start may be recorded: program, tab, command
        // line. Without a program argument the name comes from the command line's first word,
        // "wceload.exe".
        EXPECT_EQ(log, peerText(c.program ? c.program : u"wceload.exe") + "\t" + peerText(c.commandLine) + "\n");
        // The next case needs a missing Data folder and an empty log; a leftover log line would
        // break the comparison above.
        std::filesystem::remove_all(device.host("Program Files"));
        std::filesystem::remove_all(device.host(".device/processes.log"));
    }
}

// gone.dll does not exist, so deleting a missing file must still count as success. keep.dll is not
// named in the document and must survive. The document has no XML declaration, so only the byte
// order mark tells its encoding.
TEST_F(CabInstaller, DeletesAndReplacesFromAUtf16Document)
{
    device.write("Windows/old.dll", "old library");
    device.write("Windows/keep.dll", "kept");
    device.write("Windows/tool.dll", "tool 1");
    const std::string setup = "<wap-provisioningdoc><characteristic type=\"FileOperation\">"
                              "<characteristic type=\"\\Windows\" translation=\"install\">"
                              "<characteristic type=\"old.dll\" translation=\"install\">"
                              "<characteristic type=\"Delete\"/></characteristic>"
                              "<characteristic type=\"gone.dll\" translation=\"install\">"
                              "<characteristic type=\"Delete\"/></characteristic>"
                              "<characteristic type=\"tool.dll\" translation=\"install\"/>"
                              "</characteristic></characteristic></wap-provisioningdoc>";
    makeCab("Temp/update.cab", {{"_setup.xml", utf16le(setup)}, {"tool.dll", "tool 2"}});
    EXPECT_EQ(wceload(u"\\Windows\\wceload.exe", u"/noui \"\\Temp\\update.cab\""), 0u);
    EXPECT_FALSE(device.exists("Windows/old.dll"));
    EXPECT_EQ(device.read("Windows/keep.dll"), "kept");
    EXPECT_EQ(device.read("Windows/tool.dll"), "tool 2");
}

// Each failure exits with 1 and leaves the device as it was, nothing written outside the root.
TEST_F(CabInstaller, FailuresLeaveTheDeviceAsItWas)
{
    // Lies beside the device root, not in it; the process id keeps test runs going on at the same
    // time apart.
    const std::filesystem::path outside = device.root().parent_path() / ("kxcab-outside-" + std::to_string(getpid()));
    // This valid folder comes first in most of the bad documents, so an installer that placed
    // files before finding the error would have to undo that work.
    const std::string good = placing("\\Program Files\\App", {{"app.exe", "APP.001"}});
    const std::string outsideFolder = outside.string();
    const std::string escape = "kxcab-escape-" + std::to_string(getpid());  // a name nobody else uses
    struct Case {
        const char* name;
        std::string setup;  // empty: no CAB at all
        bool truncate = false;
    } cases[] = {
            {"missing CAB", ""},
            {"damaged CAB", document(good), true},
            {"file name climbing out", document(good + placing("\\Windows", {{"..\\..\\" + escape, "APP.001"}}))},
            {"folder climbing out", document(good + placing("\\..\\" + escape, {{"x", "APP.001"}}))},
            {"host absolute folder", document(good + placing(outsideFolder, {{"x", "APP.001"}}))},
            {"drive in the folder", document(good + placing("C:\\Windows", {{"x", "APP.001"}}))},
            {"member missing from the CAB", document(good + placing("\\Windows", {{"x", "NOPE.002"}}))},
            {"not XML", "<wap-provisioningdoc><characteristic"},
            {"nested FileOperation", document(good + "<characteristic type=\"FileOperation\"/>")},
            // Found only while placing: the first folder is done and a file replaced by then.
            {"a file where a folder goes",
             document(good + placing("\\Program Files\\App\\readme.txt\\sub", {{"x", "APP.001"}}))},
    };
    // readme.txt is a file, which makes "readme.txt\sub" impossible as a folder, and app.exe is
    // what the valid part would overwrite. Both must read the same after each case.
    device.write("Program Files/App/readme.txt", "the user's readme");
    device.write("Program Files/App/app.exe", "version 1");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's CAB; without this the "missing CAB" case could find one if
        // the order of cases changed.
        std::filesystem::remove_all(device.host("Temp"));
        if (!c.setup.empty())
            makeCab("Temp/app.cab", {{"_setup.xml", c.setup}, {"APP.001", binaryBytes(100000, 3)}});
        // The member alone is 100000 bytes that hardly compress, so cutting at 1500 bytes loses
        // most of it.
        if (c.truncate)
            std::filesystem::resize_file(device.host("Temp/app.cab"), 1500);
        DeviceSnapshotOptions options;
        // Starting the tool adds to processes.log in this folder, a change that is expected even
        // when the installation fails.
        options.ignorePaths = {u"\\.device"};
        // Taken after the CAB is made, so the CAB itself belongs to the state that must not
        // change.
        const DeviceSnapshot before = DeviceSnapshot::take(options);
        EXPECT_EQ(wceload(u"\\Windows\\wceload.exe", u"/noui \\Temp\\app.cab"), 1u);
        EXPECT_DEVICE_UNCHANGED(before);
        // From "\Windows", the two steps up in "..\..\" lead to the parent of the root, so that is
        // where an escaped file would appear.
        EXPECT_FALSE(std::filesystem::exists(device.root().parent_path() / escape));
        EXPECT_FALSE(std::filesystem::exists(outside));
    }
}

// The tool runs from a host folder outside the root, which the device sees as "\\Host": a CAB that
// places files there (in any case) writes below the root all the same.
TEST_F(CabInstaller, FilesPlacedInHostStayBelowTheRoot)
{
    // The folder holding this program is where files would land if "\Host" were followed out of
    // the root.
    const std::filesystem::path tool = platform::deviceToolProgram();
    ASSERT_FALSE(tool.empty());
    const std::string planted = "kxcab-planted-" + std::to_string(getpid());  // a name nobody else uses
    makeCab("Temp/host.cab",
            {{"_setup.xml", document(placing("\\Host", {{planted, "PLANT.001"}}) +
                                     placing("\\hOsT\\" + planted + "-dir", {{"below", "PLANT.001"}}))},
             {"PLANT.001", "planted"}});
    const DWORD code = wceload(u"\\Windows\\wceload.exe", u"/noui \\Temp\\host.cab");
    const std::vector<std::filesystem::path> beside = {tool.parent_path() / planted,
                                                       tool.parent_path() / (planted + "-dir")};
    for (const std::filesystem::path& path : beside) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
        // Cleans up after a failed check, so that a stray file does not make the next run fail
        // too.
        std::filesystem::remove_all(path);
    }
    // Checked only after the clean-up above; the reads below then show that both spellings of the
    // folder ended up in "Host" below the root.
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(device.read("Host/" + planted), "planted");
    EXPECT_EQ(device.read("Host/" + planted + "-dir/below"), "planted");
}

// With the option alone there is nothing to install, and the tool must answer with the same code 1
// as for a bad CAB.
TEST_F(CabInstaller, WithoutACabPathFails)
{
    EXPECT_EQ(wceload(u"\\Windows\\wceload.exe", u"/noui"), 1u);
}

}  // namespace
