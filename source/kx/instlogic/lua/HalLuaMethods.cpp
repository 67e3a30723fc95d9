// The methods of the script class "Hal": each a thin translation between Lua values and one
// operation of the device access. 64-bit sizes and times are cut to their low 32 bits.
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include <lua.hpp>

#include "platform/os/files/FileApi.h"
#include "platform/os/registry/Registry.h"
#include "source/kx/core/hal/HalFileHelpers.h"
#include "source/kx/core/hal/HalFolderWalk.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/lua/HalLuaClass.h"
#include "source/kx/instlogic/lua/InstallScriptHost.h"
#include "source/kx/instlogic/lua/LuaSandbox.h"
#include "source/kx/instlogic/lua/LuaText.h"
#include "source/kx/instlogic/lua/ScriptHandles.h"
#include "zellibs/zelutils/log/Log.h"

namespace {

using hallua::lookupEnumerator;
using scripthandles::Kind;

CString text(lua_State* s, int i)
{
    return luatext::argument(s, i);
}
// Follows Lua's idea of truth: only nil, false and a missing argument are false. A script that
// passes 0 switches the flag on.
bool flag(lua_State* s, int i)
{
    return lua_toboolean(s, i) != 0;
}
// A number argument; a float is cut toward zero, anything else (or out of range) is 0.
lua_Integer number(lua_State* s, int i)
{
    if (lua_isinteger(s, i))
        return lua_tointeger(s, i);
    // lua_tonumber also converts numeric text, so "2.9" gives 2 and -2.9 gives -2. NaN fails both
    // comparisons and ends as 0; the limits stay just inside the 64-bit range that the cast can
    // take.
    const lua_Number value = lua_tonumber(s, i);
    return value > -9.2e18 && value < 9.2e18 ? static_cast<lua_Integer>(value) : 0;
}

// Returns 1 for the one value pushed. Methods with more results push those first and return their
// count plus this call, which makes the success flag the last result.
int pushOk(lua_State* s, bool ok)
{
    lua_pushboolean(s, ok);
    return 1;
}

// A size of 5 GiB (5368709120) reaches the script as 1073741824. The value passes through an
// unsigned type, so it is never negative.
void pushLow32(lua_State* s, std::uint64_t value)
{
    lua_pushinteger(s, static_cast<lua_Integer>(static_cast<std::uint32_t>(value)));
}

// Both 0 and HAL_NO_FILE mean that there is no file.
bool usable(HalFileHandle file)
{
    return file != 0 && file != HAL_NO_FILE;
}

// The file of the argument when the script holds it open; HAL_NO_FILE for any other value, so
// that a handle the script closed reaches no file the installer opened since under its number.
HalFileHandle fileHandle(lua_State* s, int i)
{
    // Handles travel through Lua as light userdata whose address is the handle number. A value
    // that is no userdata reads as null and so as handle 0.
    const auto file = static_cast<HalFileHandle>(reinterpret_cast<std::intptr_t>(lua_touserdata(s, i)));
    return scripthandles::holds(s, Kind::File, static_cast<std::uint32_t>(file)) ? file : HAL_NO_FILE;
}

// The registry key of the argument when the script holds it open; 0 (no key) otherwise.
HalRegKey regKey(lua_State* s, int i)
{
    const auto key = static_cast<HalRegKey>(reinterpret_cast<std::uintptr_t>(lua_touserdata(s, i)));
    return scripthandles::holds(s, Kind::RegistryKey, key) ? key : 0;
}

// The reverse of regKey: the key number becomes the address of a light userdata, which the script
// can only hand back.
void pushRegKey(lua_State* s, HalRegKey key)
{
    lua_pushlightuserdata(s, reinterpret_cast<void*>(static_cast<std::uintptr_t>(key)));
}

std::shared_ptr<HalInterface> borrowed(HalInterface& hal)
{
    // The aliasing constructor with an empty owner makes a pointer that counts nothing and deletes
    // nothing. It serves helpers that want a shared pointer, and must not be kept beyond the call.
    return std::shared_ptr<HalInterface>(std::shared_ptr<HalInterface>(), &hal);
}

// A registry root, key path and view from arguments first, first+1 and first+2.
struct KeyPlace {
    HalRegKey root = 0;
    CString path;
    DWORD view = 0;
};

// Root and view are names from Enumerators, not numbers. The place is filled only after both have
// resolved; on false the callers return no results at all, which a script sees as nil rather than
// false.
bool keyPlace(lua_State* s, int first, KeyPlace& place)
{
    std::int64_t root = 0;
    std::int64_t view = 0;
    if (!lookupEnumerator(s, text(s, first), root) || root < 1 || root > 4 ||
        !lookupEnumerator(s, text(s, first + 2), view))
        return false;
    // The root constants follow each other in the order of the enumerators: HKEY_LOCAL_MACHINE is
    // 3 and gives HAL_HKEY_CLASSES_ROOT + 2. The range check above keeps the sum within the four
    // roots.
    place.root = HAL_HKEY_CLASSES_ROOT + static_cast<HalRegKey>(root - 1);
    place.path = text(s, first + 1);
    place.view = static_cast<DWORD>(view);
    return true;
}

// Gives the same names that Enumerators uses for these types, so a script can look the number up
// again. Types without a name there, such as 5, give an empty text.
const char* registryTypeName(DWORD type)
{
    switch (type) {
    case 0:
        return "REG_NONE";
    case 1:
        return "REG_SZ";
    case 2:
        return "REG_EXPAND_SZ";
    case 3:
        return "REG_BINARY";
    case 4:
        return "REG_DWORD";
    case 6:
        return "REG_LINK";
    case 7:
        return "REG_MULTI_SZ";
    case 11:
        return "REG_QWORD";
    default:
        return "";
    }
}

int copyFile(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.copyFile(text(s, 1), text(s, 2), flag(s, 3)));
}
int moveFile(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.moveFile(text(s, 1), text(s, 2)));
}
int moveFileEx(lua_State* s, HalInterface& h)
{
    // A missing third argument reads as 0, that is, no flags.
    return pushOk(s, h.moveFileEx(text(s, 1), text(s, 2), static_cast<DWORD>(number(s, 3))));
}
int deleteFile(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.deleteFile(text(s, 1)));
}

