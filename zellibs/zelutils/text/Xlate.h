// The process's current translation table and the translation of user-interface texts through
// it. The table can be replaced at any time: a thread that is translating keeps the table it
// started with until its lookup ends.
#pragma once

#include <memory>

#include "platform/base/CString.h"
#include "zellibs/zelutils/text/XlateTable.h"

// Makes the language file the current table. When the current table already holds that file
// (same path, unchanged on disk), true without reading anything. Otherwise the file is read into
// a new table that becomes current also when it gave no entry (texts then stay untranslated);
// returns whether it gave entries. A file that cannot be read (missing, renamed, a folder, empty)
// gives false and leaves the current table as it was, also when that was read from the same path.
// A table still current when the process ends is released by the exit clean-up.
bool loadXlateTable(const CString& path);
// Drops the current table; texts stay untranslated until a table is loaded again.
void unloadXlateTable();
// The current table; null while none is loaded.
std::shared_ptr<const XlateTable> currentXlateTable();

// The text to show for a source text: its translation, else the source without a final "@@"
// and what follows it. Null or empty text gives empty text.
CString xlateText(const WCHAR* source);
// The same for narrow source texts, widened with the device's default code page.
CString xlateTextA(const char* source);
