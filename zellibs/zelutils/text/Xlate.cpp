#include "zellibs/zelutils/text/Xlate.h"

#include <cstdlib>
#include <mutex>

#include "zellibs/zelutils/text/TextEncoding.h"
#include "zellibs/zelutils/text/XlateLookup.h"

namespace {

// The current table. Readers take a counted reference under the lock and translate outside it,
// so a table replaced meanwhile lives until its last lookup ends.
std::mutex g_tableLock;
std::shared_ptr<const XlateTable> g_currentTable;
std::shared_ptr<const XlateLookupListener> g_lookupListener;  // guarded by g_tableLock

void setCurrentTable(std::shared_ptr<const XlateTable> table)
{
    if (table) {
        // A table holds a mapping of the platform's file functions, whose own statics were made
        // when the file was mapped, before this point. A function registered now runs at exit
        // before those statics are destroyed, so the table is released while they still work.
        static const bool releasedAtExit = std::atexit([] { setCurrentTable(nullptr); }) == 0;
        (void)releasedAtExit;
    }
    std::shared_ptr<const XlateTable> previous;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        previous = std::move(g_currentTable);
        g_currentTable = std::move(table);
    }
    // `previous` is released here, outside the lock.
}

}  // namespace

std::shared_ptr<const XlateTable> currentXlateTable()
{
    std::lock_guard<std::mutex> lock(g_tableLock);
    return g_currentTable;
}

bool loadXlateTable(const CString& path)
{
    std::shared_ptr<const XlateTable> current = currentXlateTable();
    if (current && current->isLoaded() && current->holdsFile(path))
        return true;
    auto table = std::make_shared<XlateTable>(path);
    if (table->path().IsEmpty())
        return false;  // the file could not be read: the current table stays
    bool loaded = table->isLoaded();
    setCurrentTable(std::move(table));
    return loaded;
}

void unloadXlateTable()
{
    setCurrentTable(nullptr);
}

CString xlateText(const WCHAR* source)
{
    if (source == nullptr || *source == 0)
        return CString();
    std::shared_ptr<const XlateTable> table;
    std::shared_ptr<const XlateLookupListener> listener;
    {
        std::lock_guard<std::mutex> lock(g_tableLock);
        table = g_currentTable;
        listener = g_lookupListener;
    }
    if (!table)
        return XlateTable::withoutContext(source);
    CString shown;
    const bool translated = lookUpXlateEntry(*table, source, shown);
    if (listener)
        (*listener)(CString(source), translated);
    return translated ? shown : XlateTable::withoutContext(source);
}

void setXlateLookupListener(XlateLookupListener listener)
{
    auto kept = listener ? std::make_shared<const XlateLookupListener>(std::move(listener)) : nullptr;
    std::lock_guard<std::mutex> lock(g_tableLock);
    g_lookupListener = std::move(kept);
}

CString xlateTextA(const char* source)
{
    if (source == nullptr || *source == 0)
        return CString();
    CString wide;
    narrowToString(wide, source);
    return xlateText(wide.GetString());
}
