/*
 * Runs XML documents through XmlReader and compares what the handler was told, recorded as one
 * string per event, with expected lists. The two case tables, well-formed and malformed, are read
 * twice: once as whole buffers and once cut into pieces, where the whole-buffer result is the
 * reference. A whole document goes through setBuffer and then parse; one in pieces goes through
 * begin, a feed per piece and finish. The remaining tests cover a handler that refuses, a missing
 * buffer, truncated input, very large input and the name comparison.
 */
#include "zellibs/zelutils/xml/XmlReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zelutils/xml/XmlEventRecorder.h"

namespace {

struct ParseResult {
    bool ok;
    std::vector<std::string> events;
};

// The events come back even when the parse fails, so a caller can compare what was reported before
// the failure as well as the verdict.
ParseResult parseText(const std::string& document)
{
    XmlReader reader;
    XmlEventRecorder recorder;
    EXPECT_TRUE(reader.setBuffer(document.data(), document.size()));
    bool ok = reader.parse(recorder);
    return {ok, recorder.events};
}

using Events = std::vector<std::string>;

// The document is built from a string literal without a length, so it would end at the first zero
// byte; a case with a zero byte inside needs a string built with an explicit size.
struct ReadCase {
    const char* what;
    std::string document;
    Events events;
};

const ReadCase kReadCases[] = {
        {"mark, declaration and processing instructions make no events",
         "\xEF\xBB\xBF\n<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<?pi x?><a/><?pi?>\n",
         {"start a text=[]", "end a"}},
        {"two attributes in document order and the text",
         "<e first=\"1\" second=\"two\">t</e>",
         {"start e [first]=[1] [second]=[two] text=[t]", "end e"}},
        {"text is what follows the start tag up to the first child; later text is skipped",
         "<root>\n <child/>\n after\n</root>\n",
         {"start root text=[\\u000A ]", "start child text=[]", "end child", "end root"}},
        {"a blank before > and no attributes", "<a >x</a>", {"start a text=[x]", "end a"}},
        {"a blank before = belongs to the name; duplicates stay",
         "<a n =\"1\" n=\"2\" n=\"3\"/>",
         {"start a [n ]=[1] [n]=[2] [n]=[3] text=[]", "end a"}},
        {"an attribute without = runs into the next one",
         "<a flag x=\"1\"/>",
         {"start a [flag x]=[1] text=[]", "end a"}},
        {"anything between = and the opening quote is skipped",
         "<a x= junk\"v\"/>",
         {"start a [x]=[v] text=[]", "end a"}},
        {"the five entities; others and character references stay as written",
         "<a v=\"&lt;&gt;&amp;&apos;&quot;\">&#65;&nbsp;&amp&lt;</a>",
         {"start a [v]=[<>&'\"] text=[&#65;&nbsp;&amp<]", "end a"}},
        {"four-byte sequences become surrogate pairs",
         "<a v=\"\xF0\x9F\x98\x80\">\xC3\xA9\xE2\x82\xAC</a>",
         {"start a [v]=[\\uD83D\\uDE00] text=[\\u00E9\\u20AC]", "end a"}},
        {"a stray continuation byte stands for itself", "<a>\x80\xBF</a>", {"start a text=[\\u0080\\u00BF]", "end a"}},
        {"two root elements both report", "<a/><b></b>", {"start a text=[]", "end a", "start b text=[]", "end b"}},
        {"nesting closes innermost first",
         "<a><b><c/></b></a>",
         {"start a text=[]", "start b text=[]", "start c text=[]", "end c", "end b", "end a"}},
        {"an empty document has no events", "", {}},
};

TEST(XmlReader, ReportsElementsAttributesAndLeadingText)
{
    for (const ReadCase& c : kReadCases) {
        // The trace names the row in a failure message; as the checks below don't abort, the rows
        // after a failed one still run.
        SCOPED_TRACE(c.what);
        ParseResult r = parseText(c.document);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.events, c.events);
    }
}

struct MalformedCase {
    const char* what;
    std::string document;
};

