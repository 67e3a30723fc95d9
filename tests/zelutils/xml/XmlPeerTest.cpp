// The writer's documents checked by independent XML parsers (xmllint, python3), and documents
// that python3 writes in the same subset read back by XmlReader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"
#include "zellibs/zelutils/xml/XmlWriter.h"

namespace fs = std::filesystem;

namespace {

// Walks a parsed document as the test's dump format: "S name", "A name hex", "T hex" (text of
// elements without children only), "E name"; hex is the UTF-16 big-endian units.
const char* kPeerScript = R"PY(
import random, sys, xml.etree.ElementTree as ET

def hexw(s):
    return s.encode('utf-16-be', 'surrogatepass').hex()

def dump(el, out):
    out.append('S ' + el.tag)
    for k, v in el.attrib.items():
        out.append('A %s %s' % (k, hexw(v)))
    if len(el) == 0:
        out.append('T ' + hexw(el.text or ''))
    for c in el:
        dump(c, out)
    out.append('E ' + el.tag)

def save(root, path):
    out = []
    dump(root, out)
    with open(path, 'w') as f:
        f.write('\n'.join(out) + '\n')

# dump DOC OUT [DOC OUT ...] | write DOC OUT SEED [DOC OUT SEED ...]
def write(doc, out, seed):
    rnd = random.Random(seed)
    pool = list('abcXYZ019 .-_<>&"\'') + ['\u00e9', '\u00df', '\u4e2d', '\u03a9', '\U0001F600', '\U0010FFFD', '\ufffd']
    def value(leaf_text):
        chars = pool + (['\n', '\t'] if leaf_text else [])
        return ''.join(rnd.choice(chars) for _ in range(rnd.randint(0, 12)))
    def make(depth):
        el = ET.Element('n%d' % rnd.randint(0, 9))
        for i in range(rnd.randint(0, 3)):
            el.set('a%d' % i, value(False))
        if depth < 4 and rnd.random() < 0.6:
            for _ in range(rnd.randint(1, 4)):
                el.append(make(depth + 1))
        else:
            el.text = value(True) or None
        return el
    root = make(0)
    if rnd.random() < 0.5:
        ET.indent(root)
    ET.ElementTree(root).write(doc, encoding='utf-8', xml_declaration=True)
    save(root, out)

args = sys.argv[2:]
if sys.argv[1] == 'dump':
    for i in range(0, len(args), 2):
        save(ET.parse(args[i]).getroot(), args[i + 1])
else:
    for i in range(0, len(args), 3):
        write(args[i], args[i + 1], int(args[i + 2]))
)PY";

// One tree type serves both sides of a comparison: randomNode() makes the trees to be written and
// TreeBuilder makes those that were read. dump() turns either into text, so trees are compared as
// strings.
struct Node {
    std::string name;
    std::vector<std::pair<std::string, std::u16string>> attributes;
    // Filled in step with attributes by randomNode() and read by write() under the same index.
    // TreeBuilder leaves it empty, so a tree that was read can't be passed to write() if it has
    // attributes.
    std::vector<bool> narrow;  // per attribute: written with addNarrowAttribute
    std::u16string text;
    std::vector<Node> children;
};

// Four lowercase digits per unit, high byte first, match what the peer script prints. U+00E9
// becomes "00e9" and U+1F600, a surrogate pair, becomes "d83dde00".
std::string hexUnits(const std::u16string& text)
{
    std::string out;
    char buf[8];
    for (char16_t u : text) {
        std::snprintf(buf, sizeof buf, "%04x", static_cast<unsigned>(u));
        out += buf;
    }
    return out;
}

// The text a reader sees for a written one: units that are no character read as U+FFFD.
std::u16string asRead(const std::u16string& text)
{
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        bool high = u >= 0xD800 && u <= 0xDBFF;
        // A high surrogate counts only together with the low one right after it, and then both are
        // copied and the index moves past the second. Two halves picked separately by randomWide()
        // can meet by chance and are then a valid character.
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out += u;
            out += text[++i];
        } else {
            // Each bad unit is replaced by exactly one U+FFFD: 0xD83D followed by "a" gives U+FFFD
            // and "a". 0xFFFE and 0xFFFF are included because XML doesn't allow them as
            // characters.
            out += (u >= 0xD800 && u <= 0xDFFF) || u >= 0xFFFE ? u'\uFFFD' : u;
        }
    }
    return out;
}

// Works on its own copy, so the written tree stays as it was for write() and later comparisons.
// Names need no change, since randomNode() builds them from ASCII.
Node asRead(Node node)
{
    for (auto& attribute : node.attributes)
        attribute.second = asRead(attribute.second);
    node.text = asRead(node.text);
    for (Node& child : node.children)
        child = asRead(std::move(child));
    return node;
}

