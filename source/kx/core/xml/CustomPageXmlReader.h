// Reads the custom pages of "data.xml": the "CustomPage" element and its tree of "LinearLayout",
// "TextView" and "EditBox" components; and writes a page back.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "source/kx/core/model/pages/CustomPage.h"
#include "zellibs/zelutils/xml/XmlHandler.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

// Layouts nested deeper than this are refused, so that walking a page never recurses deeper.
constexpr size_t CUSTOM_PAGE_MAX_LAYOUT_DEPTH = 1000;

class CustomPageXmlReader {
public:
    // "CustomPage": false when a page is open or its "Name" is empty.
    bool startPage(std::span<const XmlAttribute> attributes);
    // The open page, handed over and closed; empty when none is open.
    std::shared_ptr<CustomPage> endPage();
    // Component elements; other names are accepted without effect. False, with the reason logged,
    // for a component outside a page or layout, a refused attribute, a rejected id and nesting past
    // the depth limit.
    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes);
    bool endElement(std::string_view name);

private:
    std::shared_ptr<CustomPage> page_;
    std::vector<std::shared_ptr<LinearLayout>> openLayouts_;
};

// "CustomPage" with its attributes, then its root layout when it has one.
void writeCustomPage(XmlWriter& writer, const CustomPage& page);
