// Lookups in the current translation table as they happen: which texts a language file lacks.
#pragma once

#include <functional>

#include "platform/base/CString.h"
#include "zellibs/zelutils/text/XlateTable.h"

// The translation of the source text in the table, found as XlateTable::translate finds it; false
// when the table has none (the translation is then left as it was).
bool lookUpXlateEntry(const XlateTable& table, const WCHAR* source, CString& translation);

// Hears each lookup of xlateText while a table is current, with whether the table translated the
// source text, on the thread that looks it up; an empty function stops it.
using XlateLookupListener = std::function<void(const CString& source, bool translated)>;
void setXlateLookupListener(XlateLookupListener listener);
