// The tokens of paths and texts in the project description: program tokens ("<PROGRAMNAME>",
// "<PROGRAMVERSION>", ...), folder tokens ("<INSTALLDIR>", "<WINDOWS>", ...) and installer
// variables named in angle brackets. A token is written <NAME>, <NAME/prefix> or
// <NAME/prefix/suffix>; a value that is not empty is put between the prefix and the suffix.
// Token names compare without regard to case.
#pragma once

#include <set>

#include "platform/base/CString.h"
#include "source/kx/core/model/PlatformId.h"

class HalInterface;
class InstallerVariable;
class VariableTable;

// Upper-case token names already expanded in one expansion.
using TokenNameSet = std::set<CString>;

// One piece of a text: a plain run up to the next '<', or a token from '<' to its '>' (or to the
// end of the text when none follows).
struct TokenSegment {
    bool isToken = false;
    int begin = 0;
    int end = 0;  // one past the segment
    CString name;
    CString prefix;
    CString suffix;
};
// False at the end of the text.
bool nextTokenSegment(const CString& text, int start, TokenSegment& segment);

// The names are given in upper case.
bool isProgramTokenName(const CString& upperName);
bool isFolderTokenName(const CString& upperName);

// The folder of a folder token on a device access. Needs the path-start flag and clears it:
// a folder can only begin a path. TARGETDIR and INSTALLDIR give `installFolder` as it is;
// special folders end with '\'. False when the flag is clear or the device cannot tell the folder.
bool expandFolderToken(bool forAllUsers, HalInterface& hal, const CString& installFolder, const CString& upperName,
                       CString& value, bool& pathStart);

// "TARGETDIR", "INSTALLDIR", "<TARGETDIR>" or "<INSTALLDIR>", in any case.
bool isInstallDirName(const CString& text);

// Whether the variable's value under exactly (platform, perUser) begins a path with a folder: it
// is empty, or it starts with a folder token, or with a variable whose value there is rooted the
// same way (a variable without a value there counts as rooted). A value starting otherwise, with
// a program token or with no known name is not rooted; neither is a chain of variables that
// names itself again, which is logged.
bool isFolderRootedValue(const VariableTable& variables, const InstallerVariable& variable, PlatformId platform,
                         bool perUser);
// Rooted for the platforms 0 to 8 and the groups Windows, Controllers and All (not per user).
bool isFolderRootedForAllPlatforms(const VariableTable& variables, const InstallerVariable& variable);

// Collapses every run of '/' and '\' to its first character, except the two separators after a
// leading "http:", "https:" or "ftp:" (any case).
CString normalizeUrlSeparators(const CString& text);
