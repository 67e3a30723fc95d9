/*
 * Presents device accesses to Lua as userdata of the class "Hal". The class metatable maps each
 * method name to an integer; indexing an object turns that integer into a closure over the object,
 * and calling the closure runs the matching row of halMethods on the device access held. A
 * process-wide set behind one mutex records which addresses a script may wrap, so an access has to
 * be registered before Hal(value) can find it. On each Lua state registerHalClass must run before
 * pushHalObject, which attaches the metatable by name.
 */
#include "source/kx/instlogic/lua/HalLuaClass.h"

#include <mutex>
#include <set>

#include <lua.hpp>

#include "source/kx/instlogic/lua/HalAccessLuaWrapper.h"
#include "source/kx/instlogic/lua/LuaText.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

constexpr const char* kClassName = "Hal";
// Method numbers start here: row 3 of the method table is stored as 259, and callMethod subtracts
// the base again. The other fields of the metatable are no integers, so they cannot be taken for
// methods.
constexpr lua_Integer kMethodBase = 256;

// A static inside a function is built at its first use, so registration works even from the
// constructors of other static objects.
std::mutex& registeredLock()
{
    static std::mutex lock;
    return lock;
}

// A multiset, because the same access may be registered more than once and each registration has
// to be undone separately.
std::multiset<const void*>& registered()
{
    static std::multiset<const void*> accesses;
    return accesses;
}

struct Enumerator {
    const char* name;
    int value;
};

// Values repeat between groups (Q40 and CSIDL_APPDATA are both 26), so look-ups go from name to
// value and not back. keyPlace relies on the four HKEY names running from 1 to 4.
constexpr Enumerator kEnumerators[] = {
        {"READ_ONLY", 0},
        {"WRITE", 1},
        {"DEFAULT", 0},
        {"FORCE_32", 1},
        {"FORCE_64", 2},
        {"DEVICE_CONNECTED", 0},
        {"DEVICE_NOT_FOUND", 1},
        {"ACCESS_DENIED", 2},
        {"NONE", 0},
        {"INVALID_DEVICE", 1},
        {"VALID_DEVICE", 2},
        {"DV_11", 3},
        {"DV_61", 4},
        {"DV_71", 5},
        {"DV_31", 6},
        {"DV_21", 7},
        {"DV_41", 8},
        {"NVQ4", 9},
        {"VANTA", 10},
        {"VANTA_RTK", 11},
        {"DV_51", 12},
        {"LQD_70", 13},
        {"QUILLON_MX", 14},
        {"TS_ONBOARD", 15},
        {"TS_VR500K", 16},
        {"TS_TSHERON", 17},
        {"GENERIC_WIN_MOBILE6", 18},
        {"NDRS_QLWB", 19},
        {"NDRS_QLWC", 24},
        {"MX71", 20},
        {"Q40", 26},
        {"WIN32", 21},
        {"WIN64", 22},
        {"DV81", 23},
        {"EMULATED", 25},
        {"CSIDL_APPDATA", 26},
        {"CSIDL_BITBUCKET", 10},
        {"CSIDL_CONTROLS", 3},
        {"CSIDL_DESKTOP", 0},
        {"CSIDL_DESKTOPDIRECTORY", 16},
        {"CSIDL_DRIVES", 17},
        {"CSIDL_FAVORITES", 6},
        {"CSIDL_FONTS", 20},
        {"CSIDL_MYMUSIC", 13},
        {"CSIDL_MYPICTURES", 39},
        {"CSIDL_MYVIDEO", 14},
        {"CSIDL_NETHOOD", 19},
        {"CSIDL_NETWORK", 18},
        {"CSIDL_PERSONAL", 5},
        {"CSIDL_PRINTERS", 4},
        {"CSIDL_PROGRAM_FILES", 38},
        {"CSIDL_PROGRAMS", 2},
        {"CSIDL_RECENT", 8},
        {"CSIDL_SENDTO", 9},
        {"CSIDL_STARTMENU", 11},
        {"CSIDL_STARTUP", 7},
        {"CSIDL_TEMPLATES", 21},
        {"CSIDL_WINDOWS", 36},
        {"HKEY_CLASSES_ROOT", 1},
        {"HKEY_CURRENT_USER", 2},
        {"HKEY_LOCAL_MACHINE", 3},
        {"HKEY_USERS", 4},
        {"REG_NONE", 0},
        {"REG_SZ", 1},
        {"REG_EXPAND_SZ", 2},
        {"REG_BINARY", 3},
        {"REG_DWORD", 4},
        {"REG_LINK", 6},
        {"REG_MULTI_SZ", 7},
        {"REG_QWORD", 11},
};

