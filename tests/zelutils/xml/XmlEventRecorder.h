// A handler for tests: records every event as one line of text, wide text with non-ASCII units
// written as \uXXXX, so that a test compares a whole parse with one list of expected lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "zellibs/zelutils/xml/XmlHandler.h"

inline std::string describeWide(const std::u16string& text)
{
    std::string out;
    for (char16_t unit : text) {
        if (unit >= 0x20 && unit < 0x7F && unit != u'\\') {
            out += static_cast<char>(unit);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", static_cast<unsigned>(unit));
            out += hex;
        }
    }
    return out;
}

class XmlEventRecorder : public XmlHandler {
public:
    std::vector<std::string> events;
    int failStartAt = -1;  // index of the startElement call that returns false

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        std::string line = "start " + std::string(name);
        for (const XmlAttribute& a : attributes)
            line += " [" + std::string(a.name) + "]=[" + describeWide(a.value.str()) + "]";
        line += " text=[" + describeWide(text.str()) + "]";
        events.push_back(line);
        return startCalls_++ != failStartAt;
    }

    bool endElement(std::string_view name) override
    {
        events.push_back("end " + std::string(name));
        return true;
    }

private:
    int startCalls_ = 0;
};
