/*
 * Turns UTF-8 markup into handler calls, one tag at a time. Whole documents go through setBuffer
 * and parse, pieces through begin, feed and finish; both ways set cursor_ and end_ and run the
 * same readTags loop. That loop finds the next "<" and passes it to the method for an instruction,
 * an end tag or a start tag, which moves cursor_ past what it read or fails the parse.
 * openElements_ is the stack that pairs end tags with start tags; between feeds it carries the
 * nesting, while pending_ carries the unread bytes.
 */
#include "zellibs/zelutils/xml/XmlReader.h"

#include <cstring>
#include <span>

namespace {

const char* findByte(const char* from, const char* end, char byte)
{
    // Tested first because a negative distance cast to size_t would send memchr far beyond the
    // data.
    if (from >= end)
        return nullptr;
    return static_cast<const char*>(std::memchr(from, byte, static_cast<size_t>(end - from)));
}

// The named entity at p (just after "&") when one of the five is written there in full.
bool matchEntity(const char* p, const char* end, char16_t* decoded, size_t* consumed)
{
    struct Entity {
        std::string_view name;
        char16_t ch;
    };
    static constexpr Entity kEntities[] = {
            {"lt;", u'<'}, {"gt;", u'>'}, {"amp;", u'&'}, {"apos;", u'\''}, {"quot;", u'"'},
    };
    size_t available = static_cast<size_t>(end - p);
    for (const Entity& e : kEntities) {
        // The names include their ";", so "&lt" without one does not match. The length test keeps
        // memcmp inside the text.
        if (e.name.size() <= available && std::memcmp(p, e.name.data(), e.name.size()) == 0) {
            *decoded = e.ch;
            *consumed = e.name.size();
            return true;
        }
    }
    return false;
}

// Decodes [p, end) into out. False when a multi-byte sequence runs past end.
bool decodeText(const char* p, const char* end, std::u16string& out)
{
    // Never more units than bytes: the buffer is sized once and cut to what was written.
    out.resize(static_cast<size_t>(end - p));
    char16_t* w = out.data();
    while (p < end) {
        unsigned char b = static_cast<unsigned char>(*p);
        if (b < 0xC0) {
            if (b == '&') {
                char16_t ch;
                size_t consumed;
                // A match steps over the "&" and the consumed bytes, four in all for "&lt;".
                // Without one, control falls through and the "&" is written as an ordinary byte.
                if (matchEntity(p + 1, end, &ch, &consumed)) {
                    *w++ = ch;
                    p += 1 + consumed;
                    continue;
                }
            }
            *w++ = b;
            ++p;
            continue;
        }
        int follow = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // A sequence takes follow + 1 bytes: a three-byte lead with two bytes left fails here,
        // before p[i] could read past end.
        if (end - p <= follow) {
            out.clear();
            return false;
        }
        // The lead gives its low bits and each following byte six more: E2 82 AC goes from 2 to
        // 0x82 to 0x20AC.
        char32_t cp = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
        for (int i = 1; i <= follow; ++i)
            cp = cp << 6 | (static_cast<unsigned char>(p[i]) & 0x3F);
        p += 1 + follow;
        // Such a character takes two UTF-16 units: U+1F600 leaves 0xF600, which splits into 0xD83D
        // and 0xDE00.
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            *w++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *w++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            *w++ = static_cast<char16_t>(cp);
        }
    }
    out.resize(static_cast<size_t>(w - out.data()));
    return true;
}

}  // namespace

bool XmlReader::setBuffer(const void* data, size_t length)
{
    if (!data)
        return false;
    cursor_ = static_cast<const char*>(data);
    end_ = cursor_ + length;
    // A parse that failed midway leaves names here, which would make the next document's end tags
    // mismatch.
    openElements_.clear();
    return true;
}

bool XmlReader::parse(XmlHandler& handler)
{
    if (!cursor_)
        return false;
    return readTags(handler, true);
}

void XmlReader::begin()
{
    pending_.clear();
    openElements_.clear();
    cursor_ = end_ = nullptr;
}

bool XmlReader::feed(XmlHandler& handler, const void* data, size_t length)
{
    // A piece after a whole tag is read where it lies; only what it leaves is kept.
    const bool joined = !pending_.empty();
    if (joined)
        pending_.append(static_cast<const char*>(data), length);
    // Set after the append, since growing pending_ may move its storage.
    cursor_ = joined ? pending_.data() : static_cast<const char*>(data);
    end_ = joined ? cursor_ + pending_.size() : cursor_ + length;
    const bool read = readTags(handler, false);
    // cursor_ now marks the first unread byte. The handler's views into pending_ are no longer
    // needed, so the part already read can go.
    if (joined)
        pending_.erase(0, static_cast<size_t>(cursor_ - pending_.data()));
    else
        pending_.assign(cursor_, end_);
    // The piece belongs to the caller and pending_ has just changed, so neither pointer may
    // outlive this call.
    cursor_ = end_ = nullptr;
    return read;
}

bool XmlReader::finish(XmlHandler& handler)
{
    cursor_ = pending_.data();
    end_ = cursor_ + pending_.size();
    // With `last` set, a tag still incomplete in pending_ is an error instead of something to wait
    // for.
    const bool read = readTags(handler, true);
    pending_.clear();
    pending_.shrink_to_fit();
    cursor_ = end_ = nullptr;
    return read;
}

