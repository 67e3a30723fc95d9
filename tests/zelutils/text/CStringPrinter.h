// Shows a CString as UTF-8 text in test failure messages.
#pragma once

#include <ostream>

#include "platform/base/CString.h"
#include "zellibs/zelutils/text/TextEncoding.h"

inline void PrintTo(const CString& text, std::ostream* os)
{
    *os << '"' << toUtf8(text) << '"';
}
