// Texts crossing between Lua and the installer: scripts see UTF-8; what they hand back is read
// as UTF-8 and, when it is not valid UTF-8, in the device's ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/CString.h"

struct lua_State;

namespace luatext {

std::string toLua(const CString& text);            // UTF-8; a lone surrogate becomes U+FFFD
CString fromLua(std::string_view text);            // UTF-8, else the ANSI code page
std::string toAnsi(const CString& text);           // the ANSI code page; empty when it cannot
CString argument(lua_State* state, int index);     // a string or number argument, else empty text
void push(lua_State* state, const CString& text);  // pushes the text as a UTF-8 string

}  // namespace luatext