int getFileSize(lua_State* s, HalInterface& h)
{
    std::uint64_t size = 0;
    const bool ok = h.getFileSize(text(s, 1), size);
    // The size is pushed even when the call failed, so a script has to look at the second result
    // before it uses the first.
    pushLow32(s, size);
    return 1 + pushOk(s, ok);
}

int getFileVersion(lua_State* s, HalInterface& h)
{
    DWORD v[4] = {};
    const bool ok = h.getFileVersion(text(s, 1), v[0], v[1], v[2], v[3]);
    for (DWORD part : v)
        lua_pushinteger(s, part);
    // Five results: the four version parts in order, then the success flag.
    return 4 + pushOk(s, ok);
}

int createDirectory(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.createDirectory(text(s, 1)));
}
int createDirectoryRec(lua_State* s, HalInterface& h)
{
    // The leading :: is needed. Without it the name would find the function being defined here
    // instead of the global helper.
    return pushOk(s, ::createDirectoryRec(h, text(s, 1)));
}
int removeDirectory(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.removeDirectory(text(s, 1)));
}
int deleteTree(lua_State* s, HalInterface& h)
{
    return pushOk(s, ::deleteTree(borrowed(h), text(s, 1), nullptr));
}
int createSymbolicLink(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.createSymbolicLink(text(s, 1), text(s, 2), flag(s, 3)));
}

int executeProcess(lua_State* s, HalInterface& h)
{
    const CString application = text(s, 1);
    const CString commandLine = text(s, 2);
    const DWORD flags = lua_gettop(s) < 3 ? 0 : static_cast<DWORD>(number(s, 3));
    DWORD exitCode = 0;
    bool ok = false;
    {
        // The wait covers the process call alone and ends before the error is read and the line is
        // logged.
        const ScriptWait wait(s);
        ok = h.executeProcess(application, commandLine, flags, exitCode);
    }
    // A program that did not start answers with the start's error, so that neither the log nor a
    // script that reads only the code takes the failure for an exit code of 0.
    if (!ok)
        exitCode = h.getLastError();
    // Written after the code is settled, so the log and the script get the same number.
    LogPrintf(u"Execute process %s: %s %s @@ exit_code=%u", ok ? u"succeeded" : u"failed", application.GetString(),
              commandLine.GetString(), exitCode);
    lua_pushinteger(s, exitCode);
    return 1 + pushOk(s, ok);
}

