/*
 * Splits texts into plain parts and <NAME/prefix/suffix> tokens, turns folder tokens into paths,
 * and tells whether a variable's value begins with a folder. One table drives both the name test
 * and the expansion: it gives each token a special-folder number or a negative marker, with
 * separate columns for all users and the current user. The rooted test uses the splitter to read
 * the first token of a value, then follows variables until it meets a folder, an empty value or a
 * dead end. Token names are compared exactly here, so callers pass them in upper case.
 */
#include "source/kx/core/model/variables/PathTokens.h"

#include <array>

#include "platform/base/PathSeparators.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/variables/VariableTable.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr std::array<const char16_t*, 6> kProgramTokens = {
        u"PROGRAMNAME",          u"PROGRAMVERSION",       u"PROGRAMVERSION_MAJOR",
        u"PROGRAMVERSION_MINOR", u"PROGRAMVERSION_PATCH", u"PROGRAMVERSION_REVISION",
};

// Special-folder numbers of the device.
constexpr int kDesktop = 0;
constexpr int kStartup = 7;
constexpr int kStartMenu = 11;
constexpr int kMyDocuments = 12;
constexpr int kCommonPrograms = 23;
constexpr int kCommonDesktop = 25;
constexpr int kAppData = 26;
constexpr int kLocalAppData = 28;
constexpr int kCommonAppData = 35;
constexpr int kWindows = 36;
constexpr int kSystem = 37;
constexpr int kProgramFiles = 38;
constexpr int kSystemX86 = 41;
constexpr int kProgramFilesX86 = 42;
constexpr int kProgramFilesCommon = 43;
constexpr int kProgramFilesCommonX86 = 44;
constexpr int kCommonDocuments = 46;

// A folder token and where its folder comes from: a fixed text, the install folder, the system
// drive, or a special folder (one for all users, one for the current user).
struct FolderToken {
    const char16_t* name;
    int allUsersFolder;
    int currentUserFolder;
};

// The markers are negative so that they cannot collide with the special-folder numbers, which
// start at 0.
constexpr int kInstallFolder = -1;
constexpr int kSystemDrive = -2;
constexpr int kFixedText = -3;

// Only the USERDEP_ rows differ between the columns: USERDEP_PROGRAM_FILES is folder 38 for all
// users but 26, the application data folder, for the current user.
constexpr std::array<FolderToken, 27> kFolderTokens = {{
        {u"TARGETDIR", kInstallFolder, kInstallFolder},
        {u"INSTALLDIR", kInstallFolder, kInstallFolder},
        {u"APPDATA", kAppData, kAppData},
        {u"COMMON_APPDATA", kCommonAppData, kCommonAppData},
        {u"COMMON_DESKTOPDIRECTORY", kCommonDesktop, kCommonDesktop},
        {u"COMMON_DOCUMENTS", kCommonDocuments, kCommonDocuments},
        {u"COMMON_PROGRAMS", kCommonPrograms, kCommonPrograms},
        {u"DESKTOP", kDesktop, kDesktop},
        {u"LOCAL_APPDATA", kLocalAppData, kLocalAppData},
        {u"MYDOCUMENTS", kMyDocuments, kMyDocuments},
        {u"PROGRAM_FILES", kProgramFiles, kProgramFiles},
        {u"PROGRAM_FILESX86", kProgramFilesX86, kProgramFilesX86},
        {u"PROGRAM_FILES_COMMON", kProgramFilesCommon, kProgramFilesCommon},
        {u"PROGRAM_FILES_COMMONX86", kProgramFilesCommonX86, kProgramFilesCommonX86},
        {u"STARTMENU", kStartMenu, kStartMenu},
        {u"STARTUP", kStartup, kStartup},
        {u"SYSTEM", kSystem, kSystem},
        {u"SYSTEMX86", kSystemX86, kSystemX86},
        {u"WINDOWS", kWindows, kWindows},
        {u"USERDEP_DOCUMENTS", kCommonDocuments, kMyDocuments},
        {u"USERDEP_PROGRAM_FILES", kProgramFiles, kAppData},
        {u"USERDEP_PROGRAM_FILESX86", kProgramFilesX86, kAppData},
        {u"USERDEP_APPDATA", kCommonAppData, kAppData},
        {u"USERDEP_DESKTOP", kCommonDesktop, kDesktop},
        {u"K7_SYSTEMCF", kFixedText, kFixedText},
        {u"SYSTEMDRIVE", kSystemDrive, kSystemDrive},
        {u"ROMDISK", kFixedText, kFixedText},
}};

