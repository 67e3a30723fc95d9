/*
 * Takes registry trees to XML and back, and fixes which documents the reader accepts. Trees are
 * written into memory by documentOf, compared with a stored file or checked by xmllint, then
 * loaded into a second root. Since a loaded tree consists of new objects, dump turns both trees
 * into text for the comparison. The later tests feed handwritten documents to the reader and look
 * for the reason of a refusal in the log, which a LogTail made before the call captures. The last
 * one drives the reader's start and end functions from the handler of another document.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "common/TestHelpers.h"
#include "kxcore/model/LogTail.h"
#include "source/kx/core/model/registry/RegistryXmlReader.h"
#include "source/kx/core/model/registry/RegistryXmlWriter.h"
#include "zellibs/zelutils/text/TextEncoding.h"
#include "zellibs/zelutils/xml/MemoryStream.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// The document a registry tree makes on its own: byte-order mark, declaration, "Registry".
std::string documentOf(const RegistryRoot& root)
{
    std::vector<BYTE> bytes;
    MemoryStream stream(bytes, false);
    {
        // The inner block ends the writer's life before the bytes are copied, so whatever its
        // destructor still writes is part of the result.
        XmlWriter writer(stream, true);
        writeRegistryXml(writer, root);
    }
    return std::string(bytes.begin(), bytes.end());
}

// A readable form of a whole tree, to compare trees.
void dumpKey(const RegistryKey& key, const std::string& indent, std::string& out)
{
    // Children are printed in their stored order, one more space of indent per level, so two trees
    // with the same nodes in another order do not compare equal. A key A without flags gives "K A
    // 0".
    for (int i = 0; i < key.childCount(); ++i) {
        const auto child = key.childAt(i);
        // The static casts check nothing at run time, so isValue has to decide the type first.
        if (child->isValue()) {
            const auto& value = static_cast<const RegistryValue&>(*child);
            out += indent + "V " + toUtf8(value.getName()) + " " + std::to_string(int(value.getFormat())) + " " +
                   toUtf8(value.getData()) + "\n";
            continue;
        }
        const auto& sub = static_cast<const RegistryKey&>(*child);
        out += indent + "K " + toUtf8(sub.getName()) + " " + std::to_string(int(sub.getFlags()));
        // Only the data of a default value is printed, not its format. The default of a hive does
        // not appear at all, because dump prints just the hive's name and its children.
        if (sub.getDefaultValue())
            out += " default=" + toUtf8(sub.getDefaultValue()->getData());
        out += "\n";
        dumpKey(sub, indent + " ", out);
    }
}

// Each hive's name is printed even when the hive is empty, so a node that lands in the wrong hive
// changes the text.
std::string dump(const RegistryRoot& root)
{
    std::string out;
    for (int hive = 0; hive < REGISTRY_HIVE_COUNT; ++hive) {
        out += std::string(registryHiveName(hive)) + "\n";
        dumpKey(*root.getHive(hive), " ", out);
    }
    return out;
}

// The tree of the golden file: keys with each flag and a default value, values of each format,
// and texts that need escaping or are not ASCII.
void buildGoldenTree(RegistryRoot& root)
{
    auto software = RegistryKey::create(u"Software");
    // The tree keeps the very object it is given, so a key can be attached first and filled
    // afterwards.
    root.getHive(REGISTRY_HIVE_LOCAL_MACHINE)->addChild(software);
    auto app = RegistryKey::create(u"App", RegistryKeyFlags::Persistent);
    app->setDefaultValue(u"x");
    software->addChild(app);
    app->addChild(RegistryValue::create(u"Path", RegistryFormat::String, u"\\Program Files\\App"));
    app->addChild(RegistryValue::create(u"Count", RegistryFormat::Dword, u"5"));
    // A read-only key refuses values as children but does take a default value, so the text to be
    // escaped is stored as the default.
    auto classes = RegistryKey::create(u".svy", RegistryKeyFlags::SystemReadOnly);
    root.getHive(REGISTRY_HIVE_CLASSES_ROOT)->addChild(classes);
    classes->setDefaultValue(u"Survey \"Job\" <&> \u00e9t\u00e9 \u6e2c\u91cf");
    auto user = RegistryKey::create(u"Environment");
    root.getHive(REGISTRY_HIVE_USER_DEP)->addChild(user);
    user->addChild(RegistryValue::create(u"PATH", RegistryFormat::Expand, u"%PATH%;\\App"));
    user->addChild(RegistryKey::create(u"Empty"));
}

std::string goldenPath()
{
    return std::string(KX_TEST_DATA_DIR) + "/kxcore/model/registry.xml";
}

}  // namespace

TEST(RegistryXml, GoldenFileWrittenByteForByteAndReadBack)
{
    RegistryRoot root;
    buildGoldenTree(root);
    const std::string document = documentOf(root);
    // The comparison covers every byte, including indentation, attribute order and line ends. A
    // deliberate change to the writer's layout therefore needs a new stored file.
    EXPECT_EQ(document, TempDeviceRoot::readHost(goldenPath()));

    RegistryRoot read;
    ASSERT_TRUE(read.loadFromXml(bytesOf(document)));
    EXPECT_EQ(dump(read), dump(root));
    // Writing the loaded tree again must give the same bytes, which shows that reading lost
    // nothing the document records.
    EXPECT_EQ(documentOf(read), document);
}

TEST(RegistryXml, WrittenDocumentsAreWellFormedForAPeer)
{
    TempDeviceRoot folder("kxregxml");
    RegistryRoot root;
    buildGoldenTree(root);
    // Deep nesting too, up to what the reader takes (past the peer's default limit of 256).
    auto key = root.getHive(REGISTRY_HIVE_CURRENT_USER);
    // Each round hangs a new key below the last one and steps into it. The hive itself is not
    // counted, so the deepest key is at exactly the permitted depth.
    for (size_t depth = 0; depth < REGISTRY_MAX_KEY_DEPTH; ++depth) {
        auto sub = RegistryKey::create(u"k");
        key->addChild(sub);
        key = sub;
    }
    // A value adds no key level, so it is still read inside the deepest key.
    key->addChild(RegistryValue::create(u"Deepest", RegistryFormat::String, u"here"));
    const std::string document = documentOf(root);
    folder.write("registry.xml", document);
    // The option --huge lifts xmllint's own depth limit, and --noout keeps it from printing the
    // document, so only its verdict and its errors come back.
    const PeerResult xmllint = runPeer({"xmllint", "--huge", "--noout", folder.host("registry.xml").string()});
    EXPECT_EQ(xmllint.exitCode, 0) << xmllint.err;

    RegistryRoot read;
    ASSERT_TRUE(read.loadFromXml(bytesOf(document)));
    EXPECT_EQ(dump(read), dump(root));
}

TEST(RegistryXml, AnEmptyTreeWritesNothing)
{
    RegistryRoot root;
    root.getHive(REGISTRY_HIVE_LOCAL_MACHINE)->setDefaultValue(u"a hive's default is no child");
    // The byte-order mark and the declaration are left over; not even an empty Registry element is
    // written.
    EXPECT_EQ(documentOf(root), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
}

TEST(RegistryXml, LenientReadings)
{
    // Loose sits right below a hive and Refused in a read-only key. The model takes neither, so
    // both are missing from the dump, yet the load succeeds. The extra attributes of key A and the
    // unknown element are skipped as well.
    const std::string document = R"(<?xml version="1.0" encoding="utf-8"?>
<Registry>
 <HKEY_LOCAL_MACHINE>
  <Value Name="Loose" Format="String" Data="dropped"/>
  <Key Name="A" Flag="persistent" Format="ignored" Data="ignored">
   <Value Name="Sz" Format="REG_SZ" Data="1"/>
   <Value Format="Expand" Data="%x%" Name="E"/>
   <Key Flag="SystemReadOnly" Name="Locked" DefaultValue="">
    <Value Name="Refused" Format="String" Data="x"/>
   </Key>
   <Unknown Attribute="x"/>
  </Key>
 </HKEY_LOCAL_MACHINE>
 <HKEY_LOCAL_MACHINE>
  <Key Name="Second" Flag="Automatic"/>
 </HKEY_LOCAL_MACHINE>
</Registry>
)";
    RegistryRoot root;
    // Loading replaces the old content: this key must be gone afterwards, although the document
    // does not mention its hive.
    root.getHive(REGISTRY_HIVE_CLASSES_ROOT)->addChild(RegistryKey::create(u"Stale"));
    ASSERT_TRUE(root.loadFromXml(bytesOf(document)));
    EXPECT_EQ(dump(root), "HKEY_CLASSES_ROOT\n"
                          "HKEY_CURRENT_USER\n"
                          "HKEY_LOCAL_MACHINE\n"
                          " K A 0\n"        // "persistent" in lower case is no flag
                          "  V Sz 1 1\n"    // an unknown format reads as Dword
                          "  V E 2 %x%\n"   // attributes in any order
                          "  K Locked 2\n"  // an empty default value makes none
                          " K Second 0\n"   // a hive met twice adds to the same hive
                          "HKEY_USER_DEP\n");
}

TEST(RegistryXml, RefusedDocumentsWithTheirReasons)
{
    // A Value needs exactly three attributes, so two and four are both refused. A Key needs at
    // least two, and further ones do no harm, as key A in the lenient document shows.
    struct Case {
        const char* name;
        // This is a std::string because two of the documents contain a zero character, at which a
        // plain C string would end.
        std::string document;
        // Null where the XML itself is broken or cut off; then only the refusal is checked, not
        // the log text.
        const char* reason;
    } cases[] = {
            {"value with two attributes",
             "<HKEY_CLASSES_ROOT><Key Name=\"k\" Flag=\"Automatic\"><Value Name=\"v\" "
             "Data=\"1\"/></Key></HKEY_CLASSES_ROOT>",
             "Value with 2 attributes"},
            {"value with four attributes",
             "<HKEY_CLASSES_ROOT><Key Name=\"k\" Flag=\"Automatic\"><Value Name=\"v\" Format=\"String\" Data=\"1\" "
             "Extra=\"\"/></Key></HKEY_CLASSES_ROOT>",
             "Value with 4 attributes"},
            {"key with only a name", "<HKEY_CLASSES_ROOT><Key Name=\"k\"/></HKEY_CLASSES_ROOT>",
             "Key with 1 attributes"},
            {"key outside a hive", "<Registry><Key Name=\"k\" Flag=\"Automatic\"/></Registry>", "outside a hive"},
            {"value outside a hive", "<Value Name=\"v\" Format=\"String\" Data=\"1\"/>", "outside a hive"},
            {"hive inside a hive", "<HKEY_CLASSES_ROOT><HKEY_CURRENT_USER/></HKEY_CLASSES_ROOT>",
             "HKEY_CURRENT_USER inside another hive or key"},
            {"hive inside a key",
             "<HKEY_CLASSES_ROOT><Key Name=\"k\" "
             "Flag=\"Automatic\"><HKEY_USER_DEP></HKEY_USER_DEP></Key></HKEY_CLASSES_ROOT>",
             "HKEY_USER_DEP inside another hive or key"},
            {"unbalanced hive", "<HKEY_LOCAL_MACHINE><Key Name=\"k\" Flag=\"Automatic\"></HKEY_LOCAL_MACHINE>",
             nullptr},
            {"cut short", "<HKEY_LOCAL_MACHINE><Key Name=\"k\" Flag=\"Automatic\">", nullptr},
            // No XML text holds a zero character: the text could not be written back whole.
            {"zero in a value's data",
             std::string("<HKEY_CLASSES_ROOT><Key Name=\"k\" Flag=\"Automatic\"><Value Name=\"v\" Format=\"String\" "
                         "Data=\"a") +
                     '\0' + "b\"/></Key></HKEY_CLASSES_ROOT>",
             "Value attribute Data holds a zero character"},
            {"zero in a default value",
             std::string("<HKEY_CLASSES_ROOT><Key Name=\"k\" Flag=\"Automatic\" DefaultValue=\"") + '\0' +
                     "\"/></HKEY_CLASSES_ROOT>",
             "Key attribute DefaultValue holds a zero character"},
            {"cut in a tag", "<HKEY_LOCAL_MACHINE><Key Name=\"k\" Flag=\"Auto", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the root are new for each case, so a reason logged by an earlier case cannot
        // satisfy this one.
        LogTail log;
        RegistryRoot root;
        EXPECT_FALSE(root.loadFromXml(bytesOf(c.document)));
        if (c.reason) {
            EXPECT_TRUE(log.contains(c.reason)) << log.text();
        }
    }
    RegistryRoot root;
    // A buffer without any bytes is a failure, not an empty tree.
    EXPECT_FALSE(root.loadFromXml({}));
}

TEST(RegistryXml, NestingPastTheLimitIsRefused)
{
    const auto nested = [](size_t depth) {
        // The hive may be the outermost element; the reader does not insist on Registry around it.
        std::string document = "<HKEY_LOCAL_MACHINE>";
        for (size_t i = 0; i < depth; ++i)
            document += "<Key Name=\"k\" Flag=\"Automatic\">";
        for (size_t i = 0; i < depth; ++i)
            document += "</Key>";
        return document + "</HKEY_LOCAL_MACHINE>";
    };
    RegistryRoot root;
    EXPECT_TRUE(root.loadFromXml(bytesOf(nested(REGISTRY_MAX_KEY_DEPTH))));
    LogTail log;
    // One key more than the limit is enough to fail, while the load before it, at exactly the
    // limit, succeeds.
    EXPECT_FALSE(root.loadFromXml(bytesOf(nested(REGISTRY_MAX_KEY_DEPTH + 1))));
    EXPECT_TRUE(log.contains("keys nested deeper than 1000")) << log.text();
    // Far deeper documents end the same way, and what was read is released without overflowing.
    EXPECT_FALSE(root.loadFromXml(bytesOf(nested(200000))));
}

TEST(RegistryXml, ElementFunctionsServeOtherDocuments)
{
    // A reader of another file hands the registry part of its document to the two functions.
    class OuterReader : public XmlHandler {
    public:
        bool startElement(std::string_view name, std::span<const XmlAttribute> attributes, const CString&) override
        {
            if (xmlNameEquals(name, "Feature"))
                ++features;
            // Data and Feature are passed on too. The registry function accepts names it does not
            // know, so the outer reader need not sort them out.
            return readRegistryStartElement(state, name, attributes);
        }
        bool endElement(std::string_view name) override { return readRegistryEndElement(state, name); }
        // Carries the tree and the stack of open keys from one call to the next, so one state must
        // serve the whole document.
        RegistryReaderState state;
        int features = 0;
    };
    const std::string document = R"(<Data><Feature Name="f"><Registry><HKEY_USER_DEP>
<Key Name="K" Flag="Automatic"><Value Name="V" Format="String" Data="d"/></Key>
</HKEY_USER_DEP></Registry></Feature></Data>)";
    OuterReader outer;
    // The tree has to be set before parsing starts; the unbound state further down shows the
    // refusal without it.
    outer.state.root = std::make_shared<RegistryRoot>();
    XmlReader reader;
    ASSERT_TRUE(reader.setBuffer(document.data(), document.size()));
    ASSERT_TRUE(reader.parse(outer));
    EXPECT_EQ(outer.features, 1);
    // Each end of a key takes it off the stack, so a balanced document leaves the stack empty.
    EXPECT_TRUE(outer.state.openKeys.empty());
    EXPECT_NE(outer.state.root->findKeyByPath(REGISTRY_HIVE_USER_DEP, u"K\\V"), nullptr);

    LogTail log;
    RegistryReaderState unbound;
    EXPECT_FALSE(readRegistryStartElement(unbound, "HKEY_CURRENT_USER", {}));
    EXPECT_TRUE(log.contains("with no tree to read into"));
    EXPECT_FALSE(readRegistryEndElement(unbound, "Key"));
    EXPECT_TRUE(log.contains("end of Key that was not open"));
    EXPECT_FALSE(readRegistryEndElement(unbound, "HKEY_USER_DEP"));
    EXPECT_TRUE(log.contains("end of HKEY_USER_DEP that was not open"));
    // Registry opens nothing in the state, so its end is accepted even though nothing is open.
    EXPECT_TRUE(readRegistryEndElement(unbound, "Registry"));
}