// The format has to match the script's dump() line for line, with attributes in document order and
// a line break after every line, because the results are compared as whole strings.
void dump(const Node& node, std::string& out)
{
    out += "S " + node.name + "\n";
    for (const auto& [name, value] : node.attributes)
        out += "A " + name + " " + hexUnits(value) + "\n";
    // Text of an element with children is left out on both sides. The script indents some of its
    // documents, and that white space would otherwise show up as text.
    if (node.children.empty())
        out += "T " + hexUnits(node.text) + "\n";
    for (const Node& child : node.children)
        dump(child, out);
    out += "E " + node.name + "\n";
}

class TreeBuilder : public XmlHandler {
public:
    std::vector<Node> roots;

    bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString& text) override
    {
        Node node;
        node.name = std::string(name);
        for (const XmlAttribute& a : attributes)
            node.attributes.emplace_back(std::string(a.name), a.value.str());
        node.text = text.str();
        // An element that starts while none is open becomes a root. Extra roots are collected and
        // not rejected here, so the tests check that there is exactly one.
        std::vector<Node>& siblings = path_.empty() ? roots : path_.back()->children;
        // Growing the vector may move earlier siblings, but those have ended and their pointers
        // have left path_. The pointer to the new node is taken only after the insertion for the
        // same reason.
        siblings.push_back(std::move(node));
        path_.push_back(&siblings.back());
        return true;
    }
    bool endElement(std::string_view) override
    {
        // The name isn't checked: this relies on the reader reporting an end only for an element
        // whose start it has reported.
        path_.pop_back();
        return true;
    }

private:
    std::vector<Node*> path_;  // open elements; a parent's children grow only while it is innermost
};

// Characters the writer may meet in installer texts, control characters aside.
std::u16string randomWide(std::mt19937& rng, bool leafText)
{
    static const std::u16string pool[] = {
            u"a",
            u"Z",
            u"5",
            u" ",
            u".",
            u"<",
            u">",
            u"&",
            u"\"",
            u"'",
            u"\u00E9",
            u"\u00DF",
            u"\u4E2D",
            u"\u03A9",
            u"\uFFFD",
            u"\U0001F600",
            u"\U0010FFFD",
            u"\u0800",
            u"\u07FF",
            // Units that are no character: the document must stay well-formed all the same.
            u"\xD83D",
            u"\xDE00",
            u"\uFFFE",
            u"\uFFFF",
    };
    std::u16string out;
    int length = static_cast<int>(rng() % 13);
    for (int i = 0; i < length; ++i) {
        // The pool has 23 entries, so leaf text can also pick 23, a line break, or 24, a tab.
        // Attribute values leave these out, because an XML parser turns a literal one there into a
        // space and the comparison would fail.
        size_t pick = rng() % (std::size(pool) + (leafText ? 2 : 0));
        out += pick < std::size(pool) ? pool[pick] : pick == std::size(pool) ? u"\n" : u"\t";
    }
    return out;
}

// The same seed gives the same tree everywhere: the sequence of std::mt19937 is fixed by the
// standard, and plain remainders are used instead of the library's distributions, whose results
// may differ. Adding or moving a call of rng() changes every later value.
Node randomNode(std::mt19937& rng, int depth)
{
    Node node;
    node.name = "n" + std::to_string(rng() % 10);
    int attributes = static_cast<int>(rng() % 4);
    for (int i = 0; i < attributes; ++i) {
        bool narrow = rng() % 3 == 0;
        std::u16string value;
        if (narrow) {  // Latin-1 bytes: the value python should see is the same code points
            int length = static_cast<int>(rng() % 10);
            for (int k = 0; k < length; ++k) {
                char16_t b = static_cast<char16_t>(0x20 + rng() % 0xE0);
                // The sum covers 0x20 to 0xFF, and 0x7F to 0x9F become "~". Bytes in that range
                // depend on the code page: 0x80 is the euro sign in code page 1252 but a control
                // character in Latin-1.
                value += b >= 0x7F && b <= 0x9F ? u'~' : b;
            }
        } else {
            value = randomWide(rng, false);
        }
        node.attributes.emplace_back("a" + std::to_string(i), value);
        node.narrow.push_back(narrow);
    }
    // The root has depth 0, so a tree has at most five levels. A node gets either children or text
    // and not both, which fits dump(), where text beside children would go unnoticed.
    if (depth < 4 && rng() % 10 < 6) {
        int children = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < children; ++i)
            node.children.push_back(randomNode(rng, depth + 1));
    } else {
        node.text = randomWide(rng, true);
    }
    return node;
}

// The calls follow document order: attributes come straight after the start of their element, then
// text, then children. The strings are passed as null-terminated pointers, which loses nothing
// because randomNode() produces no zero unit.
void write(XmlWriter& writer, const Node& node)
{
    writer.startElement(node.name.c_str());
    for (size_t i = 0; i < node.attributes.size(); ++i) {
        const auto& [name, value] = node.attributes[i];
        if (node.narrow[i]) {
            std::string bytes(value.begin(), value.end());  // every unit is below 0x100
            writer.addNarrowAttribute(name.c_str(), bytes.c_str());
        } else {
            writer.addAttribute(name.c_str(), value.c_str());
        }
    }
    if (!node.text.empty())
        writer.writeText(node.text.c_str());
    for (const Node& child : node.children)
        write(writer, child);
    writer.endElement(node.name.c_str());
}

