/*
 * Converts between the UTF-16 of CString and the byte strings of Lua or the ANSI code page. Text
 * goes to Lua as UTF-8; coming back, it is tried as UTF-8 first and as ANSI second.
 */
#include "source/kx/instlogic/lua/LuaText.h"

#include <lua.hpp>

#include "platform/base/CodePage.h"
#include "platform/base/Utf8.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace luatext {

std::string toLua(const CString& text)
{
    return platform::utf16ToUtf8Lossy(text.str());
}

CString fromLua(std::string_view text)
{
    std::u16string wide;
    // Bytes that are not UTF-8, such as a lone 0xE9, fall through to the ANSI code page.
    if (platform::utf8ToUtf16(text, wide))
        return CString(std::move(wide));
    const int length = static_cast<int>(text.size());
    const int units = multiByteToWideLength(text.data(), length, CP_ACP);
    if (units <= 0)
        return CString();
    std::u16string ansi(static_cast<size_t>(units), u'\0');
    // A count other than the measured one gives an empty string, not a partly filled one.
    if (multiByteToWide(ansi.data(), units, text.data(), length, CP_ACP) != units)
        return CString();
    return CString(std::move(ansi));
}

std::string toAnsi(const CString& text)
{
    const int bytes = wideToMultiByteLength(text.GetString(), text.GetLength(), CP_ACP);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    if (wideToMultiByte(out.data(), bytes, text.GetString(), text.GetLength(), CP_ACP) != bytes)
        return std::string();
    return out;
}

CString argument(lua_State* state, int index)
{
    // Other types give an empty string without a Lua error; a number is turned into a string in
    // its stack slot.
    const int type = lua_type(state, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return CString();
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return fromLua(std::string_view(text, length));
}

void push(lua_State* state, const CString& text)
{
    const std::string utf8 = toLua(text);
    lua_pushlstring(state, utf8.data(), utf8.size());
}

}  // namespace luatext
