/*
 * Checks how texts with tokens in angle brackets become paths on three kinds of device. A profile
 * supplies the special folders through the DeviceFixture, ProfileHal fixes the type of device, and
 * fillProject supplies the program texts and variables; forEachProfile brings them together and
 * runs a check on each device. Expansion goes through variables into further tokens, so the tests
 * follow two pieces of state along the way: the names already met, which end cycles, and whether a
 * folder may still begin the path. The last tests cover the general functions, which are handed
 * this state by the caller, and the merging of repeated separators.
 */
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>

#include "kxcore/DeviceFixture.h"
#include "kxcore/model/LogTail.h"
#include "source/kx/core/model/variables/ProjectData.h"
#include "source/kx/core/model/variables/TokenExpansion.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// A device whose type and kind of target are fixed, with the special folders of its profile.
class ProfileHal : public LocalHal {
public:
    ProfileHal(DeviceCode code, bool deviceTarget) : code_(code), deviceTarget_(deviceTarget) { }
    // Reports a connected device with the fixed code whatever is asked, so the platform depends on
    // the profile alone.
    DetectionResult detectDeviceType(DeviceCode& code, bool) override
    {
        code = code_;
        return DetectionResult::DeviceConnected;
    }
    bool isDeviceTarget() override { return deviceTarget_; }

private:
    DeviceCode code_;
    bool deviceTarget_;
};

struct Profile {
    const char* name;
    DeviceCode code;
    // Decides the system drive: a device target has the root "\", a desktop has a drive letter.
    bool deviceTarget;
    std::map<int, std::string> folders;  // special folders; every other one is unknown
};

// A handheld (platform Wm6), a Windows desktop (Win32) and a K7 controller (K7WinCE).
const std::array<Profile, 3> kProfiles = {{
        {"handheld",
         DeviceCode::Dv11,
         true,
         {{0, "\\Windows\\Desktop"},
          {7, "\\Windows\\StartUp"},
          {11, "\\Windows\\Start Menu"},
          {12, "\\My Documents"},
          {23, "\\Windows\\Start Menu\\Programs"},
          {26, "\\Application Data"},
          {36, "\\Windows"},
          {37, "\\Windows"},
          {38, "\\Program Files"}}},
        {"desktop",
         DeviceCode::Win32,
         false,
         {{0, "C:\\Users\\u\\Desktop"},
          {7, "C:\\Users\\u\\Start Menu\\Programs\\Startup"},
          {11, "C:\\Users\\u\\Start Menu"},
          {12, "C:\\Users\\u\\Documents"},
          {23, "C:\\ProgramData\\Start Menu\\Programs"},
          {25, "C:\\Users\\Public\\Desktop"},
          {26, "C:\\Users\\u\\AppData\\Roaming"},
          {28, "C:\\Users\\u\\AppData\\Local"},
          {35, "C:\\ProgramData"},
          {36, "C:\\Windows"},
          {37, "C:\\Windows\\System32"},
          {38, "C:\\Program Files"},
          {41, "C:\\Windows\\SysWOW64"},
          {42, "C:\\Program Files (x86)"},
          {43, "C:\\Program Files\\Common Files"},
          {44, "C:\\Program Files (x86)\\Common Files"},
          {46, "C:\\Users\\Public\\Documents"}}},
        {"controller",
         DeviceCode::Dv71,
         true,
         {{36, "\\Windows"}, {38, "\\Flash Disk\\Program Files"}, {46, "\\Flash Disk\\Documents"}}},
}};

std::string profileText(const Profile& profile)
{
    std::string text = "[SpecialFolders]\n";
    // Writes every number up to 46, the highest that the profiles and tokens use. A folder the
    // profile lacks gets an empty entry, such as "25=" for the controller, and counts as unknown.
    // A profile with a higher number needs a higher bound here.
    for (int id = 0; id <= 46; ++id) {
        const auto found = profile.folders.find(id);
        text += std::to_string(id) + "=" + (found == profile.folders.end() ? "" : found->second) + "\n";
    }
    return text;
}

