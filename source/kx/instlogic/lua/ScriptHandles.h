// The handles a script holds open: files and registry keys of its "Hal" objects and the streams
// of its io library. A script state holds at most kMaxOpenHandles of them at once, and the files
// and keys it leaves open are closed when the state closes (its streams close with their objects).
#pragma once

#include <cstdint>

struct lua_State;
class HalInterface;

namespace scripthandles {

inline constexpr int kMaxOpenHandles = 256;

enum class Kind : std::uint8_t { File = 1, RegistryKey = 2 };

// Called before a handle is opened: raises the script error "too many open handles (256)" when the
// state holds as many already, after a collection has closed the streams nothing refers to.
void admit(lua_State* state);
// Records a handle the device access `hal` has just opened, after admit.
void keep(lua_State* state, Kind kind, HalInterface& hal, std::uint32_t value);
// True when the state holds the handle open.
bool holds(lua_State* state, Kind kind, std::uint32_t value);
// Drops the record of a handle the script closes; false when the state does not hold it.
bool forget(lua_State* state, Kind kind, std::uint32_t value);

// An io stream opened (after admit) and closed.
void keepStream(lua_State* state);
void forgetStream(lua_State* state);

}  // namespace scripthandles
