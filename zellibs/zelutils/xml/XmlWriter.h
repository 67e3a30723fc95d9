// Writes an XML document to a ByteStream element by element, one element per line: attributes on
// the start tag, text only in elements without children, indentation of one blank per level.
// Output is UTF-8; a unit that is no character (a surrogate without its partner, U+FFFE, U+FFFF)
// is written as U+FFFD. A failing stream silently swallows the rest of the document.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"
#include "zellibs/zelutils/xml/ByteStream.h"

class XmlWriter {
public:
    // Writes the byte-order mark when asked, then the declaration line.
    XmlWriter(ByteStream& stream, bool withByteOrderMark);
    ~XmlWriter();  // flushes what is still buffered
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    // Names and values are zero-terminated; names are written as they are, values escaped.
    // A null value is written as empty text.
    void startElement(const char* name);
    void addAttribute(const char* name, const WCHAR* value);
    // Narrow values and texts are taken as Latin-1: bytes from 0x80 become two-byte sequences.
    void addNarrowAttribute(const char* name, const char* value);
    void writeText(const WCHAR* text);
    void writeNarrowText(const char* text);
    void endElement(const char* name);

private:
    static constexpr size_t kBufferSize = 4096;
    static constexpr size_t kLongestEscape = 6;  // "&quot;"

    void flush();
    void putByte(char byte);
    void putRaw(const char* text);
    void putIndent(std::int32_t count);
    void closeStartTag(bool lineFeed);
    void putEscaped(const WCHAR* text);
    void putEscapedNarrow(const char* text);
    // The character's escape when it has one.
    static const char* escapeOf(unsigned code);

    ByteStream& stream_;
    std::array<char, kBufferSize> buffer_;
    size_t length_ = 0;
    bool failed_ = false;
    bool tagClosed_ = true;
    std::int32_t depth_ = 0;
    bool hasText_ = false;
};
