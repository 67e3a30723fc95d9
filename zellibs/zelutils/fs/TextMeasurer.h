// What compactPath needs of a window: the width of its rectangle and the width of a text in its
// font. The user interface implements it over a real window.
#pragma once

#include "platform/base/CString.h"

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual int windowWidth() = 0;
    virtual int textWidth(const CString& text) = 0;
};

// Stands in for a window whose font advances every character by the same width.
class FixedAdvanceMeasurer : public TextMeasurer {
public:
    FixedAdvanceMeasurer(int windowWidth, int advance) : width_(windowWidth), advance_(advance) { }
    int windowWidth() override { return width_; }
    int textWidth(const CString& text) override { return text.GetLength() * advance_; }

private:
    int width_;
    int advance_;
};