bool XmlReader::readTags(XmlHandler& handler, bool last)
{
    for (;;) {
        const char* open = findByte(cursor_, end_, '<');
        if (!open) {
            if (!last)
                cursor_ = end_;  // text outside an element's first is not read
            // At the real end an element still open means failure; a document without any tag
            // succeeds.
            return !last || openElements_.empty();
        }
        // Asked before the handler hears of the tag, so a tag that is read again is still reported
        // once: "<a>te" is kept entirely and, joined with "xt</a>", gives one startElement with
        // "text".
        if (!last && !whole(open)) {
            cursor_ = open;
            return true;
        }
        bool ok;
        if (open + 1 < end_ && open[1] == '?')
            ok = skipProcessingInstruction(open);
        else if (open + 1 < end_ && open[1] == '/')
            ok = readEndTag(handler, open);
        else
            ok = readStartTag(handler, open);
        if (!ok)
            return false;
    }
}

bool XmlReader::whole(const char* open) const
{
    // A lone "<" at the end of a piece does not yet show which kind of tag it begins.
    if (open + 1 >= end_)
        return false;
    if (open[1] == '?')
        return processingInstructionEnd(open) != nullptr;
    const char* close = findByte(open + 1, end_, '>');
    if (!close)
        return false;
    // A start tag's text runs to the next tag.
    const bool selfClosing = close > open + 1 && close[-1] == '/';
    return open[1] == '/' || selfClosing || findByte(close + 1, end_, '<') != nullptr;
}

// The "?>" that ends the processing instruction at `open`; null when none is there.
const char* XmlReader::processingInstructionEnd(const char* open) const
{
    // The search starts behind "<?", so in "<?>" the opening "?" cannot also serve as the closing
    // one.
    for (const char* p = open + 2;; ++p) {
        p = findByte(p, end_, '?');
        // A "?" as the last byte may still get its ">" from the next piece, so it does not count
        // as an end yet.
        if (!p || p + 1 >= end_)
            return nullptr;
        if (p[1] == '>')
            return p;
    }
}

bool XmlReader::skipProcessingInstruction(const char* open)
{
    const char* end = processingInstructionEnd(open);
    if (!end)
        return false;
    cursor_ = end + 2;
    return true;
}

bool XmlReader::readEndTag(XmlHandler& handler, const char* open)
{
    if (openElements_.empty())
        return false;
    const char* close = findByte(open + 2, end_, '>');
    if (!close)
        return false;
    std::string_view name(open + 2, static_cast<size_t>(close - (open + 2)));
    // Elements close innermost first: after "<a><b>", "</a>" fails.
    if (name != openElements_.back())
        return false;
    if (!handler.endElement(name))
        return false;
    openElements_.pop_back();
    cursor_ = close + 1;
    return true;
}

bool XmlReader::readStartTag(XmlHandler& handler, const char* open)
{
    const char* close = findByte(open + 1, end_, '>');
    if (!close)
        return false;
    const char* contentBegin = open + 1;
    const char* contentEnd = close;
    // In "<br/>" the "/" is cut off, so that it ends up neither in the name nor among the
    // attributes.
    bool selfClosing = contentEnd > contentBegin && contentEnd[-1] == '/';
    if (selfClosing)
        --contentEnd;

    const char* nameEnd = findByte(contentBegin, contentEnd, ' ');
    if (!nameEnd)
        nameEnd = contentEnd;
    // Rejects "<>" and a blank directly after "<".
    if (nameEnd == contentBegin)
        return false;
    std::string_view name(contentBegin, static_cast<size_t>(nameEnd - contentBegin));

    if (!readAttributes(nameEnd, contentEnd))
        return false;

    std::u16string& text = text_.str();
    // The string is shared by all tags; without this a self-closing element would report the text
    // of an earlier one.
    text.clear();
    if (selfClosing) {
        cursor_ = close + 1;
    } else {
        // A start tag with no further "<" after it can have no end tag, so the read fails here.
        const char* next = findByte(close + 1, end_, '<');
        if (!next || !decodeText(close + 1, next, text))
            return false;
        cursor_ = next;  // the next pass finds the child's or the end tag's "<" here
    }

    std::span<const XmlAttribute> attributes(attributes_.data(), attributeCount_);
    if (!handler.startElement(name, attributes, text_))
        return false;
    // Reports the end at once and does not push the name, as no end tag will follow to pop it.
    if (selfClosing)
        return handler.endElement(name);
    // Stores a copy: `name` points into the current piece, which may be gone when the end tag
    // arrives.
    openElements_.emplace_back(name);
    return true;
}

bool XmlReader::readAttributes(const char* p, const char* contentEnd)
{
    attributeCount_ = 0;
    for (;;) {
        while (p < contentEnd && *p == ' ')
            ++p;
        if (p == contentEnd)
            return true;
        // The name runs to "=", untrimmed: a blank before "=" belongs to it, and an attribute
        // without "=" runs into the next one.
        const char* equals = findByte(p, contentEnd, '=');
        const char* nameEnd = equals ? equals : contentEnd;
        // Whatever stands between "=" and the quote is skipped, so a= "1" is accepted. Without a
        // "=" the search range is empty and the tag fails.
        const char* quote = findByte(nameEnd, contentEnd, '"');
        if (!quote)
            return false;
        const char* valueEnd = findByte(quote + 1, contentEnd, '"');
        if (!valueEnd)
            return false;
        // The list grows only when a tag has more attributes than those before it; otherwise an
        // old entry and its string are overwritten.
        if (attributeCount_ == attributes_.size())
            attributes_.emplace_back();
        XmlAttribute& attribute = attributes_[attributeCount_];
        attribute.name = std::string_view(p, static_cast<size_t>(nameEnd - p));
        if (!decodeText(quote + 1, valueEnd, attribute.value.str()))
            return false;
        ++attributeCount_;
        p = valueEnd + 1;
    }
}