// Binary mode keeps line breaks as they are in the file. A file that can't be opened gives an
// empty string, so a missing dump shows up as a failed comparison.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class XmlPeer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The random suffix keeps test processes that run at the same time out of each other's
        // folder, which TearDown() deletes with everything in it.
        dir_ = fs::temp_directory_path() / ("kx_xml_peer_" + std::to_string(std::random_device {}()));
        fs::create_directories(dir_);
        // The stream is a temporary that closes at the end of this statement, so the script is
        // complete on disk before a test starts it.
        std::ofstream(dir_ / "peer.py") << kPeerScript;
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The peer's exit code; its error output becomes a failure when it fails.
    static int run(const std::vector<std::string>& command)
    {
        const PeerResult peer = runPeer(command);
        // The message uses the first two elements, so a command needs at least a program and one
        // argument.
        if (peer.exitCode != 0)
            ADD_FAILURE() << command[0] << " " << command[1] << " ...\n" << peer.err;
        return peer.exitCode;
    }
    // The peer script with its arguments.
    std::vector<std::string> python(const char* mode) const { return {"python3", (dir_ / "peer.py").string(), mode}; }

    fs::path dir_;
};

TEST_F(XmlPeer, WriterDocumentsAreWellFormedAndMeanWhatWasWritten)
{
    constexpr unsigned kDocuments = 8;
    std::vector<Node> roots;
    std::vector<std::string> lint = {"xmllint", "--noout"};
    std::vector<std::string> pythonDump = python("dump");
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        // Every document gets a generator of its own, so the seed named in a failure is enough to
        // build that document again without the ones before it.
        std::mt19937 rng(seed);
        roots.push_back(randomNode(rng, 0));
        std::vector<BYTE> bytes;
        {
            // The block ends the writer and then the stream before bytes is used, so whatever they
            // still do on destruction is done by then.
            MemoryStream stream(bytes, false);
            XmlWriter writer(stream, seed % 2 == 0);
            write(writer, roots.back());
        }
        std::string doc = (dir_ / ("writer" + std::to_string(seed) + ".xml")).string();
        std::ofstream(doc, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        lint.push_back(doc);
        // Paths are only collected here, as pairs of document and dump. Each peer then runs once
        // for all documents instead of being started eight times.
        pythonDump.insert(pythonDump.end(), {doc, doc + ".dump"});

        // Our own reader sees the same document.
        XmlReader reader;
        TreeBuilder builder;
        ASSERT_TRUE(reader.setBuffer(bytes.data(), bytes.size()));
        ASSERT_TRUE(reader.parse(builder));
        ASSERT_EQ(builder.roots.size(), 1u);
        std::string ours, expected;
        dump(builder.roots[0], ours);
        // The expectation goes through asRead() because the written tree may hold units that are
        // no character, and these can't come back unchanged.
        dump(asRead(roots.back()), expected);
        EXPECT_EQ(ours, expected) << "seed " << seed;
    }
    // xmllint only judges whether the documents are well-formed. Their meaning is checked through
    // the Python dumps, which are worth comparing only if that run succeeded.
    ASSERT_EQ(run(lint), 0);
    ASSERT_EQ(run(pythonDump), 0);
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        std::string expected;
        dump(asRead(roots[seed - 1]), expected);
        EXPECT_EQ(readFile(dir_ / ("writer" + std::to_string(seed) + ".xml.dump")), expected) << "seed " << seed;
    }
}

// The script dumps the tree it holds in memory and doesn't parse its document again, so XmlReader
// is measured against what was meant to be written.
TEST_F(XmlPeer, ReaderReadsWhatPythonWrites)
{
    constexpr unsigned kDocuments = 8;
    std::vector<std::string> pythonWrite = python("write");
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        std::string doc = (dir_ / ("python" + std::to_string(seed) + ".xml")).string();
        // In this mode the script takes groups of three: document, dump and seed. Its own
        // generator uses the seed, so these trees differ from those of randomNode().
        pythonWrite.insert(pythonWrite.end(), {doc, doc + ".dump", std::to_string(seed)});
    }
    ASSERT_EQ(run(pythonWrite), 0);
    for (unsigned seed = 1; seed <= kDocuments; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        fs::path doc = dir_ / ("python" + std::to_string(seed) + ".xml");
        std::string bytes = readFile(doc);
        XmlReader reader;
        TreeBuilder builder;
        ASSERT_TRUE(reader.setBuffer(bytes.data(), bytes.size()));
        ASSERT_TRUE(reader.parse(builder));
        ASSERT_EQ(builder.roots.size(), 1u);
        std::string ours;
        // No asRead() is needed here, since the script picks only valid characters.
        dump(builder.roots[0], ours);
        EXPECT_EQ(ours, readFile(doc.string() + ".dump"));
    }
}

}  // namespace