std::shared_ptr<InstallerVariable> variable(const char16_t* name,
                                            std::initializer_list<std::pair<PlatformId, bool>> keys,
                                            std::initializer_list<const char16_t*> values)
{
    auto result = std::make_shared<InstallerVariable>();
    result->setName(name);
    // Values are matched to keys by position, so both lists must have the same length; with fewer
    // values the loop would read past the end.
    auto value = values.begin();
    for (const auto& key : keys)
        result->setValue(key.first, key.second, *value++);
    return result;
}

// One project for every case: program texts and one variable of each kind.
void fillProject(ProjectData& project)
{
    PropertySet& properties = project.getProperties();
    properties.setProgramName(u"Surveyor");
    properties.setProgramVersion(u"4.2.7");
    // This number is separate from the version text: PROGRAMVERSION_REVISION gives 12, not the 7
    // at the end of 4.2.7.
    properties.setValue(ProjectProperty::RevisionNumber, u"12");
    // Rooted in a folder on every platform: it must begin a path.
    project.add(variable(u"AppFolder", {{PLATFORM_ALL, false}}, {u"<PROGRAM_FILES>\\Surveyor"}));
    // The references differ in case from the names to show that case does not matter. Nested leads
    // through Chain and AppFolder to PROGRAM_FILES, so on the handheld it becomes \Program
    // Files\Surveyor\Data\Logs.
    project.add(variable(u"Chain", {{PLATFORM_ALL, false}}, {u"<APPFOLDER>\\Data"}));
    project.add(variable(u"Nested", {{PLATFORM_ALL, false}}, {u"<chain>\\Logs"}));
    // A user folder: a Windows value and a controller value.
    project.add(variable(u"DataFolder", {{PLATFORM_WINDOWS, false}, {PLATFORM_CONTROLLERS, false}},
                         {u"<USERDEP_DOCUMENTS>\\Surveyor", u"\\Surveyor Data"}));
    // Three values for one name, to show which one wins: the desktop takes the first for a single
    // user and the second for all users, the other two devices take the third.
    project.add(variable(u"PerUser", {{PLATFORM_WINDOWS, true}, {PLATFORM_WIN32, false}, {PLATFORM_ALL, false}},
                         {u"per-user", u"win32", u"everywhere"}));
    project.add(variable(u"EmptyVar", {{PLATFORM_ALL, false}}, {u""}));
    // Has no value on the desktop, where it expands to nothing but does not fail.
    project.add(variable(u"ControllerOnly", {{PLATFORM_CONTROLLERS, false}}, {u"ctl"}));
    project.add(variable(u"Named", {{PLATFORM_ALL, false}}, {u"<PROGRAMNAME> <PROGRAMVERSION>"}));
    // These two name each other and Self names itself, so following them without a memory of names
    // would never end.
    project.add(variable(u"Cycle_A", {{PLATFORM_ALL, false}}, {u"<CYCLE_B>\\a"}));
    project.add(variable(u"Cycle_B", {{PLATFORM_ALL, false}}, {u"<Cycle_A>\\b"}));
    project.add(variable(u"Self", {{PLATFORM_ALL, false}}, {u"x<SELF>"}));
}

// Per profile: the expected text, or nullopt when the expansion fails.
using Expected = std::array<std::optional<std::u16string>, 3>;

// GoogleTest makes a new object for each test, so the project is filled afresh and no test sees
// another's changes.
class TokenExpansion : public ::testing::Test {
protected:
    TokenExpansion() { fillProject(project); }

    // Runs `check` once per profile on a fresh device with that profile.
    template <typename Check> void forEachProfile(Check check)
    {
        for (size_t p = 0; p < kProfiles.size(); ++p) {
            SCOPED_TRACE(kProfiles[p].name);
            // Device and hal live for one round only, and the profile is written before the check
            // runs, because the expansion takes its special folders from there.
            DeviceFixture device;
            device.profile(profileText(kProfiles[p]));
            ProfileHal hal(kProfiles[p].code, kProfiles[p].deviceTarget);
            // The index goes along because it also selects the profile's entry in an Expected
            // array.
            check(p, hal);
        }
    }

    ProjectData project;
};

std::u16string u16(const std::string& text)
{
    // Widens each char by itself, which is right for ASCII only; the folders in the profiles must
    // stay ASCII.
    return std::u16string(text.begin(), text.end());
}

}  // namespace