// These rows state just that the parse fails. Events sent before the failure are not listed here;
// the test that reads documents in pieces compares them between the two ways of reading.
const MalformedCase kMalformedCases[] = {
        {"end tag of another element", "<a></b>"},
        {"end tag with nothing open", "</a>"},
        {"end tag after the root closed", "<a/></a>"},
        {"element still open at the end", "<a><b/>"},
        {"blank inside an end tag", "<a></a >"},
        {"start tag without >", "<a x=\"1\""},
        {"< as the last byte", "<a/><"},
        {"empty element name", "<>"},
        {"name starting with a blank", "< a/>"},
        {"single-quoted value", "<a x='1'/>"},
        {"value without quotes", "<a x=1/>"},
        {"attribute without = and value", "<a x/>"},
        {"> inside a value ends the tag early", "<a x=\"1>2\"/>"},
        {"processing instruction without ?>", "<?xml version=\"1.0\""},
        {"element without anything after its start tag", "<a>text"},
        {"comment", "<a><!-- note --></a>"},
        {"document type", "<!DOCTYPE a><a/>"},
        {"two-byte lead as the last byte of a value", "<a x=\"\xC3\"/>"},
        {"four-byte sequence cut by the end of the text", "<a>\xF0\x9F\x98</a>"},
};

TEST(XmlReader, FailsOnMalformedDocuments)
{
    for (const MalformedCase& c : kMalformedCases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(parseText(c.document).ok);
    }
}

// A document read in pieces, cut at `cuts` (ascending offsets), then finished.
ParseResult parsePieces(const std::string& document, const std::vector<size_t>& cuts)
{
    XmlReader reader;
    XmlEventRecorder recorder;
    reader.begin();
    size_t from = 0;
    bool ok = true;
    for (size_t cut : cuts) {
        // Each piece in a buffer of its own size, so that the address sanitizer sees a read past it.
        const std::vector<char> piece(document.begin() + static_cast<long>(from),
                                      document.begin() + static_cast<long>(cut));
        // Once a feed fails, the short circuit keeps later pieces from the reader, so the events
        // stop where the failure happened.
        ok = ok && reader.feed(recorder, piece.data(), piece.size());
        from = cut;
    }
    // What follows the last cut, or the whole document when there are no cuts. For an empty
    // document this is an empty vector, whose data() may be null, and the feed must still succeed.
    const std::vector<char> rest(document.begin() + static_cast<long>(from), document.end());
    // The verdict needs finish: an element still open, as in "<a><b/>", can't be told from one
    // whose end tag is yet to come until the input is known to be over.
    ok = ok && reader.feed(recorder, rest.data(), rest.size()) && reader.finish(recorder);
    return {ok, recorder.events};
}

// A document that comes in pieces reads as it does whole, wherever it is cut: in two pieces at
// every offset, and a byte at a time; a malformed one fails with the same events before it.
TEST(XmlReader, ADocumentInPiecesReadsAsItDoesWhole)
{
    std::vector<std::string> documents;
    for (const ReadCase& c : kReadCases)
        documents.push_back(c.document);
    for (const MalformedCase& c : kMalformedCases)
        documents.push_back(c.document);
    // Adds a longer document with indentation and multi-byte characters, so that cuts also fall
    // between C3 and A9 and inside the four-byte sequence.
    documents.push_back("<r>\n <a x=\"1\">long text \xC3\xA9 here</a><b/>\n <c>\xF0\x9F\x98\x80</c>\n</r>\n");
    for (const std::string& document : documents) {
        SCOPED_TRACE(document);
        const ParseResult whole = parseText(document);
        std::vector<size_t> everyByte;
        // Cuts run from 1 to size - 1, so both pieces hold at least one byte. Documents of zero or
        // one byte get no cut here.
        for (size_t at = 1; at < document.size(); ++at) {
            everyByte.push_back(at);
            // The braces make a list with the single offset `at`, not a vector of `at` zeros.
            const ParseResult two = parsePieces(document, {at});
            EXPECT_EQ(two.ok, whole.ok) << "cut at " << at;
            EXPECT_EQ(two.events, whole.events) << "cut at " << at;
        }
        // With size - 1 cuts every piece is one byte: "<a/>" is cut at 1, 2 and 3 and arrives as
        // four pieces.
        const ParseResult bytes = parsePieces(document, everyByte);
        EXPECT_EQ(bytes.ok, whole.ok);
        EXPECT_EQ(bytes.events, whole.events);
    }
}

TEST(XmlReader, HandlerRefusalStopsTheParse)
{
    std::string document = "<a><b/></a>";
    XmlReader reader;
    XmlEventRecorder recorder;
    recorder.failStartAt = 0;
    ASSERT_TRUE(reader.setBuffer(document.data(), document.size()));
    EXPECT_FALSE(reader.parse(recorder));
    // The refused start is itself recorded, but nothing follows it: neither the child nor the end
    // of the element.
    EXPECT_EQ(recorder.events, Events {"start a text=[]"});
}

