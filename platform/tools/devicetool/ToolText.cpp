#include "platform/tools/devicetool/ToolText.h"

#include "platform/base/CaseMapping.h"
#include "platform/base/Utf8.h"

namespace devicetool {

std::u16string fromUtf8(std::string_view text)
{
    std::u16string out;
    // Our arguments and expat's texts are well-formed UTF-8; anything after an ill-formed
    // sequence is dropped.
    platform::utf8ToUtf16(text, out);
    return out;
}

std::string toUtf8(std::u16string_view text)
{
    return platform::utf16ToUtf8Lossy(text);
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    return equalNoCase(fromUtf8(a), fromUtf8(b));
}

}  // namespace devicetool
