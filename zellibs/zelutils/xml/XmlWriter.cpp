/*
 * Builds the document in a fixed buffer that goes to the stream when it fills up and once more on
 * destruction. A start tag stays open after startElement so that attributes can follow; the next
 * child, text or end closes it, and tagClosed_ records which state holds. Calls therefore run
 * startElement, its attributes, then text or children, then endElement with the same name. depth_
 * gives the indentation, and hasText_ tells endElement whether the end tag must follow the text
 * directly.
 */
#include "zellibs/zelutils/xml/XmlWriter.h"

#include <cstring>

XmlWriter::XmlWriter(ByteStream& stream, bool withByteOrderMark) : stream_(stream)
{
    if (withByteOrderMark)
        putRaw("\xEF\xBB\xBF");
    putRaw("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
}

XmlWriter::~XmlWriter()
{
    flush();
}

void XmlWriter::flush()
{
    if (length_ == 0)
        return;
    if (!failed_) {
        DWORD moved = 0;
        // A short write counts as failure too, since the missing bytes would leave a gap in the
        // document.
        if (!stream_.write(buffer_.data(), static_cast<DWORD>(length_), &moved) || moved != length_)
            failed_ = true;  // from here on the document is lost; nothing more reaches the stream
    }
    // Reset after a failure as well, so the put methods still find room and callers need not check
    // anything.
    length_ = 0;
}

void XmlWriter::putByte(char byte)
{
    if (length_ == kBufferSize)
        flush();
    buffer_[length_++] = byte;
}

void XmlWriter::putRaw(const char* text)
{
    if (!text)
        return;
    size_t rest = std::strlen(text);
    while (rest > 0) {
        // putByte can leave the buffer full, so room may be 0; that pass copies nothing, flushes
        // and goes on. With 4090 bytes used, a 10-byte text is split into 6 and 4.
        size_t room = kBufferSize - length_;
        size_t piece = rest < room ? rest : room;
        std::memcpy(buffer_.data() + length_, text, piece);
        length_ += piece;
        text += piece;
        rest -= piece;
        if (length_ == kBufferSize)
            flush();
    }
}

void XmlWriter::putIndent(std::int32_t count)
{
    for (std::int32_t i = 0; i < count; ++i)
        putByte(' ');
}

void XmlWriter::closeStartTag(bool lineFeed)
{
    if (tagClosed_)
        return;
    putByte('>');
    // Left out before text, where the line feed would become part of the element's content.
    if (lineFeed)
        putByte('\n');
    tagClosed_ = true;
}

const char* XmlWriter::escapeOf(unsigned code)
{
    switch (code) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    default:
        return nullptr;
    }
}

void XmlWriter::putEscaped(const WCHAR* text)
{
    if (!text)
        return;
    for (const WCHAR* p = text; *p; ++p) {
        // Makes room once for the longest output of a single step, six bytes, so the writes below
        // need no checks of their own.
        if (kBufferSize - length_ < kLongestEscape)
            flush();
        char* out = buffer_.data() + length_;
        unsigned code = *p;
        if (code < 0x80) {
            if (const char* escape = escapeOf(code)) {
                size_t n = std::strlen(escape);
                std::memcpy(out, escape, n);
                length_ += n;
            } else {
                out[0] = static_cast<char>(code);
                length_ += 1;
            }
            continue;
        }
        if (code < 0x800) {
            // Eleven bits over two bytes: 0xE9 becomes C3 A9.
            out[0] = static_cast<char>(0xC0 | code >> 6);
            out[1] = static_cast<char>(0x80 | (code & 0x3F));
            length_ += 2;
            continue;
        }
        if (code >= 0xD800 && code <= 0xDFFF) {
            // Only a high unit directly followed by a low one is a character; any other surrogate
            // is written as the replacement character and the unit after it is left alone.
            unsigned next = p[1];
            // `next` may be the terminating zero, which is outside the low range, so a high unit
            // at the end counts as unpaired.
            if (code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
                // 0xD83D and 0xDE00 give 0xF600, plus 0x10000 is U+1F600, written as F0 9F 98 80.
                unsigned cp = (((code & 0x3FF) << 10) | (next & 0x3FF)) + 0x10000;
                out[0] = static_cast<char>(0xF0 | cp >> 18);
                out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out[3] = static_cast<char>(0x80 | (cp & 0x3F));
                length_ += 4;
                // Steps over the low unit; the loop's own increment passes the high one.
                ++p;
                continue;
            }
            code = 0xFFFD;
        } else if (code >= 0xFFFE) {
            code = 0xFFFD;  // U+FFFE and U+FFFF are not characters a document may hold
        }
        // Also reached by the replacement character, which comes out as EF BF BD.
        out[0] = static_cast<char>(0xE0 | code >> 12);
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        length_ += 3;
    }
}

void XmlWriter::putEscapedNarrow(const char* text)
{
    if (!text)
        return;
    for (const char* p = text; *p; ++p) {
        if (kBufferSize - length_ < kLongestEscape)
            flush();
        char* out = buffer_.data() + length_;
        unsigned code = static_cast<unsigned char>(*p);
        if (const char* escape = escapeOf(code)) {
            size_t n = std::strlen(escape);
            std::memcpy(out, escape, n);
            length_ += n;
        } else if (code < 0x80) {
            out[0] = static_cast<char>(code);
            length_ += 1;
        } else {
            // Two bytes suffice because a narrow code ends at 0xFF, written as C3 BF.
            out[0] = static_cast<char>(0xC0 | code >> 6);
            out[1] = static_cast<char>(0x80 | (code & 0x3F));
            length_ += 2;
        }
    }
}

void XmlWriter::startElement(const char* name)
{
    // Ends the parent's start tag if this is its first child; otherwise it does nothing.
    closeStartTag(true);
    putIndent(depth_);
    putByte('<');
    putRaw(name);
    ++depth_;
    tagClosed_ = false;
}

void XmlWriter::addAttribute(const char* name, const WCHAR* value)
{
    // Once text or a child has closed the start tag, an attribute has no place left and is
    // dropped.
    if (tagClosed_)
        return;
    putByte(' ');
    putRaw(name);
    putRaw("=\"");
    putEscaped(value);
    putByte('"');
}

void XmlWriter::addNarrowAttribute(const char* name, const char* value)
{
    if (tagClosed_)
        return;
    putByte(' ');
    putRaw(name);
    putRaw("=\"");
    putEscapedNarrow(value);
    putByte('"');
}

void XmlWriter::writeText(const WCHAR* text)
{
    closeStartTag(false);
    putEscaped(text);
    // Set for null or empty text too, so such an element ends as "<a></a>" and not as "<a/>".
    hasText_ = true;
}

void XmlWriter::writeNarrowText(const char* text)
{
    closeStartTag(false);
    putEscapedNarrow(text);
    hasText_ = true;
}

void XmlWriter::endElement(const char* name)
{
    // Lowered first, so the end tag lines up with its start tag, which was indented before depth_
    // was raised.
    --depth_;
    if (!tagClosed_) {
        putRaw("/>");
        tagClosed_ = true;
    } else {
        // After text the end tag follows directly; after children it gets a line of its own. An
        // element a holding b with text x gives "<a>", " <b>x</b>" and "</a>" on three lines.
        if (hasText_)
            hasText_ = false;
        else
            putIndent(depth_);
        putRaw("</");
        putRaw(name);
        putByte('>');
    }
    putByte('\n');
}
