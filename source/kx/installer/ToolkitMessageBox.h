// The toolkit's message boxes as a run without windows shows them: the box is written to the log
// and to standard error, and its default button answers at once. The themed boxes replace these
// once the toolkit is part of the installer.
#pragma once

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

// The button a box of this style answers with when nobody presses one: its default button
// (MB_DEFBUTTON1 to 3) among the buttons of its type.
int defaultMessageBoxAnswer(UINT style);

// A box without owner window; the answer is the default button's id.
int toolkitMessageBoxNoParent(const CString& text, const CString& caption, UINT style);