int checkProcessActive(lua_State* s, HalInterface& h)
{
    // Starts as false, so a failed query can look like an inactive process; only the second result
    // tells the two apart.
    bool active = false;
    const bool ok = h.checkProcessActive(text(s, 1), active);
    lua_pushboolean(s, active);
    return 1 + pushOk(s, ok);
}

int getStoreInformation(lua_State* s, HalInterface& h)
{
    std::uint64_t total = 0;
    std::uint64_t free = 0;
    const bool ok = h.getStoreInformation(text(s, 1), total, free);
    // Both amounts are cut to 32 bits: 10 GiB (10737418240) arrives as 2147483648. Scripts cannot
    // compare large stores by these numbers.
    pushLow32(s, total);
    pushLow32(s, free);
    return 2 + pushOk(s, ok);
}

int getDeviceType(lua_State* s, HalInterface& h)
{
    DeviceCode code = DeviceCode::None;
    // The script receives names instead of numbers. The detection result is a name too, so this
    // method has no success flag; a code without a name arrives as an empty text.
    const DetectionResult result = h.getDeviceType(code, flag(s, 1));
    const CString codeName = deviceCodeName(code);
    const CString resultName = detectionResultName(result);
    if (codeName.IsEmpty() || resultName.IsEmpty())
        DBGCHK("");
    luatext::push(s, codeName);
    luatext::push(s, resultName);
    return 2;
}

int getOSVersion(lua_State* s, HalInterface& h)
{
    DWORD major = 0, minor = 0, third = 0;
    BYTE server = 0;
    const bool ok = h.getOSVersion(major, minor, third, server);
    lua_pushinteger(s, major);
    lua_pushinteger(s, minor);
    lua_pushinteger(s, third);
    // The server byte is reduced to a boolean, whatever its value, and the success flag follows as
    // fifth result.
    lua_pushboolean(s, server != 0);
    return 4 + pushOk(s, ok);
}

int is64bitOS(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.is64bitOS());
}

int getSpecialFolderPath(lua_State* s, HalInterface& h)
{
    std::int64_t folder = 0;
    // The argument is an enumerator name such as CSIDL_FONTS, which resolves to 20. An unknown
    // name returns nothing, while a folder that cannot be found returns a path and false.
    if (!lookupEnumerator(s, text(s, 1), folder))
        return 0;
    CString path;
    const bool ok = h.getSpecialFolderPath(static_cast<int>(folder), path);
    luatext::push(s, path);
    return 1 + pushOk(s, ok);
}

int getTempPath(lua_State* s, HalInterface& h)
{
    CString path;
    const bool ok = h.getTempPath(path);
    luatext::push(s, path);
    return 1 + pushOk(s, ok);
}

int getProgramPath(lua_State* s, HalInterface& h)
{
    CString path;
    // The script gets what the call returns; path is only the storage the call needs. There is no
    // success flag.
    luatext::push(s, h.getProgramPath(path, text(s, 1)));
    return 1;
}

int getPredefinedInstallPath(lua_State* s, HalInterface& h)
{
    CString path;
    luatext::push(s, h.getPredefinedInstallPath(path, flag(s, 1)));
    return 1;
}

int getInstallerPath(lua_State* s, HalInterface& h)
{
    CString path;
    luatext::push(s, h.getInstallerPath(path));
    return 1;
}

int getLastError(lua_State* s, HalInterface& h)
{
    lua_pushinteger(s, h.getLastError());
    return 1;
}

int getFileTimes(lua_State* s, HalInterface& h)
{
    std::uint64_t times[3] = {};
    // A null pointer tells the device access that this time is not wanted. The script still gets
    // all three places, with 0 for a time it did not ask for.
    const bool ok = h.getFileTimes(text(s, 1), flag(s, 2) ? &times[0] : nullptr, flag(s, 3) ? &times[1] : nullptr,
                                   flag(s, 4) ? &times[2] : nullptr);
    for (std::uint64_t time : times)
        pushLow32(s, time);
    return 3 + pushOk(s, ok);
}