TEST_F(TokenExpansion, EveryFolderTokenOnEveryProfile)
{
    // The special folder of each token for all users and for the current user; -1 is the install
    // folder, -2 the system drive, -3 a fixed folder.
    struct Token {
        const char16_t* name;
        // The two columns differ only for the USERDEP_ tokens: USERDEP_DOCUMENTS is folder 46 for
        // all users but 12 for the current one.
        int allUsers;
        int currentUser;
        const char16_t* fixed;
    } tokens[] = {
            {u"TARGETDIR", -1, -1, nullptr},
            {u"installdir", -1, -1, nullptr},
            {u"APPDATA", 26, 26, nullptr},
            {u"COMMON_APPDATA", 35, 35, nullptr},
            {u"COMMON_DESKTOPDIRECTORY", 25, 25, nullptr},
            {u"COMMON_DOCUMENTS", 46, 46, nullptr},
            {u"COMMON_PROGRAMS", 23, 23, nullptr},
            {u"DESKTOP", 0, 0, nullptr},
            {u"LOCAL_APPDATA", 28, 28, nullptr},
            {u"MYDOCUMENTS", 12, 12, nullptr},
            {u"PROGRAM_FILES", 38, 38, nullptr},
            {u"PROGRAM_FILESX86", 42, 42, nullptr},
            {u"PROGRAM_FILES_COMMON", 43, 43, nullptr},
            {u"PROGRAM_FILES_COMMONX86", 44, 44, nullptr},
            {u"STARTMENU", 11, 11, nullptr},
            {u"STARTUP", 7, 7, nullptr},
            {u"SYSTEM", 37, 37, nullptr},
            {u"SYSTEMX86", 41, 41, nullptr},
            {u"Windows", 36, 36, nullptr},
            {u"USERDEP_DOCUMENTS", 46, 12, nullptr},
            {u"USERDEP_PROGRAM_FILES", 38, 26, nullptr},
            {u"USERDEP_PROGRAM_FILESX86", 42, 26, nullptr},
            {u"USERDEP_APPDATA", 35, 26, nullptr},
            {u"USERDEP_DESKTOP", 25, 0, nullptr},
            {u"K7_SYSTEMCF", -3, -3, u"\\SystemCF"},
            {u"SYSTEMDRIVE", -2, -2, nullptr},
            {u"ROMDISK", -3, -3, u"\\ROMdisk"},
    };
    forEachProfile([&](size_t p, ProfileHal& hal) {
        for (bool forAllUsers : {true, false}) {
            for (const Token& token : tokens) {
                SCOPED_TRACE(toUtf8(CString(token.name)) + (forAllUsers ? " for all users" : " for the user"));
                const int folder = forAllUsers ? token.allUsers : token.currentUser;
                // Stays empty when the profile lacks the folder, and then the expansion has to
                // fail. COMMON_APPDATA, folder 35, becomes C:\ProgramData\x on the desktop and
                // fails on the handheld.
                std::optional<std::u16string> expected;
                if (folder == -1)
                    expected = u"\\Inst\\x";
                else if (folder == -3)
                    expected = std::u16string(token.fixed) + u"\\x";
                else if (folder == -2)
                    expected = kProfiles[p].deviceTarget ? u"\\x" : u"C:\\x";
                else if (kProfiles[p].folders.count(folder))
                    expected = u16(kProfiles[p].folders.at(folder)) + u"\\x";
                CString out;
                const bool ok = expandTokensForDevice(u"<" + CString(token.name) + u">\\x", project, forAllUsers, hal,
                                                      u"\\Inst", out);
                EXPECT_EQ(ok, expected.has_value());
                if (ok && expected) {
                    EXPECT_EQ(out.str(), *expected);
                }
            }
        }
    });
}

