// Text helpers of the OS layer: UTF-8 (host names, files) to and from UTF-16 (device text),
// and the device's case-blind comparison of names.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/CaseMapping.h"
#include "platform/base/Utf8.h"

namespace platform {

// The UTF-8 conversions (utf8ToUtf16, utf16ToUtf8, utf16ToUtf8Lossy) come from platform/base/Utf8.h.

// Name comparison as the device does it: each UTF-16 unit folded with the device's case mapping.
using ::equalNoCase;
using ::foldCase;

}  // namespace platform