int setFileTimes(lua_State* s, HalInterface& h)
{
    std::uint64_t times[3] = {};
    const std::uint64_t* given[3] = {};
    for (int i = 0; i < 3; ++i) {
        // A script's time is a 32-bit value, widened with its sign; 0 leaves the time alone.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(number(s, 2 + i)));
        // The given pointers refer into the times array, which therefore has to live until the
        // call below. A value of -1 widens to 0xFFFFFFFFFFFFFFFF; a missing argument reads as 0
        // and its pointer stays null.
        if (value != 0) {
            times[i] = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
            given[i] = &times[i];
        }
    }
    return pushOk(s, h.setFileTimes(text(s, 1), given[0], given[1], given[2]));
}

int exists(lua_State* s, HalInterface& h)
{
    bool folder = false;
    const bool ok = h.exists(text(s, 1), &folder);
    // Here the success flag comes first and the folder flag second, unlike the methods that end
    // with their success flag.
    lua_pushboolean(s, ok);
    lua_pushboolean(s, folder);
    return 2;
}

int regCreateKey(lua_State* s, HalInterface& h)
{
    scripthandles::admit(s);  // may raise: before anything that needs destroying
    KeyPlace place;
    if (!keyPlace(s, 1, place))
        return 0;
    HalRegKey key = 0;
    const bool ok = h.regCreateKey(place.root, place.path, place.view, key);
    // Only a key that was really opened is recorded. regKey later accepts recorded keys alone, so
    // a key that is not kept here would be useless to the script.
    if (ok)
        scripthandles::keep(s, Kind::RegistryKey, h, key);
    pushRegKey(s, key);
    return 1 + pushOk(s, ok);
}

int regOpenKey(lua_State* s, HalInterface& h)
{
    scripthandles::admit(s);  // may raise: before anything that needs destroying
    KeyPlace place;
    std::int64_t access = 0;
    // The fourth argument is again a name: READ_ONLY resolves to 0 and WRITE to 1. An unknown name
    // returns nothing and opens no key.
    if (!keyPlace(s, 1, place) || !lookupEnumerator(s, text(s, 4), access))
        return 0;
    HalRegKey key = 0;
    const bool ok = h.regOpenKey(place.root, place.path, place.view, static_cast<int>(access), key);
    if (ok)
        scripthandles::keep(s, Kind::RegistryKey, h, key);
    pushRegKey(s, key);
    return 1 + pushOk(s, ok);
}

int regKeyIsEmpty(lua_State* s, HalInterface& h)
{
    KeyPlace place;
    if (!keyPlace(s, 1, place))
        return 0;
    // Starts as true, so the first result means something only when the second is true.
    bool empty = true;
    const bool ok = h.regKeyIsEmpty(place.root, place.path, place.view, empty);
    lua_pushboolean(s, empty);
    return 1 + pushOk(s, ok);
}

int regEnumKeys(lua_State* s, HalInterface& h)
{
    CString name, className;
    // A key the script does not hold goes in as 0. The index is passed on as given, with a missing
    // one read as 0.
    const bool ok = h.regEnumKeys(regKey(s, 1), static_cast<DWORD>(number(s, 2)), name, className);
    luatext::push(s, name);
    luatext::push(s, className);
    return 2 + pushOk(s, ok);
}

int regEnumValues(lua_State* s, HalInterface& h)
{
    CString name;
    DWORD type = 0;
    const bool ok = h.regEnumValues(regKey(s, 1), static_cast<DWORD>(number(s, 2)), name, type);
    luatext::push(s, name);
    // The type is given as a name, so 4 arrives as "REG_DWORD"; a type without a name arrives as
    // an empty text.
    lua_pushstring(s, registryTypeName(type));
    return 2 + pushOk(s, ok);
}