TEST_F(TokenExpansion, VariablesPathStartsAndFailures)
{
    struct Case {
        // A token can have the form name/prefix/suffix. With the value ctl, <CONTROLLERONLY/[/]>
        // gives [ctl]; without a value the brackets vanish too. A token whose '>' is missing is
        // still expanded if its name is known, so <WINDOWS works and a<NOSUCH fails.
        const char16_t* text;
        bool forAllUsers;
        // Empty braces leave all three entries without a text, which means that the expansion must
        // fail on every profile.
        Expected expected;  // handheld, desktop, controller
    } cases[] = {
            // The install folder's own tokens are expanded when the text is read again.
            {u"<INSTALLDIR>\\bin",
             true,
             {u"\\Program Files\\Surveyor\\bin", u"C:\\Program Files\\Surveyor\\bin",
              u"\\Flash Disk\\Program Files\\Surveyor\\bin"}},
            {u"<NESTED>",
             true,
             {u"\\Program Files\\Surveyor\\Data\\Logs", u"C:\\Program Files\\Surveyor\\Data\\Logs",
              u"\\Flash Disk\\Program Files\\Surveyor\\Data\\Logs"}},
            // One folder per path: a second root fails, also one reached through variables.
            {u"<APPFOLDER>\\<APPDATA>", true, {}},
            {u"<APPDATA>\\<DESKTOP>", true, {}},
            {u"<DATAFOLDER>\\<APPFOLDER>", false, {}},
            {u"<ROMDISK>\\<K7_SYSTEMCF>", true, {}},
            // The flag is set at the start of a device path, so a plain run may come first.
            {u"x<APPDATA>", true, {u"x\\Application Data\\", u"xC:\\Users\\u\\AppData\\Roaming\\", std::nullopt}},
            {u"<APPDATA>x<APPDATA>", true, {}},
            // A user folder: the Windows value (itself rooted in a folder) or the controller value.
            {u"<DATAFOLDER>\\db",
             false,
             {u"\\Surveyor Data\\db", u"C:\\Users\\u\\Documents\\Surveyor\\db", u"\\Surveyor Data\\db"}},
            {u"<DataFolder>\\db",
             true,
             {u"\\Surveyor Data\\db", u"C:\\Users\\Public\\Documents\\Surveyor\\db", u"\\Surveyor Data\\db"}},
            // Per-user values only on Windows and only when not installing for all users.
            {u"<PERUSER>", false, {u"everywhere", u"per-user", u"everywhere"}},
            {u"<PERUSER>", true, {u"everywhere", u"win32", u"everywhere"}},
            // Empty values drop their prefix and suffix; a variable with no value on a platform is empty.
            {u"a<EMPTYVAR/[/]>b", true, {u"ab", u"ab", u"ab"}},
            {u"<CONTROLLERONLY/[/]>", true, {u"[ctl]", u"", u"[ctl]"}},
            {u"<CONTROLLERONLY/\\>x", true, {u"\\ctlx", u"x", u"\\ctlx"}},
            // An empty variable counts as rooted in a folder: it too needs the start of the path.
            {u"<WINDOWS>\\<EMPTYVAR>", true, {}},
            {u"<NAMED>\\<PROGRAMVERSION_MAJOR>.<PROGRAMVERSION_REVISION>",
             true,
             {u"Surveyor 4.2.7\\4.12", u"Surveyor 4.2.7\\4.12", u"Surveyor 4.2.7\\4.12"}},
            {u"<SYSTEMDRIVE>Temp", true, {u"\\Temp", u"C:\\Temp", u"\\Temp"}},
            {u"http://host//<PROGRAMNAME>//x",
             true,
             {u"http://host/Surveyor/x", u"http://host/Surveyor/x", u"http://host/Surveyor/x"}},
            {u"plain\\\\text//", true, {u"plain\\text/", u"plain\\text/", u"plain\\text/"}},
            {u"", true, {u"", u"", u""}},
            // Names that are no token and no variable, and a '<' without its '>'.
            {u"<NOSUCH>", true, {}},
            {u"<>", true, {}},
            {u"a<NOSUCH", true, {}},
            {u"<WINDOWS", true, {u"\\Windows\\", u"C:\\Windows\\", u"\\Windows\\"}},
            // Variables that name each other, directly or in a ring.
            {u"<CYCLE_A>", true, {}},
            {u"<SELF>", true, {}},
    };
    forEachProfile([&](size_t p, ProfileHal& hal) {
        for (const Case& c : cases) {
            SCOPED_TRACE(toUtf8(CString(c.text)));
            CString out;
            // The install folder is itself given as a token. <INSTALLDIR>\bin thus becomes
            // <APPFOLDER>\bin, then <PROGRAM_FILES>\Surveyor\bin, and at last the device's own
            // path.
            const bool ok = expandTokensForDevice(c.text, project, c.forAllUsers, hal, u"<APPFOLDER>", out);
            EXPECT_EQ(ok, c.expected[p].has_value()) << toUtf8(out);
            if (ok && c.expected[p]) {
                EXPECT_EQ(out.str(), *c.expected[p]);
            }
        }
    });
}