const FolderToken* findFolderToken(const CString& upperName)
{
    for (const FolderToken& token : kFolderTokens) {
        if (upperName == token.name)
            return &token;
    }
    return nullptr;
}

// The system drive of a desktop target: "X:\" of its Windows folder when that is a folder right
// below a drive, else "C:\".
CString systemDrive(HalInterface& hal)
{
    // Device targets have no drive letters, so their root is a single backslash.
    if (hal.isDeviceTarget())
        return CString(u"\\");
    CString windows;
    if (hal.getSpecialFolderPath(kWindows, windows)) {
        int separators = 0;
        for (WCHAR ch : windows.str())
            separators += ch == u'\\' ? 1 : 0;
        // "D:\Windows\" holds two backslashes, so its first three characters, "D:\", are the
        // drive.
        if (separators == 2)
            return windows.Left(3);
    }
    return CString(u"C:\\");
}

}  // namespace

// To walk a text, call again with start set to segment.end until the answer is false. Each segment
// is at least one character long, so the walk ends. "<TARGETDIR>\bin" gives a token from 0 to 11,
// then plain text from 11 to 15.
bool nextTokenSegment(const CString& text, int start, TokenSegment& segment)
{
    const int length = text.GetLength();
    if (start < 0 || start >= length)
        return false;
    // Clears what an earlier call left, so a reused segment does not keep an old prefix or suffix.
    segment = TokenSegment();
    segment.begin = start;
    if (text[start] != u'<') {
        const int open = text.Find(u'<', start);
        segment.end = open < 0 ? length : open;
        return true;
    }
    segment.isToken = true;
    // Without a closing '>' the token runs to the end of the text, so "<ABC" is a token named
    // "ABC".
    const int close = text.Find(u'>', start + 1);
    const int contentEnd = close < 0 ? length : close;
    segment.end = close < 0 ? length : close + 1;
    const CString content = text.Mid(start + 1, contentEnd - start - 1);
    const int firstSlash = content.Find(u'/');
    if (firstSlash < 0) {
        segment.name = content;
        return true;
    }
    segment.name = content.Left(firstSlash);
    const int secondSlash = content.Find(u'/', firstSlash + 1);
    if (secondSlash < 0) {
        segment.prefix = content.Mid(firstSlash + 1);
        return true;
    }
    // "<NAME/pre/suf>" gives prefix "pre" and suffix "suf". Further slashes stay in the suffix:
    // "<A/x/y/z>" ends with "y/z".
    segment.prefix = content.Mid(firstSlash + 1, secondSlash - firstSlash - 1);
    segment.suffix = content.Mid(secondSlash + 1);
    return true;
}

bool isProgramTokenName(const CString& upperName)
{
    for (const char16_t* name : kProgramTokens) {
        if (upperName == name)
            return true;
    }
    return false;
}

bool isFolderTokenName(const CString& upperName)
{
    return findFolderToken(upperName) != nullptr;
}

bool expandFolderToken(bool forAllUsers, HalInterface& hal, const CString& installFolder, const CString& upperName,
                       CString& value, bool& pathStart)
{
    const FolderToken* token = findFolderToken(upperName);
    // A folder is a complete path beginning, so it is refused once something precedes it. An
    // unknown name leaves pathStart unchanged.
    if (!token || !pathStart)
        return false;
    // Cleared before the lookup, so it stays false even when the device cannot supply the folder.
    pathStart = false;
    const int folder = forAllUsers ? token->allUsersFolder : token->currentUserFolder;
    switch (folder) {
    case kInstallFolder:
        value = installFolder;
        return true;
    case kSystemDrive:
        value = systemDrive(hal);
        return true;
    case kFixedText:
        // Two rows carry the fixed-text marker, ROMDISK and K7_SYSTEMCF; another such row would
        // get "\SystemCF" unless this choice is extended.
        value = upperName == u"ROMDISK" ? u"\\ROMdisk" : u"\\SystemCF";
        return true;
    default:
        return hal.getSpecialFolderPath(folder, value);
    }
}