int regDeleteKey(lua_State* s, HalInterface& h)
{
    KeyPlace place;
    if (!keyPlace(s, 1, place))
        return 0;
    // Works from root, path and view and needs no open key, in contrast to regDeleteValue, which
    // takes a key from regCreateKey or regOpenKey.
    return pushOk(s, h.regDeleteKey(place.root, place.path, place.view));
}

int regDeleteValue(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.regDeleteValue(regKey(s, 1), text(s, 2)));
}
int regCloseKey(lua_State* s, HalInterface& h)
{
    // The key is resolved before it is forgotten, since regKey would answer 0 afterwards. The
    // record goes before the key is closed, so it cannot outlive the key and match a later one
    // with the same number.
    const HalRegKey key = regKey(s, 1);
    scripthandles::forget(s, Kind::RegistryKey, key);
    return pushOk(s, h.regCloseKey(key));
}
int reboot(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.reboot());
}
int reconnect(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.reconnect());
}

// Reads the value named by arguments 1 to 4 (root, key path, view, value name) from a key opened
// for reading; nothing when a name does not resolve, else whether the read succeeded.
std::optional<bool> readNamedValue(lua_State* s, HalInterface& h, std::vector<BYTE>& data, DWORD& type)
{
    KeyPlace place;
    if (!keyPlace(s, 1, place))
        return std::nullopt;
    HalRegKey key = 0;
    // The 0 asks for read access, the value of READ_ONLY. The key is opened and closed within this
    // function and never shown to the script, so it is not recorded as a script handle.
    if (!h.regOpenKey(place.root, place.path, place.view, 0, key))
        return false;
    const CString name = text(s, 4);
    DWORD size = 0;
    // The first query has no buffer and only learns the size; the second fills the buffer. An
    // empty value gives a size of 0 and an empty vector.
    bool ok = h.regQueryValue(key, name, type, nullptr, size);
    if (ok) {
        data.assign(size, 0);
        ok = h.regQueryValue(key, name, type, data.data(), size);
        // Trims the buffer to the size that the second query reports, and leaves no bytes behind
        // when that query failed.
        data.resize(ok ? size : 0);
    }
    h.regCloseKey(key);
    return ok;
}

int readRegistryStringValue(lua_State* s, HalInterface& h)
{
    std::vector<BYTE> data;
    DWORD type = 0;
    const std::optional<bool> read = readNamedValue(s, h, data, type);
    if (!read)
        return 0;
    // A value of another type counts as a failure: the script then gets an empty text and false,
    // not a conversion.
    const bool ok = *read && (type == REG_SZ || type == REG_EXPAND_SZ);
    std::u16string value;
    // Each pair of bytes forms one UTF-16 unit, low byte first: 41 00 gives "A". A single byte
    // left at the end is dropped, so 5 bytes give two units.
    for (size_t i = 0; ok && i + 1 < data.size(); i += 2)
        value.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    // Stored texts usually carry their terminating zero, which must not become part of the Lua
    // string. Whatever follows the first zero is cut off as well.
    if (const size_t end = value.find(u'\0'); end != std::u16string::npos)
        value.resize(end);
    luatext::push(s, CString(value));
    return 1 + pushOk(s, ok);
}

int readRegistryDwordValue(lua_State* s, HalInterface& h)
{
    std::vector<BYTE> data;
    DWORD type = 0;
    const std::optional<bool> read = readNamedValue(s, h, data, type);
    if (!read)
        return 0;
    // Besides the type the length must be exactly 4, since the next line reads four bytes without
    // further checks.
    const bool ok = *read && type == REG_DWORD && data.size() == 4;
    // Low byte first: 01 02 00 00 gives 513. The top byte is widened to DWORD before the shift,
    // because as an int a byte of 128 or more would run into the sign bit.
    const DWORD value = ok ? (data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<DWORD>(data[3]) << 24)) : 0;
    lua_pushinteger(s, value);
    return 1 + pushOk(s, ok);
}

