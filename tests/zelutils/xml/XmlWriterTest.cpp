/*
 * Checks the exact bytes XmlWriter produces, and the streams and counted-text reader that work
 * beside it. Most writer tests collect output in a vector through MemoryStream; those about
 * buffering and failures use a stream that records separate writes. The writer lives in an inner
 * scope and the bytes are compared after it, because buffered output may be written as late as its
 * destructor. The stream tests rest on one shared position for reading and writing and on counters
 * that are added to, not set.
 */
#include "zellibs/zelutils/xml/XmlWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zellibs/zelutils/xml/MemoryStream.h"

namespace {

// Ends with the line feed. The byte order mark is not part of it; the test that asks the writer
// for one puts it in front.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

std::string asText(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A stream that keeps each write separately and can refuse or cut short a given write.
class RecordingStream : public ByteStream {
public:
    // Holds the bytes accepted by each successful write. A refused write leaves no entry, so the
    // size of this list can be smaller than the number of calls.
    std::vector<std::string> writes;
    int failWrite = -1;   // index of the write that returns false
    int shortWrite = -1;  // index of the write that reports one byte less than given

    bool read(void*, DWORD, DWORD*) override { return false; }
    bool write(const void* bytes, DWORD count, DWORD* counter) override
    {
        // Refused calls are counted too, so the indexes above refer to calls, starting at 0, and
        // -1 matches none.
        int index = calls_++;
        if (index == failWrite)
            return false;
        // A short write still returns true, so the writer can notice it just by the counter. The
        // chosen write must carry at least one byte, as the count is unsigned.
        DWORD moved = index == shortWrite ? count - 1 : count;
        writes.emplace_back(static_cast<const char*>(bytes), moved);
        if (counter)
            *counter += moved;
        return true;
    }
    bool size(DWORD* out) override
    {
        *out = 0;
        return true;
    }
    void rewind() override { }
    std::string all() const
    {
        std::string s;
        for (const std::string& w : writes)
            s += w;
        return s;
    }

private:
    int calls_ = 0;
};

TEST(XmlWriter, EmptyDocumentIsTheDeclarationLine)
{
    std::vector<BYTE> bytes;
    {
        // Declared in this order, the writer is destroyed before its stream and the stream before
        // the vector, so a late flush still has somewhere to go.
        MemoryStream stream(bytes, false);
        XmlWriter writer(stream, false);
    }
    EXPECT_EQ(asText(bytes), kDeclaration);
}

TEST(XmlWriter, WritesOneElementPerLineIndentedByDepth)
{
    std::vector<BYTE> bytes;
    {
        MemoryStream stream(bytes, false);
        // The second argument asks for the byte order mark, seen as EF BB BF at the front of the
        // expected text.
        XmlWriter writer(stream, true);
        writer.startElement("root");
        writer.addAttribute("version", u"2");
        writer.startElement("child");
        writer.addNarrowAttribute("name", "x");
        writer.endElement("child");
        writer.startElement("group");
        writer.startElement("item");
        writer.writeText(u"text");
        writer.endElement("item");
        writer.startElement("empty");
        // Even an empty text closes the start tag, so this element ends as "<empty></empty>",
        // while the child without any text or children becomes "<child/>". Text also keeps the end
        // tag on the same line; after child elements it gets a line of its own.
        writer.writeText(u"");
        writer.endElement("empty");
        writer.endElement("group");
        writer.endElement("root");
    }
    EXPECT_EQ(asText(bytes), "\xEF\xBB\xBF" + kDeclaration +
                                     "<root version=\"2\">\n"
                                     " <child name=\"x\"/>\n"
                                     " <group>\n"
                                     "  <item>text</item>\n"
                                     "  <empty></empty>\n"
                                     " </group>\n"
                                     "</root>\n");
}

TEST(XmlWriter, EscapesAndEncodesValuesAndTexts)
{
    struct Case {
        const char* what;
        std::u16string wide;
        std::string expected;
    } cases[] = {
            {"markup characters", u"<a & \"b\" 'c'>", "&lt;a &amp; &quot;b&quot; &apos;c&apos;&gt;"},
            {"control characters stay", u"a\tb\nc", "a\tb\nc"},
            {"two and three bytes", u"\u00E9\u07FF\u0800\uFFFD", "\xC3\xA9\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBD"},
            {"a surrogate pair", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
            {"a high surrogate at the end", u"a\xD83D", "a\xEF\xBF\xBD"},
            {"a high surrogate before an ordinary unit keeps that unit",
             u"\xD83D"
             u"A",
             "\xEF\xBF\xBD"
             "A"},
            {"two high surrogates then a low one", u"\xD83D\xD83D\xDE00", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
            {"a lone low surrogate", u"\xDE00x", "\xEF\xBF\xBDx"},
            {"the two noncharacters no document may hold", u"\uFFFE\uFFFF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> bytes;
        {
            MemoryStream stream(bytes, false);
            XmlWriter writer(stream, false);
            writer.startElement("e");
            // The same value goes into an attribute and a text, since both must be escaped alike,
            // including quotes in text and raw tabs and line feeds in attributes.
            writer.addAttribute("v", c.wide.c_str());
            writer.writeText(c.wide.c_str());
            writer.endElement("e");
        }
        EXPECT_EQ(asText(bytes), kDeclaration + "<e v=\"" + c.expected + "\">" + c.expected + "</e>\n");
    }
}

TEST(XmlWriter, NarrowTextIsLatin1)
{
    std::vector<BYTE> bytes;
    {
        MemoryStream stream(bytes, false);
        XmlWriter writer(stream, false);
        writer.startElement("e");
        // Each narrow byte is one character, not part of a UTF-8 sequence. E9 becomes C0 + 3 = C3
        // and 80 + 29 = A9, 7F stays one byte, and markup characters are escaped as in wide text.
        writer.addNarrowAttribute("v", "\xE9<\x7F\xFF");
        writer.writeNarrowText("&\x80");
        writer.endElement("e");
    }
    EXPECT_EQ(asText(bytes), kDeclaration + "<e v=\"\xC3\xA9&lt;\x7F\xC3\xBF\">&amp;\xC2\x80</e>\n");
}

TEST(XmlWriter, AttributesAfterTheStartTagClosedAreDropped)
{
    std::vector<BYTE> bytes;
    {
        MemoryStream stream(bytes, false);
        XmlWriter writer(stream, false);
        writer.startElement("e");
        writer.writeText(u"t");
        // The text has already written the ">" of the start tag, so there is no place left for an
        // attribute; it is dropped and the element still ends normally.
        writer.addAttribute("late", u"x");
        writer.endElement("e");
    }
    EXPECT_EQ(asText(bytes), kDeclaration + "<e>t</e>\n");
}

TEST(XmlWriter, LongTextCrossesFlushesInOrder)
{
    RecordingStream stream;
    std::u16string text;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        // The pattern mixes outputs of five, two and one bytes, so buffer boundaries meet escapes
        // and multi-byte characters at varying places.
        text += i % 3 == 0 ? u'&' : i % 3 == 1 ? u'\u00E9' : u'x';
        expected += i % 3 == 0 ? "&amp;" : i % 3 == 1 ? "\xC3\xA9" : "x";
    }
    std::string name(5000, 'n');  // a name longer than the buffer
    {
        XmlWriter writer(stream, false);
        writer.startElement(name.c_str());
        writer.writeText(text.c_str());
        writer.endElement(name.c_str());
    }
    // Makes sure the buffer really was flushed along the way. The output is 23380 bytes: 39 of
    // declaration, 10000 of names, 13335 of text and 6 of markup; at 4096 bytes a write that takes
    // at least six.
    EXPECT_GT(stream.writes.size(), 3u);
    for (const std::string& w : stream.writes)
        EXPECT_LE(w.size(), 4096u);
    EXPECT_EQ(stream.all(), kDeclaration + "<" + name + ">" + expected + "</" + name + ">\n");
}

TEST(XmlWriter, StopsWritingAfterAFailedOrShortWrite)
{
    std::string longText(10000, 'a');
    std::u16string wide(longText.begin(), longText.end());
    for (bool shortWrite : {false, true}) {
        SCOPED_TRACE(shortWrite ? "short write" : "failed write");
        // The second write is the one that goes wrong. The text of 10000 bytes is longer than two
        // writes of 4096, so a writer that carried on would leave further entries.
        RecordingStream stream;
        (shortWrite ? stream.shortWrite : stream.failWrite) = 1;
        {
            XmlWriter writer(stream, false);
            writer.startElement("e");
            writer.writeText(wide.c_str());
            writer.endElement("e");
        }
        size_t expected = shortWrite ? 2 : 1;  // the first write, and the cut one
        EXPECT_EQ(stream.writes.size(), expected);
        EXPECT_EQ(stream.writes[0].substr(0, kDeclaration.size()), kDeclaration);
    }
}

TEST(MemoryStream, WriteOverwritesThenExtends)
{
    std::vector<BYTE> data {1, 2, 3};
    MemoryStream stream(data, false);
    BYTE skip[2];
    // Starts at 5 to show that the stream adds to the counter: 5 + 2 read + 2 written = 9.
    DWORD counter = 5;
    ASSERT_TRUE(stream.read(skip, 2, &counter));
    EXPECT_EQ(counter, 7u);
    const BYTE more[] = {7, 8};
    // The read left the position at 2, so 7 replaces the 3 and 8 is appended.
    ASSERT_TRUE(stream.write(more, 2, &counter));
    EXPECT_EQ(counter, 9u);
    EXPECT_EQ(data, (std::vector<BYTE> {1, 2, 7, 8}));
    DWORD size = 0;
    ASSERT_TRUE(stream.size(&size));
    EXPECT_EQ(size, 4u);
    // The position is 4: reading there finds nothing and adds nothing.
    BYTE one;
    EXPECT_FALSE(stream.read(&one, 1, &counter));
    EXPECT_EQ(counter, 9u);
}

TEST(MemoryStream, ReadsWhatIsLeftAndRewinds)
{
    std::vector<BYTE> data {1, 2, 3};
    MemoryStream stream(data, true);
    BYTE out[8] = {};
    DWORD counter = 0;
    // Asking for more than is left succeeds with what there is; a read fails when nothing is left.
    ASSERT_TRUE(stream.read(out, 8, &counter));
    EXPECT_EQ(counter, 3u);
    EXPECT_EQ(out[2], 3);
    stream.rewind();
    // The counter is optional.
    ASSERT_TRUE(stream.read(out, 1, nullptr));
    EXPECT_EQ(out[0], 1);
}

TEST(MemoryStream, ReadOnlyStreamRefusesWrites)
{
    std::vector<BYTE> data {1};
    MemoryStream stream(data, true);
    const BYTE b = 9;
    DWORD counter = 0;
    EXPECT_FALSE(stream.write(&b, 1, &counter));
    EXPECT_EQ(counter, 0u);
    EXPECT_EQ(data, std::vector<BYTE> {1});
}

// The count goes out as four bytes, lowest first, then each unit low byte first: 3 and "abc" give
// 03 00 00 00 61 00 62 00 63 00. It is independent of the number of units, so that a case can
// claim more than it holds.
std::vector<BYTE> countedText(std::uint32_t count, const std::u16string& units)
{
    std::vector<BYTE> bytes {static_cast<BYTE>(count), static_cast<BYTE>(count >> 8), static_cast<BYTE>(count >> 16),
                             static_cast<BYTE>(count >> 24)};
    for (char16_t u : units) {
        bytes.push_back(static_cast<BYTE>(u));
        bytes.push_back(static_cast<BYTE>(u >> 8));
    }
    return bytes;
}

TEST(ReadCountedText, ReadsCountAndUnits)
{
    struct Case {
        // A count above the data is accepted as long as some text byte follows, but a non-zero
        // count with none fails. The odd-byte case ends in 61 00 7A, where 7A gets a zero high
        // half and reads as "z". Text with a zero unit is built with an explicit length, or the
        // literal would end there.
        const char* what;
        std::vector<BYTE> bytes;
        bool ok;
        std::u16string text;
    } cases[] = {
            {"empty text", countedText(0, u""), true, u""},
            {"plain text", countedText(3, u"abc"), true, u"abc"},
            {"ends at a zero unit", countedText(3, std::u16string(u"a\0c", 3)), true, u"a"},
            {"non-ASCII units", countedText(2, u"\u00E9\xD83D"), true, u"\u00E9\xD83D"},
            {"count larger than the data", countedText(0xFFFFFFFFu, u"ab"), true, u"ab"},
            {"odd byte at the end is a low half",
             [] {
                 auto b = countedText(4, u"a");
                 b.push_back('z');
                 return b;
             }(),
             true, u"az"},
            {"no text bytes at all", countedText(2, u""), false, u""},
            {"count cut short", std::vector<BYTE> {3, 0}, false, u""},
            {"nothing", std::vector<BYTE> {}, false, u""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryStream stream(c.bytes, true);
        // The old content shows whether a successful read of an empty text really replaces it.
        // After a failure the content is not checked.
        CString text(u"old");
        EXPECT_EQ(readCountedText(stream, text), c.ok);
        if (c.ok) {
            EXPECT_EQ(text.str(), c.text);
        }
    }
}

TEST(ReadCountedText, ConsumesTheWholeCountedText)
{
    std::vector<BYTE> bytes = countedText(3, std::u16string(u"a\0c", 3));
    std::vector<BYTE> second = countedText(2, u"xy");
    bytes.insert(bytes.end(), second.begin(), second.end());
    MemoryStream stream(bytes, true);
    CString text;
    // The text stops at the zero unit, yet all three counted units must be consumed; otherwise the
    // next read would take leftover bytes for a count.
    ASSERT_TRUE(readCountedText(stream, text));
    EXPECT_EQ(text.str(), u"a");
    ASSERT_TRUE(readCountedText(stream, text));
    EXPECT_EQ(text.str(), u"xy");
    EXPECT_FALSE(readCountedText(stream, text));
}

}  // namespace
