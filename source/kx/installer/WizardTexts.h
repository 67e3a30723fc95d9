// The texts every installer window uses: translated templates with their "{1}" and "{2}" filled,
// the caption of the installer's windows and boxes, and the box they show.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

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

// The toolkit's box for the owner (plain: no time-out, no "to All" buttons, no check box, no
// sound); without an owner the box of the message-owner window. Answers the button's id.
int showMessageBox(HWND owner, const CString& text, const CString& caption, UINT style);