// Writes the value named by arguments 1 to 4 into a created or opened key: ok, or nothing when a
// name does not resolve.
int writeNamedValue(lua_State* s, HalInterface& h, DWORD type, const std::vector<BYTE>& data)
{
    KeyPlace place;
    if (!keyPlace(s, 1, place))
        return 0;
    HalRegKey key = 0;
    // Creating the key also serves to open it, so a script can write a value without preparing its
    // key. The key is closed again whether or not the value was set.
    bool ok = h.regCreateKey(place.root, place.path, place.view, key);
    if (ok) {
        ok = h.regSetValue(key, text(s, 4), type, data.data(), static_cast<DWORD>(data.size()));
        h.regCloseKey(key);
    }
    return pushOk(s, ok);
}

int writeRegistryStringValue(lua_State* s, HalInterface& h)
{
    const CString value = text(s, 5);
    std::vector<BYTE> data;
    // Builds the UTF-16 bytes, low byte first, and ends them with a two-byte zero that counts
    // towards the size: "Hi" becomes 48 00 69 00 00 00, six bytes.
    for (char16_t unit : value.str()) {
        data.push_back(static_cast<BYTE>(unit & 0xFF));
        data.push_back(static_cast<BYTE>(unit >> 8));
    }
    data.push_back(0);
    data.push_back(0);
    return writeNamedValue(s, h, REG_SZ, data);
}

int writeRegistryDwordValue(lua_State* s, HalInterface& h)
{
    // The number is taken modulo 2^32, so -1 and 4294967295 both store FF FF FF FF, and 258 is
    // stored as 02 01 00 00.
    const auto value = static_cast<DWORD>(number(s, 5));
    const std::vector<BYTE> data {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                                  static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    return writeNamedValue(s, h, REG_DWORD, data);
}

int writeIniKey(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.writeIniKey(text(s, 1), text(s, 2), text(s, 3), text(s, 4)));
}

int openFile(lua_State* s, HalInterface& h)
{
    // Both arguments are required, because a missing second one would read as false and open the
    // file for writing.
    if (lua_gettop(s) < 2)
        return 0;
    scripthandles::admit(s);  // may raise: before anything that needs destroying
    const HalFileHandle file = flag(s, 2) ? h.openForRead(text(s, 1)) : h.openForWrite(text(s, 1));
    // A failed open is not recorded, but its handle is still returned. fileHandle later turns it
    // into HAL_NO_FILE, so the other file methods do nothing with it.
    if (usable(file))
        scripthandles::keep(s, Kind::File, h, static_cast<std::uint32_t>(file));
    lua_pushlightuserdata(s, reinterpret_cast<void*>(static_cast<std::intptr_t>(file)));
    return 1;
}

int closeFile(lua_State* s, HalInterface& h)
{
    const HalFileHandle file = fileHandle(s, 1);
    // Needs exactly one argument and a file that the script still holds; closing the same handle
    // twice is therefore harmless. The record is dropped before the file is closed, as in
    // regCloseKey.
    if (lua_gettop(s) == 1 && usable(file)) {
        scripthandles::forget(s, Kind::File, static_cast<std::uint32_t>(file));
        h.closeFile(file);
    }
    return 0;
}

int writeTextFile(lua_State* s, HalInterface& h)
{
    if (lua_gettop(s) < 2 || !usable(fileHandle(s, 1)))
        return 0;
    // The text is written in the ANSI code page and no line end is added, so a script has to
    // supply its own. The outcome of the write is not reported to the script.
    const std::string bytes = luatext::toAnsi(text(s, 2));
    if (!bytes.empty())
        h.write(fileHandle(s, 1), bytes.data(), static_cast<DWORD>(bytes.size()));
    return 0;
}

