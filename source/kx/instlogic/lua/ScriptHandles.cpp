#include "source/kx/instlogic/lua/ScriptHandles.h"

#include <lua.hpp>

#include "source/kx/core/hal/HalInterface.h"

namespace scripthandles {

namespace {

struct Entry {
    HalInterface* hal;
    std::uint32_t value;
    Kind kind;
};

// Lives in a userdata of the state's registry, so that it goes with the state: its finalizer
// closes the files and keys still recorded. Plain data, never destroyed in the C++ sense.
struct Table {
    Entry entries[kMaxOpenHandles];
    int used;     // entries in use, at the front
    int streams;  // io streams open
    bool closed;  // the state is closing: nothing more opens
};

const char kTableKey = 0;  // its address is the registry key of the table

int closeLeftovers(lua_State* state)
{
    auto* table = static_cast<Table*>(lua_touserdata(state, 1));
    for (int i = 0; i < table->used; ++i) {
        const Entry& entry = table->entries[i];
        if (entry.kind == Kind::File)
            entry.hal->closeFile(static_cast<HalFileHandle>(entry.value));
        else
            entry.hal->regCloseKey(entry.value);
    }
    table->used = 0;
    table->closed = true;
    return 0;
}

// The state's table; null before the first open.
Table* find(lua_State* state)
{
    lua_rawgetp(state, LUA_REGISTRYINDEX, &kTableKey);
    auto* table = static_cast<Table*>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return table;
}

// The state's table, made on first use (a Lua error when there is no memory for it).
Table& tableOf(lua_State* state)
{
    if (Table* table = find(state))
        return *table;
    auto* table = static_cast<Table*>(lua_newuserdata(state, sizeof(Table)));
    table->used = 0;
    table->streams = 0;
    table->closed = false;
    lua_createtable(state, 0, 1);
    lua_pushcfunction(state, &closeLeftovers);
    lua_setfield(state, -2, "__gc");
    lua_setmetatable(state, -2);
    lua_rawsetp(state, LUA_REGISTRYINDEX, &kTableKey);
    return *table;
}

int indexOf(const Table& table, Kind kind, std::uint32_t value)
{
    for (int i = 0; i < table.used; ++i)
        if (table.entries[i].kind == kind && table.entries[i].value == value)
            return i;
    return -1;
}

}  // namespace

void admit(lua_State* state)
{
    Table& table = tableOf(state);
    if (table.closed)
        luaL_error(state, "the script is closing: no handle opens");
    if (table.used + table.streams < kMaxOpenHandles)
        return;
    // Streams that nothing refers to any more close when collected.
    lua_gc(state, LUA_GCCOLLECT, 0);
    if (table.used + table.streams >= kMaxOpenHandles)
        luaL_error(state, "too many open handles (%d)", kMaxOpenHandles);
}

void keep(lua_State* state, Kind kind, HalInterface& hal, std::uint32_t value)
{
    Table* table = find(state);
    if (table && table->used < kMaxOpenHandles && !table->closed)
        table->entries[table->used++] = Entry {&hal, value, kind};
}

bool holds(lua_State* state, Kind kind, std::uint32_t value)
{
    const Table* table = find(state);
    return table && indexOf(*table, kind, value) >= 0;
}

bool forget(lua_State* state, Kind kind, std::uint32_t value)
{
    Table* table = find(state);
    const int index = table ? indexOf(*table, kind, value) : -1;
    if (index < 0)
        return false;
    table->entries[index] = table->entries[--table->used];
    return true;
}

void keepStream(lua_State* state)
{
    if (Table* table = find(state))
        ++table->streams;
}

void forgetStream(lua_State* state)
{
    Table* table = find(state);
    if (table && table->streams > 0)
        --table->streams;
}

}  // namespace scripthandles