// luaL_testudata answers null for a foreign value instead of raising an error; callers have to
// handle null themselves.
HalAccessLuaWrapper* wrapperOf(lua_State* state, int index)
{
    return static_cast<HalAccessLuaWrapper*>(luaL_testudata(state, index, kClassName));
}

// Upvalue 1 is the method number and upvalue 2 the object. The object is therefore not on the
// stack: scripts call HalOut.copyFile(a, b) with a dot, and a is argument 1. A colon would push
// the object in front and shift every argument.
int callMethod(lua_State* state)
{
    const auto position = static_cast<int>(lua_tointeger(state, lua_upvalueindex(1)) - kMethodBase);
    auto* wrapper = wrapperOf(state, lua_upvalueindex(2));
    int count = 0;
    const hallua::HalMethodEntry* methods = hallua::halMethods(count);
    // The range is checked before the table is indexed, also for the name used in the message
    // below.
    if (position < 0 || position >= count)
        return 0;
    if (!wrapper || !wrapper->hal) {
        DBGCHK(methods[position].name);
        return 0;
    }
    return methods[position].method(state, *wrapper->hal);
}

// Every metamethod checks its object first: scripts can reach them through an object's keys
// ("HalOut.__index") and call them with any value.
int classIndex(lua_State* state)
{
    luaL_checkudata(state, 1, kClassName);
    lua_getmetatable(state, 1);
    lua_pushvalue(state, 2);
    // A raw read keeps the look-up to the metatable's own fields. An unknown key yields nil, and a
    // key such as "__index" yields the metamethod itself.
    lua_rawget(state, -2);
    // The number is on top of the stack and the object is pushed after it, which gives the closure
    // its two upvalues in the order callMethod expects. Every access to a method makes a new
    // closure.
    if (lua_isinteger(state, -1) && lua_tointeger(state, -1) >= kMethodBase) {
        lua_pushvalue(state, 1);
        lua_pushcclosure(state, &callMethod, 2);
    }
    return 1;
}

int classNewIndex(lua_State* state)
{
    const HalAccessLuaWrapper* wrapper = wrapperOf(state, 1);
    if (!wrapper || !wrapper->hal)
        return luaL_error(state, "Internal error, no object given!");
    lua_getmetatable(state, 1);
    lua_pushvalue(state, 2);
    lua_rawget(state, -2);
    // Assigning to a method name raises an error, so a script cannot replace a method for all
    // objects.
    if (lua_isinteger(state, -1) && lua_tointeger(state, -1) >= kMethodBase)
        return luaL_error(state, "Trying to set the method [%s] of class [%s]", lua_tostring(state, 2), kClassName);
    return 0;  // other keys are not stored: the class has no properties
}

int classToString(lua_State* state)
{
    const HalAccessLuaWrapper* wrapper = wrapperOf(state, 1);
    if (!wrapper || !wrapper->hal)
        lua_pushliteral(state, "Empty object");
    else
        lua_pushfstring(state, "%s (%p)", kClassName, static_cast<const void*>(wrapper));
    return 1;
}

// Two objects are equal only when they are the same object: each holds its own record.
int classEquals(lua_State* state)
{
    // A raw comparison is required: one that honours metamethods would call this function again
    // without end.
    lua_pushboolean(state, lua_rawequal(state, 1, 2));
    return 1;
}

// Nothing to release: the record does not own its device access, and Lua frees the record's memory
// itself.
int classCollect(lua_State*)
{
    return 0;
}

// Hal(address): an object over the device access at that address, when it is one of the
// controller's; an object holding none otherwise.
int constructHal(lua_State* state)
{
    // Only a light userdata carries an address; numbers, texts and "Hal" objects count as no
    // address and lead to an empty object.
    void* address = lua_type(state, 1) == LUA_TLIGHTUSERDATA ? lua_touserdata(state, 1) : nullptr;
    HalInterface* hal = nullptr;
    if (address && isScriptDeviceAccess(address))
        hal = static_cast<HalInterface*>(address);
    else
        DBGCHK("Hal() without a device access");
    hallua::pushHalObject(state, hal);
    return 1;
}

// Makes a second object over the same device access. For an empty object or a foreign value it
// returns nothing, whereas Hal() returns an empty object.
int halWrapper(lua_State* state)
{
    const HalAccessLuaWrapper* wrapper = wrapperOf(state, 1);
    if (!wrapper || !wrapper->hal)
        return 0;
    hallua::pushHalObject(state, wrapper->hal);
    return 1;
}

}  // namespace

