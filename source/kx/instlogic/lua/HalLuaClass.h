// The Lua side of the class "Hal" and of the table Enumerators (used by the script host only).
#pragma once

#include <cstdint>

#include "platform/base/CString.h"

struct lua_State;
class HalInterface;

namespace hallua {

// Sets the global table Enumerators afresh.
void registerEnumerators(lua_State* state);
// The metatable "Hal" in the registry and the globals Hal and HalWrapper.
void registerHalClass(lua_State* state);
// Pushes a new "Hal" object over the device access (null: an object holding none).
void pushHalObject(lua_State* state, HalInterface* hal);
// The device access of the "Hal" object in the global of that name; null when it holds none.
HalInterface* halOfGlobal(lua_State* state, const char* name);
// The value that Enumerators holds under the name at the time of the call.
bool lookupEnumerator(lua_State* state, const CString& name, std::int64_t& value);

// One method of the class: its arguments from index 1 on; returns the number of results.
using HalMethod = int (*)(lua_State* state, HalInterface& hal);
struct HalMethodEntry {
    const char* name;
    HalMethod method;
};
// The 46 methods in the order of the interface's table.
const HalMethodEntry* halMethods(int& count);

}  // namespace hallua
