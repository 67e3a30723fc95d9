// The language of the system the program runs on.
#pragma once

#include "platform/base/CString.h"

// The system's three-letter ISO 639-2 language name; when the system gives none, its two-letter
// ISO 639-1 name; when neither, the culture name of its default language identifier ("ja-JP");
// empty when that has no culture either. Blanks around the names are trimmed.
CString getSystemLanguageCode();
// True when that code is exactly "jpn", "ja" or "ja-JP" (case matters).
bool isJapaneseUserInterface();
