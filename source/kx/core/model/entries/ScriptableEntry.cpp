/*
 * Supplies the fallback dependency lookup for entries whose dependency count is zero.
 */
#include "source/kx/core/model/entries/ScriptableEntry.h"

#include "zellibs/zelutils/log/Log.h"

CString ScriptableEntry::getDependency(int) const
{
    DBGCHK("");
    return CString();
}
