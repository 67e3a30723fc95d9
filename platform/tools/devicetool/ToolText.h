// Text helpers of the helper program: UTF-8 and UTF-16 through the platform's conversions, and
// names compared without regard to case as the device compares them.
#pragma once

#include <string>
#include <string_view>

namespace devicetool {

std::u16string fromUtf8(std::string_view text);
std::string toUtf8(std::u16string_view text);
bool equalsNoCase(std::string_view a, std::string_view b);

}  // namespace devicetool
