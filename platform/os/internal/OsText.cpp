/*
 * Folds and compares unit by unit through towupperDevice, so a surrogate pair is never joined.
 */
#include "platform/os/internal/OsText.h"

#include "platform/base/CString.h"

namespace platform {

std::u16string foldCase(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& ch : out)
        ch = towupperDevice(ch);
    return out;
}

bool equalNoCase(std::u16string_view a, std::u16string_view b)
{
    // Folding keeps the length, so unequal sizes already settle it.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && towupperDevice(a[i]) != towupperDevice(b[i]))
            return false;
    }
    return true;
}

}  // namespace platform
