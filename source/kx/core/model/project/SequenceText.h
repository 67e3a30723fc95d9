// Sequence texts of custom actions and pages: sections "[name]" followed by values separated by
// "," and ended by ";", as in "[INSTALL-BEGIN]Unpack,Register;[POST-EXIT]Launch;". Values are
// taken as they stand (not trimmed); an empty value between two commas counts, a "," right
// before the ";" adds none.
#pragma once

#include <vector>

#include "platform/base/CString.h"

// The values of the section `name` (exact comparison) into the emptied list. The first "[name]"
// counts: a first occurrence of the name not preceded by "[" means the section is absent, and one
// preceded by "[" but not followed by "]" passes to the next occurrence. No ";" after the name:
// absent.
void readSequenceSection(const CString& sequence, const CString& name, std::vector<CString>& values);
// Appends the values of every section in order; section names are not looked at.
void readAllSequenceValues(const CString& sequence, std::vector<CString>& values);
