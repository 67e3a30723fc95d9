// Language files that lie beside the installer (or were just downloaded) become language
// sub-features of the project whose package is that one file, copied unchanged to where the
// language template puts its files.
#pragma once

#include "platform/base/CString.h"

class InstallerController;

// Adds the file to the language feature of the first template whose pattern matches its name:
// the sub-feature of the language the name holds, made (named in English) when the feature has
// none. False, and the project unchanged, when no template matches, the template has no feature
// in the project or a new language has no English name. `besideProgram`: the file lies in a
// folder beside the running program (read there also when that is the program's host folder).
bool addLanguagePackage(InstallerController& controller, const CString& path, bool besideProgram = false);
