// The installer's own event-driven XML reader. It reads one UTF-8 document held in memory and
// reports each element to an XmlHandler. It reads what XmlWriter writes, with a few tolerances:
// byte-order mark, declaration and processing instructions are skipped, blanks before ">" are
// allowed. Not understood: comments, CDATA, document types, single-quoted values and character
// references (an "&" that does not start one of the five named entities stays as written).
// An element's text is what follows its start tag up to the next tag; text after a child element
// is skipped. Bytes are decoded leniently: a byte below 0xC0 stands for itself, and the lead byte
// alone decides a sequence's length.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "zellibs/zelutils/xml/XmlHandler.h"

class XmlReader {
public:
    // The document is not copied: it must stay alive and unchanged until parse returns.
    // False when data is null.
    bool setBuffer(const void* data, size_t length);
    // True when the whole document was read with every element closed. The handler may have had
    // events before a failure; callers discard what it built.
    bool parse(XmlHandler& handler);

private:
    bool skipProcessingInstruction(const char* open);
    bool readEndTag(XmlHandler& handler, const char* open);
    bool readStartTag(XmlHandler& handler, const char* open);
    bool readAttributes(const char* p, const char* contentEnd);

    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    std::vector<std::string_view> openElements_;
    // Reused from tag to tag so that reading a document does not allocate for every element;
    // only the first attributeCount_ entries belong to the current tag.
    std::vector<XmlAttribute> attributes_;
    size_t attributeCount_ = 0;
    CString text_;
};