TEST(XmlReader, RefusesMissingBuffer)
{
    XmlReader reader;
    XmlEventRecorder recorder;
    EXPECT_FALSE(reader.setBuffer(nullptr, 10));
    // Without an accepted buffer parse must fail, unlike with an empty document, which is accepted
    // and succeeds without events.
    EXPECT_FALSE(reader.parse(recorder));
}

TEST(XmlReader, NeverLooksPastTheBuffer)
{
    // The document is copied into a buffer of exactly its size, so that the address sanitizer
    // sees any read past the end; every prefix of a valid document is tried.
    const std::string document =
            "<?xml version=\"1.0\"?>\n<r a=\"&amp;\xC3\xA9\" b=\"\xF0\x9F\x98\x80\">\n <c>x&lt;</c>\n</r>\n";
    for (size_t length = 0; length <= document.size(); ++length) {
        std::vector<char> exact(document.begin(), document.begin() + static_cast<long>(length));
        XmlReader reader;
        XmlEventRecorder recorder;
        // An empty vector may return a null data(), which setBuffer could refuse as a missing
        // buffer, so length 0 passes a literal instead.
        ASSERT_TRUE(reader.setBuffer(exact.empty() ? "" : exact.data(), exact.size()));
        bool ok = reader.parse(recorder);
        // Complete documents: nothing, the declaration alone (with its line feed), and the whole
        // document with or without its last line feed.
        bool complete = length == 0 || length == 21 || length == 22 || length >= document.size() - 1;
        // The declaration is 21 bytes long and its line feed is the 22nd, so a change to the first
        // line of the document must change both numbers in the condition above.
        EXPECT_EQ(ok, complete) << "length " << length;
    }
}

// Hostile sizes: the reader keeps its open elements in a list rather than on the call stack, and
// a start tag may carry any number of attributes.
TEST(XmlReader, DeepNestingAndManyAttributes)
{
    // Counts calls instead of recording strings, which keeps hundreds of thousands of events
    // cheap. It accepts every element, so a failed parse comes from the reader and not from the
    // handler.
    struct Counter : XmlHandler {
        size_t starts = 0;
        size_t ends = 0;
        size_t attributes = 0;
        bool startElement(std::string_view, std::span<const XmlAttribute> list, const CString&) override
        {
            ++starts;
            attributes += list.size();
            return true;
        }
        bool endElement(std::string_view) override
        {
            ++ends;
            return true;
        }
    };
    constexpr size_t kDepth = 200000;
    std::string open;
    for (size_t i = 0; i < kDepth; ++i)
        open += "<e>";
    std::string closed = open;
    for (size_t i = 0; i < kDepth; ++i)
        closed += "</e>";
    // The same attribute name is repeated on purpose: duplicates are reported one by one, so the
    // count must reach 100000.
    std::string wide = "<a";
    for (size_t i = 0; i < 100000; ++i)
        wide += " x=\"1\"";
    wide += "/>";

    // The document is a reference to one of the strings above, which saves copying them: the
    // closed one has 200000 * (3 + 4) = 1,400,000 bytes. The counts for the unclosed document also
    // show that a failed parse sends no end events for elements left open.
    struct Case {
        const char* what;
        const std::string& document;
        bool ok;
        size_t starts, ends, attributes;
    } cases[] = {
            // The innermost start tag has no "<" after it, so it is never reported.
            {"deep and never closed", open, false, kDepth - 1, 0, 0},
            {"deep and closed", closed, true, kDepth, kDepth, 0},
            {"many attributes on one tag", wide, true, 1, 1, 100000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<char> exact(c.document.begin(), c.document.end());
        XmlReader reader;
        Counter counter;
        ASSERT_TRUE(reader.setBuffer(exact.data(), exact.size()));
        EXPECT_EQ(c.ok, reader.parse(counter));
        EXPECT_EQ(c.starts, counter.starts);
        EXPECT_EQ(c.ends, counter.ends);
        EXPECT_EQ(c.attributes, counter.attributes);
    }
}

TEST(XmlNameEquals, ComparesLengthAndBytesExactly)
{
    EXPECT_TRUE(xmlNameEquals("Feature", "Feature"));
    EXPECT_FALSE(xmlNameEquals("Feature", "feature"));
    // The shorter name is tried on either side, since a comparison over the length of just one
    // argument would accept a prefix in one of the two orders.
    EXPECT_FALSE(xmlNameEquals("Feature", "Feat"));
    EXPECT_FALSE(xmlNameEquals("Feat", "Feature"));
    EXPECT_TRUE(xmlNameEquals("", ""));
    // A null name counts as an empty one.
    EXPECT_TRUE(xmlNameEquals("", nullptr));
}

}  // namespace
