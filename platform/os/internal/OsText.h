// Text helpers of the OS layer: UTF-8 (host names, files) to and from UTF-16 (device text),
// and the device's case-blind comparison of names.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/CaseMapping.h"
#include "platform/base/Utf8.h"
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace platform {

// The UTF-8 conversions (utf8ToUtf16, utf16ToUtf8, utf16ToUtf8Lossy) come from platform/base/Utf8.h.

// Name comparison as the device does it: each UTF-16 unit folded with the device's case mapping.
using ::equalNoCase;
using ::foldCase;

// A text answer into a caller's buffer as the locale calls give it: the units written with the NUL;
// with a size of 0 the units needed; 0 with ERROR_INSUFFICIENT_BUFFER when it does not fit.
inline int copyTextOut(std::u16string_view text, WCHAR* data, int size)
{
    const int needed = static_cast<int>(text.size()) + 1;
    if (size == 0)
        return needed;
    if (size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    text.copy(data, text.size());
    data[text.size()] = u'\0';
    return needed;
}

}  // namespace platform