TEST_F(TokenExpansion, CyclesEndWithALoggedReason)
{
    // No profile is set, since these texts never get as far as a special folder.
    DeviceFixture device;
    ProfileHal hal(DeviceCode::Dv11, true);
    // The third text enters the same cycle from its other end, so the result does not depend on
    // where it starts.
    for (const char16_t* text : {u"<CYCLE_A>", u"<SELF>", u"<Cycle_B>\\x"}) {
        SCOPED_TRACE(toUtf8(CString(text)));
        LogTail log;
        CString out;
        EXPECT_FALSE(expandTokensForDevice(text, project, true, hal, u"", out));
        EXPECT_TRUE(log.contains("met again in one expansion")) << log.text();
        EXPECT_NE(out.Find(u'<'), -1) << "the token that could not be expanded is kept";
    }
    // A longer ring: each name is expanded once, so the ring ends at its start.
    ProjectData ring;
    constexpr int kLength = 100;
    for (int i = 0; i < kLength; ++i) {
        CString name, next;
        name.Format(u"R%d", i);
        // The remainder closes the ring: R99 names R0, because (99 + 1) % 100 is 0.
        next.Format(u"<R%d>", (i + 1) % kLength);
        ring.add(variable(name, {{PLATFORM_ALL, false}}, {next}));
    }
    LogTail log;
    CString out;
    EXPECT_FALSE(expandTokensForDevice(u"<R0>", ring, true, hal, u"", out));
    // Nothing was replaced, so the text comes back as it was given.
    EXPECT_EQ(out.str(), u"<R0>");
    EXPECT_TRUE(log.contains("cycle")) << "the rooted-value check of the ring reports it";
}

TEST_F(TokenExpansion, InstallFolderWithPrefixAndSuffix)
{
    DeviceFixture device;
    ProfileHal hal(DeviceCode::Dv11, true);
    CString out;
    // Between the two slashes stands the prefix, here one backslash; after the second comes the
    // suffix, here empty.
    EXPECT_TRUE(expandTokensForDevice(u"<INSTALLDIR/\\/>", project, true, hal, u"\\Inst", out));
    EXPECT_EQ(out.str(), u"\\Inst");  // the prefix "\" and the folder's own "\" collapse
    EXPECT_TRUE(expandTokensForDevice(u"<INSTALLDIR/[/]>", project, true, hal, u"\\Inst", out));
    EXPECT_EQ(out.str(), u"[\\Inst]");
    EXPECT_TRUE(expandTokensForDevice(u"<INSTALLDIR/\\/>", project, true, hal, u"", out));
    EXPECT_EQ(out.str(), u"") << "an empty folder drops prefix and suffix";
}

TEST_F(TokenExpansion, SystemDriveOfADesktopComesFromItsWindowsFolder)
{
    struct Case {
        const char* windows;
        const char16_t* drive;
    } cases[] = {
            {"D:\\Windows", u"D:\\"},
            {"D:\\OS\\Windows", u"C:\\"},  // not right below a drive
            {"", u"C:\\"},                 // unknown
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windows);
        DeviceFixture device;
        device.profile(std::string("[SpecialFolders]\n36=") + c.windows + "\n");
        // The target must not be a device, or the answer would be "\" whatever the Windows folder
        // is.
        ProfileHal hal(DeviceCode::Win64, false);
        CString out;
        EXPECT_TRUE(expandTokensForDevice(u"<SYSTEMDRIVE>", project, true, hal, u"", out));
        EXPECT_EQ(out.str(), c.drive);
    }
}

