#include "zellibs/zelutils/text/Xlate.h"

#include <mutex>

#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// The current table. Readers take a counted reference under the lock and translate outside it,
// so a table replaced meanwhile lives until its last lookup ends.
std::mutex g_tableLock;
std::shared_ptr<const XlateTable> g_currentTable;

void setCurrentTable(std::shared_ptr<const XlateTable> table)
{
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
    std::shared_ptr<const XlateTable> table = currentXlateTable();
    if (table)
        return table->translate(source);
    return XlateTable::withoutContext(source);
}

CString xlateTextA(const char* source)
{
    if (source == nullptr || *source == 0)
        return CString();
    CString wide;
    narrowToString(wide, source);
    return xlateText(wide.GetString());
}
