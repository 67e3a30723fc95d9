// What XmlReader reports to: the start of each element with its attributes and the text that
// directly follows its start tag, then the element's end.
#pragma once

#include <span>
#include <string_view>

#include "platform/base/CString.h"

// One attribute of a start tag. The name points into the document being read; the value is
// decoded to wide text.
struct XmlAttribute {
    std::string_view name;
    CString value;
};

// Names compare byte for byte, case included: true when name has the literal's length and bytes.
// A null literal is taken as empty.
bool xmlNameEquals(std::string_view name, const char* literal);

class XmlHandler {
public:
    virtual ~XmlHandler() = default;

    // The names, the attribute list and the text are valid only during the call; a handler copies
    // what it keeps. Returning false stops the parse, which then fails.
    virtual bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) = 0;
    virtual bool endElement(std::string_view name) = 0;
};