// One line, read a block at a time into the state's own memory (so the memory cap holds for a
// file without line ends); the run's bounds are looked at between blocks. The handle is left
// just past the line feed, as if the line had been read byte by byte.
int readTextFile(lua_State* s, HalInterface& h)
{
    if (lua_gettop(s) < 1)
        return 0;
    const HalFileHandle file = fileHandle(s, 1);
    luaL_Buffer line;
    // From here on the buffer may keep a value on top of the Lua stack, so whatever runs inside
    // the loop has to leave the stack as it found it.
    luaL_buffinit(s, &line);
    char block[16384];
    while (usable(file)) {
        chargeScriptWork(s);
        // End of file (0) and a read error (negative) both end the line with what was gathered so
        // far. An empty line, the end of the file and an unusable handle all give an empty text.
        const std::int32_t got = h.read(file, block, sizeof(block));
        if (got <= 0)
            break;
        const auto* end = static_cast<const char*>(std::memchr(block, '\n', static_cast<std::size_t>(got)));
        // The line feed is not part of the result, but a carriage return in front of it is.
        // Without a line feed the whole block is added and the loop goes on.
        luaL_addlstring(&line, block, end ? static_cast<std::size_t>(end - block) : static_cast<std::size_t>(got));
        if (end) {
            // With 100 bytes read and the line feed at offset 9 this gives 10 - 100 = -90, the
            // distance back to the next line. It is 0 when the line feed ended the block, and then
            // no seek is needed.
            const std::int64_t back = (end + 1) - (block + got);
            // The distance is split into a low and a signed high half: -90 becomes 0xFFFFFFA6 and
            // -1. A failed seek is only logged; the line is still returned, but the next read
            // starts further on.
            if (back != 0 && !h.seek(file, FILE_CURRENT, static_cast<DWORD>(back), static_cast<LONG>(back >> 32), nullptr))
                LogPrintf(u"readTextFile: the file cannot be set back past its line (error %u)", h.getLastError());
            break;
        }
    }
    luaL_pushresult(&line);
    return 1;
}

int setFileForEveryone(lua_State* s, HalInterface& h)
{
    return pushOk(s, h.setFileForEveryone(text(s, 1), false));
}

// A method's row is its number: registerHalClass stores 256 plus the row and callMethod uses it as
// the index. Both read this one table, so a new row needs no other registration.
constexpr hallua::HalMethodEntry kMethods[] = {
        {"copyFile", &copyFile},
        {"moveFile", &moveFile},
        {"moveFileEx", &moveFileEx},
        {"deleteFile", &deleteFile},
        {"getFileSize", &getFileSize},
        {"getFileVersion", &getFileVersion},
        {"createDirectory", &createDirectory},
        {"createDirectoryRec", &createDirectoryRec},
        {"removeDirectory", &removeDirectory},
        {"deleteTree", &deleteTree},
        {"createSymbolicLink", &createSymbolicLink},
        {"executeProcess", &executeProcess},
        {"checkProcessActive", &checkProcessActive},
        {"getStoreInformation", &getStoreInformation},
        {"getDeviceType", &getDeviceType},
        {"getOSVersion", &getOSVersion},
        {"is64bitOS", &is64bitOS},
        {"getSpecialFolderPath", &getSpecialFolderPath},
        {"getTempPath", &getTempPath},
        {"getProgramPath", &getProgramPath},
        {"getPredefinedInstallPath", &getPredefinedInstallPath},
        {"getInstallerPath", &getInstallerPath},
        {"getLastError", &getLastError},
        {"getFileTimes", &getFileTimes},
        {"setFileTimes", &setFileTimes},
        {"exists", &exists},
        {"regCreateKey", &regCreateKey},
        {"regOpenKey", &regOpenKey},
        {"regKeyIsEmpty", &regKeyIsEmpty},
        {"regEnumKeys", &regEnumKeys},
        {"regEnumValues", &regEnumValues},
        {"regDeleteKey", &regDeleteKey},
        {"regDeleteValue", &regDeleteValue},
        {"regCloseKey", &regCloseKey},
        {"reboot", &reboot},
        {"reconnect", &reconnect},
        {"readRegistryStringValue", &readRegistryStringValue},
        {"readRegistryDwordValue", &readRegistryDwordValue},
        {"writeRegistryStringValue", &writeRegistryStringValue},
        {"writeRegistryDwordValue", &writeRegistryDwordValue},
        {"writeIniKey", &writeIniKey},
        {"openFile", &openFile},
        {"closeFile", &closeFile},
        {"writeTextFile", &writeTextFile},
        {"readTextFile", &readTextFile},
        {"setFileForEveryone", &setFileForEveryone},
};

}  // namespace

const hallua::HalMethodEntry* hallua::halMethods(int& count)
{
    // The count is taken from the table itself and follows when rows are added or removed.
    count = static_cast<int>(std::size(kMethods));
    return kMethods;
}
