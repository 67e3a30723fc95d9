// The separators of device paths: both "\" and "/" separate path components.
#pragma once

namespace platform {

// For searches such as find_last_of.
inline constexpr char16_t kPathSeparators[] = u"\\/";

constexpr bool isPathSeparator(char16_t ch)
{
    return ch == u'\\' || ch == u'/';
}

}  // namespace platform
