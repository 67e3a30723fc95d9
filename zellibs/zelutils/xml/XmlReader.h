// The installer's own event-driven XML reader. It reads one UTF-8 document, held in memory or
// given in pieces, and reports each element to an XmlHandler. It reads what XmlWriter writes, with a few tolerances:
// byte-order mark, declaration and processing instructions are skipped, blanks before ">" are
// allowed. Not understood: comments, CDATA, document types, single-quoted values and character
// references (an "&" that does not start one of the five named entities stays as written).
// An element's text is what follows its start tag up to the next tag; text after a child element
// is skipped. Bytes are decoded leniently: a byte below 0xC0 stands for itself, and the lead byte
// alone decides a sequence's length.
#pragma once

#include <cstddef>
#include <string>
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

    // For a document that comes in pieces (decoded as it is read) and is never held whole: each
    // piece is read up to its last tag that is whole, with the text after it up to the next tag,
    // and the rest is kept for the next piece. `finish` reads what is left and answers as parse
    // does; a false `feed` ends the document. `begin` starts a document.
    void begin();
    bool feed(XmlHandler& handler, const void* data, size_t length);
    bool finish(XmlHandler& handler);

private:
    // Reads the document's tags from the cursor. Unless `last`, a tag not yet whole stops the
    // reading at its "<", successfully.
    bool readTags(XmlHandler& handler, bool last);
    // Whether the tag at `open` is whole, with what its reading needs after it.
    bool whole(const char* open) const;
    const char* processingInstructionEnd(const char* open) const;
    bool skipProcessingInstruction(const char* open);
    bool readEndTag(XmlHandler& handler, const char* open);
    bool readStartTag(XmlHandler& handler, const char* open);
    bool readAttributes(const char* p, const char* contentEnd);

    const char* cursor_ = nullptr;
    const char* end_ = nullptr;
    std::vector<std::string> openElements_;
    std::string pending_;  // of a document in pieces: what the last piece left unread
    // Reused from tag to tag so that reading a document does not allocate for every element;
    // only the first attributeCount_ entries belong to the current tag.
    std::vector<XmlAttribute> attributes_;
    size_t attributeCount_ = 0;
    CString text_;
};
