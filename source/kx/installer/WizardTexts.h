// The texts every installer window uses: translated templates with their "{1}" and "{2}" filled,
// and the caption of the installer's windows and boxes.
#pragma once

#include "platform/base/CString.h"

class InstallerController;

// The template translated, then "{1}" (and "{2}") filled with the texts.
CString translateAndFormat(const char* pattern, const CString& first);
CString translateAndFormat2(const char* pattern, const CString& first, const CString& second);

// "<program> Installer", or "<program> Backup" for a run with create_backup. With `shortName` on
// the small screen (type 0) the project's short program name stands for the program when it has
// one.
CString getTitle(const InstallerController& controller, bool shortName);
// The project's program name.
CString getProgramName(const InstallerController& controller);