void registerScriptDeviceAccess(HalInterface* hal)
{
    std::lock_guard<std::mutex> guard(registeredLock());
    if (hal)
        registered().insert(hal);
}

void unregisterScriptDeviceAccess(HalInterface* hal)
{
    std::lock_guard<std::mutex> guard(registeredLock());
    // Erasing through the iterator removes a single entry; erasing by value would drop all
    // registrations of the access at once.
    const auto found = registered().find(hal);
    if (found != registered().end())
        registered().erase(found);
}

ScriptDeviceRegistration::ScriptDeviceRegistration(HalInterface* input, HalInterface* output)
{
    for (HalInterface* hal : {input, output}) {
        if (hal) {
            registerScriptDeviceAccess(hal);
            // Only what was registered is remembered, so the destructor takes back exactly these
            // entries.
            hals_.push_back(hal);
        }
    }
}

ScriptDeviceRegistration::~ScriptDeviceRegistration()
{
    for (HalInterface* hal : hals_)
        unregisterScriptDeviceAccess(hal);
}

bool isScriptDeviceAccess(const void* address)
{
    std::lock_guard<std::mutex> guard(registeredLock());
    return registered().count(address) != 0;
}

namespace hallua {

void registerEnumerators(lua_State* state)
{
    lua_createtable(state, 0, static_cast<int>(std::size(kEnumerators)));
    for (const Enumerator& entry : kEnumerators) {
        lua_pushinteger(state, entry.value);
        lua_setfield(state, -2, entry.name);
    }
    lua_setglobal(state, "Enumerators");
}

void registerHalClass(lua_State* state)
{
    luaL_newmetatable(state, kClassName);
    const luaL_Reg metamethods[] = {{"__gc", &classCollect},  {"__tostring", &classToString}, {"__eq", &classEquals},
                                    {"__index", &classIndex}, {"__newindex", &classNewIndex}, {nullptr, nullptr}};
    luaL_setfuncs(state, metamethods, 0);
    // Out of a script's reach: a "__gc" put into it would run as a finalizer of every object.
    lua_pushboolean(state, 0);
    // Lua's own getmetatable now answers false and setmetatable raises an error for these objects.
    // The C function lua_getmetatable ignores the field, so the metamethods above still reach the
    // class.
    lua_setfield(state, -2, "__metatable");
    int count = 0;
    const HalMethodEntry* methods = halMethods(count);
    for (int i = 0; i < count; ++i) {
        lua_pushinteger(state, kMethodBase + i);
        lua_setfield(state, -2, methods[i].name);
    }
    // The registry keeps the metatable alive after it leaves the stack.
    lua_pop(state, 1);
    lua_pushcfunction(state, &constructHal);
    lua_setglobal(state, "Hal");
    lua_pushcfunction(state, &halWrapper);
    lua_setglobal(state, "HalWrapper");
}

void pushHalObject(lua_State* state, HalInterface* hal)
{
    auto* wrapper = static_cast<HalAccessLuaWrapper*>(lua_newuserdata(state, sizeof(HalAccessLuaWrapper)));
    // New userdata memory is uninitialised, so the pointer is set before the metatable makes the
    // object usable.
    wrapper->hal = hal;
    luaL_setmetatable(state, kClassName);
}

HalInterface* halOfGlobal(lua_State* state, const char* name)
{
    lua_getglobal(state, name);
    const HalAccessLuaWrapper* wrapper = wrapperOf(state, -1);
    HalInterface* hal = wrapper ? wrapper->hal : nullptr;
    // Taking the object off the stack does not endanger it, since the global still refers to it;
    // the pointer returned is the device access, not the record.
    lua_pop(state, 1);
    return hal;
}

bool lookupEnumerator(lua_State* state, const CString& name, std::int64_t& value)
{
    bool found = false;
    if (lua_getglobal(state, "Enumerators") == LUA_TTABLE) {
        luatext::push(state, name);
        if (lua_gettable(state, -2) == LUA_TNUMBER) {
            value = static_cast<std::int64_t>(lua_tointeger(state, -1));
            // A float with a whole value is accepted: 2.0 gives 2. For 2.5 lua_tointeger answers
            // 0, which differs from 2.5, so the name counts as not found although value has been
            // overwritten.
            found = lua_isinteger(state, -1) || lua_tonumber(state, -1) == static_cast<lua_Number>(value);
        }
        lua_pop(state, 1);
    }
    // lua_getglobal pushes something even when the global is missing, so this pop is needed on
    // both paths.
    lua_pop(state, 1);
    return found;
}

}  // namespace hallua