TEST_F(TokenExpansion, GeneralFormAndTheTestBeforeExpanding)
{
    // Without a device access folder tokens fail; without project data variables fail.
    TokenNameSet visited;
    bool pathStart = false;
    CString out;
    EXPECT_FALSE(expandTokens(u"<APPDATA>", &project.getProperties(), &project, true, nullptr, PLATFORM_WM6, u"",
                              visited, pathStart, out));
    visited.clear();
    EXPECT_FALSE(expandTokens(u"<PERUSER>", &project.getProperties(), nullptr, true, nullptr, PLATFORM_WM6, u"",
                              visited, pathStart, out));
    visited.clear();
    // The program texts come from the properties alone; the project passed beside them does not
    // stand in for them.
    EXPECT_FALSE(expandTokens(u"<PROGRAMNAME>", nullptr, &project, true, nullptr, PLATFORM_WM6, u"", visited, pathStart,
                              out));
    visited.clear();
    // Works without a device because neither token needs a folder. The platform and the flag for a
    // single user select the per-user value stored for PLATFORM_WINDOWS.
    EXPECT_TRUE(expandTokens(u"<PERUSER>/<PROGRAMNAME>", &project.getProperties(), &project, false, nullptr,
                             PLATFORM_WIN64, u"", visited, pathStart, out));
    EXPECT_EQ(out.str(), u"per-user/Surveyor");
    // Tokens for program texts are recorded just like variables, without their brackets.
    EXPECT_EQ(visited, (TokenNameSet {CString(u"PERUSER"), CString(u"PROGRAMNAME")}));

    // The caller's visited names take part: a name already expanded fails the test.
    DeviceFixture device;
    ProfileHal hal(DeviceCode::Dv11, true);
    TokenNameSet seen;
    EXPECT_TRUE(canExpandTokens(u"<APPFOLDER>\\x", &project, &hal, PLATFORM_WM6, seen));
    // The folder itself can be expanded, as APPFOLDER was just resolved through it. It fails only
    // because that call left PROGRAM_FILES in the set.
    EXPECT_FALSE(canExpandTokens(u"<PROGRAM_FILES>", &project, &hal, PLATFORM_WM6, seen));
    TokenNameSet fresh;
    EXPECT_TRUE(canExpandTokens(u"<INSTALLDIR>\\x", &project, &hal, PLATFORM_WM6, fresh)) << "an empty folder";
    EXPECT_FALSE(canExpandTokens(u"<NOSUCH>", &project, &hal, PLATFORM_WM6, fresh));

    PropertySet properties;
    // The doubled slash comes from the property's value, not from the text, and is merged all the
    // same.
    properties.setProgramName(u"A//B");
    EXPECT_TRUE(expandPropertyTokens(u"<PROGRAMNAME>", properties, out));
    EXPECT_EQ(out.str(), u"A/B");
    // Only program texts are known here. INSTALLDIR ends the attempt, and the text stays as
    // written, even the PROGRAMNAME behind it that could have been replaced.
    EXPECT_FALSE(expandPropertyTokens(u"<INSTALLDIR>\\<PROGRAMNAME>", properties, out));
    EXPECT_EQ(out.str(), u"<INSTALLDIR>\\<PROGRAMNAME>");
}

TEST(TokenNames, InstallDirNamesAndSeparators)
{
    for (const char16_t* name : {u"TARGETDIR", u"installdir", u"<TargetDir>", u"<INSTALLDIR>"})
        EXPECT_TRUE(isInstallDirName(name)) << toUtf8(CString(name));
    // The brackets must come as a pair or not at all, and neither a space nor a prefix is
    // tolerated.
    for (const char16_t* name : {u"", u"<INSTALLDIR", u"INSTALLDIR>", u" INSTALLDIR", u"<INSTALLDIR/x/>"})
        EXPECT_FALSE(isInstallDirName(name)) << toUtf8(CString(name));

    struct Case {
        // A run of slashes and backslashes shrinks to its first character, so /\/x becomes /x. The
        // pair after http:, https: or ftp:, in any case, is kept. A file: address gets no such
        // exception, nor does the double backslash at the start of a server path, which shrinks to
        // one.
        const char16_t* text;
        const char16_t* normalised;
    } cases[] = {
            {u"http://a//b\\\\c", u"http://a/b\\c"},
            {u"HTTPS:\\\\a//b", u"HTTPS:\\\\a/b"},
            {u"ftp://a//b", u"ftp://a/b"},
            {u"file:////a", u"file:/a"},
            {u"http:/a//b", u"http:/a/b"},
            {u"http://", u"http://"},
            {u"\\\\server\\share", u"\\server\\share"},
            {u"/\\/x", u"/x"},
            {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(normalizeUrlSeparators(c.text).str(), c.normalised) << toUtf8(CString(c.text));
}
