// The contrast of two colours as a reader sees it: the ratio of their relative luminances (each
// plus 0.05), from 1 (the same) to 21 (black on white). Text wants 4.5 or more, a glyph 3.
#pragma once

#include <algorithm>
#include <cmath>

#include "platform/ui/UiTypes.h"

namespace testcontrast {

inline double relativeLuminance(COLORREF color)
{
    const auto channel = [](BYTE value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(color)) + 0.7152 * channel(GetGValue(color)) +
           0.0722 * channel(GetBValue(color));
}

inline double contrastRatio(COLORREF a, COLORREF b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace testcontrast