// The whole text must match, with or without the angle brackets and in any letter case;
// "<INSTALLDIR>\bin" does not.
bool isInstallDirName(const CString& text)
{
    return text.CompareNoCase(u"TARGETDIR") == 0 || text.CompareNoCase(u"INSTALLDIR") == 0 ||
           text.CompareNoCase(u"<TARGETDIR>") == 0 || text.CompareNoCase(u"<INSTALLDIR>") == 0;
}

bool isFolderRootedValue(const VariableTable& variables, const InstallerVariable& variable, PlatformId platform,
                         bool perUser)
{
    // Follows the chain of variables that begin each other's values, one step at a time.
    CString upperName = variable.getName();
    // The starting variable is entered first, so a value that leads back to it is recognised as a
    // cycle.
    TokenNameSet followed = {upperName.MakeUpper()};
    CString value = variable.getValue(platform, perUser);
    PlatformId keyPlatform = platform;
    for (;;) {
        // An empty value counts as rooted, as does a variable in the chain for which no value
        // applies.
        if (value.IsEmpty())
            return true;
        TokenSegment segment;
        // The '>' is checked separately because the splitter would accept an unclosed token.
        if (value[0] != u'<' || value.Find(u'>') < 0 || !nextTokenSegment(value, 0, segment))
            return false;
        CString name = segment.name;
        name.MakeUpper();
        // Folder and program names are tested before the variables, so a variable of the same name
        // is not followed here.
        if (isFolderTokenName(name))
            return true;
        if (isProgramTokenName(name))
            return false;
        const std::shared_ptr<InstallerVariable> next = variables.findVariable(name);
        if (!next)
            return false;
        // Each name may be entered once; a failed insert means the chain has come round again and
        // would never end.
        if (!followed.insert(name).second) {
            LogPrintf(u"Variable %s: the variables that begin its value name each other in a cycle (at %s)",
                      variable.getName().GetString(), name.GetString());
            return false;
        }
        PlatformId foundPlatform = PLATFORM_UNKNOWN;
        CString found;
        if (!next->findValue(keyPlatform, perUser, foundPlatform, found))
            return true;
        // The next step searches from the key that supplied this value: once a Win64 lookup falls
        // back to the Windows group, later variables are looked up for that group.
        keyPlatform = foundPlatform;
        value = next->getValue(keyPlatform, perUser);
    }
}

bool isFolderRootedForAllPlatforms(const VariableTable& variables, const InstallerVariable& variable)
{
    // Values are read under each exact platform, so a platform with none of its own passes as
    // empty; the groups need their own check below.
    for (PlatformId platform = 0; platform < PLATFORM_COUNT; ++platform) {
        if (!isFolderRootedValue(variables, variable, platform, false))
            return false;
    }
    for (PlatformId group : {PLATFORM_WINDOWS, PLATFORM_CONTROLLERS, PLATFORM_ALL}) {
        if (!isFolderRootedValue(variables, variable, group, false))
            return false;
    }
    return true;
}

CString normalizeUrlSeparators(const CString& text)
{
    int kept = 0;
    // The shortest match, "ftp:" with two separators, has six characters, so texts this short
    // cannot hold a scheme.
    if (text.GetLength() > 4) {
        for (const char16_t* scheme : {u"https:", u"http:", u"ftp:"}) {
            const int length = static_cast<int>(std::char_traits<char16_t>::length(scheme));
            if (text.GetLength() >= length + 2 && text.Left(length).CompareNoCase(scheme) == 0 &&
                platform::isPathSeparator(text[length]) && platform::isPathSeparator(text[length + 1])) {
                kept = length + 2;
                break;
            }
        }
    }
    CString result = text.Left(kept);
    bool afterSeparator = false;
    for (int i = kept; i < text.GetLength(); ++i) {
        const WCHAR ch = text[i];
        const bool separator = platform::isPathSeparator(ch);
        // The first separator of a run is kept and the others are dropped. Without a scheme this
        // applies from the first character, so a leading double separator becomes single.
        if (!separator || !afterSeparator)
            result += ch;
        afterSeparator = separator;
    }
    return result;
}
