// The journal of an update's moves aside and deletions, "moved.lst" in the "Rollback" folder of
// the program's installation folder, UTF-8 with CR LF line ends. Before the first file of a feature
// is moved aside the feature is named, "*<TAB><feature path><TAB><version><TAB><digest>", as the
// installed log lists it; before each file moves, "<moved-aside name><TAB><original device path>".
// Before the first file of a feature that the update replaces is deleted (its package brings it
// back), "-<TAB><feature path><TAB><version><TAB><digest>".
// A run that starts with a journal left by a killed update settles it first: when the installed
// log still lists the named features as they were, the update did not complete: the moved files go
// back where they were (over what the update had written there), the deleted features are copied
// again from this installer's packages of them, and the features' shortcuts, file associations
// and registry values are written again; when it lists them otherwise the update completed and the
// moved-aside files are discarded.
// A file goes back only to a place the installed log lists as a file of the feature named last
// before it, and only from "Rollback" under the name this installer gives it there ("<n>-<its own
// name>"). A journal with any other line is refused whole: nothing of it is put back or discarded,
// the log names the line and why, and the journal is kept as "moved.lst.refused" beside the files
// it names, which stay. Updates then run without rollback as long as it stands.
#pragma once

#include "platform/base/CString.h"

class Feature;
class InstallerServices;

extern const char16_t* const kRollbackJournalName;
extern const char16_t* const kRefusedRollbackJournalName;

// The journal line that names a feature whose files are moved aside.
CString rollbackJournalFeatureLine(const Feature& feature);
// The journal line that names a feature whose files are deleted, to come back from its package.
CString rollbackJournalDeletedLine(const Feature& feature);

// Settles the journal a killed update left; true when there was none or it is settled, false with
// a log line when it stays (a file did not come back, or the journal does not read) or is refused.
bool finishInterruptedUpdate(InstallerServices& run);
