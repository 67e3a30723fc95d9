/*
 * Checks that installer configurations are read, refused and written back correctly. One test
 * feeds byte buffers, either three packed words or XML text, to readInstallerConfiguration and
 * compares type, platform and target mask; another sends the writer's output back through that
 * reader. The last test puts readBuildConfiguration behind an XmlReader by way of a small handler,
 * so that a refused element shows up as a failed parse. Loop passes share no state: each builds
 * its own configuration, and a trace tells which case failed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/xml/InstallerConfigurationXml.h"
#include "tests/kxcore/model/LogTail.h"
#include "zellibs/zelutils/xml/XmlReader.h"

namespace {

// Packs the three words in the order type, platform, target, lowest byte first whatever the host's
// byte order, which gives 12 bytes. A target of 1000 (0x3E8) becomes E8 03 00 00.
std::vector<BYTE> fixedFormWords(std::uint32_t type, std::uint32_t platform, std::uint32_t target)
{
    std::vector<BYTE> bytes;
    for (std::uint32_t word : {type, platform, target}) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<BYTE>(word >> (8 * i)));
    }
    return bytes;
}

// Copies the characters alone, with no terminating zero, so the reader has to find the end from
// the buffer's size.
std::vector<BYTE> configurationBytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Reads the first element of a document as a build configuration.
class BuildConfigurationHandler : public XmlHandler {
public:
    InstallerConfiguration configuration;
    bool startElement(std::string_view, std::span<const XmlAttribute> attributes, const CString&) override
    {
        // The result is handed on unchanged: a refused configuration returns false here, and the
        // test then expects XmlReader::parse to return false too.
        return readBuildConfiguration(attributes, configuration);
    }
    bool endElement(std::string_view) override { return true; }
};

}  // namespace

TEST(InstallerConfigurationXml, ReadsBothForms)
{
    // The hexadecimal escape \xBF ends at '<', which is no hexadecimal digit; a following digit or
    // a letter from a to f would be drawn into the escape.
    const std::string bom = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    // Put into the mask before each read. It differs from the masks expected of accepted input, so
    // finding it afterwards shows that a refused read did not write the mask.
    const PlatformMask untouched = 0x1234;
    // For refused cases type and platform are mere fillers, since the loop compares them after an
    // accepted read only. Masks have one bit per platform number: target 3 in the fixed form and
    // "K7WinCE" in a document both give 1 << 3, which is 8.
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        bool accepted;
        std::int32_t type, platform;
        PlatformMask mask;
    } cases[] = {
            {"fixed form", fixedFormWords(0, 1, 3), true, 0, 1, 1 << 3},
            {"fixed form, group All", fixedFormWords(2, 3, 1000), true, 2, 3, PLATFORM_MASK_ALL},
            {"fixed form, group Windows names no bit", fixedFormWords(0, 0, 1100), false, 0, 0, untouched},
            {"fixed form, platform past the list", fixedFormWords(0, 0, 9), false, 0, 0, untouched},
            {"fixed form, negative id", fixedFormWords(0, 0, 0xFFFFFFFF), false, 0, 0, untouched},
            {"eleven bytes are not the fixed form", std::vector<BYTE>(11, 0), false, 0, 0, untouched},
            {"text without an element", configurationBytes("InstallerType=Full"), false, 0, 0, untouched},
            {"document with byte-order mark",
             configurationBytes(bom + "<InstallerConfiguration InstallerType=\"Full\" InstallerPlat=\"Controller\" "
                                      "TargetPlatMask=\"K7WinCE\"/>"),
             true, 0, 1, 1 << 3},
            {"two attributes",
             configurationBytes("<InstallerConfiguration InstallerType=\"Web\" InstallerPlat=\"PC\"/>"), false, 0, 0,
             untouched},
            {"mask naming no platform",
             configurationBytes("<C InstallerType=\"Web\" InstallerPlat=\"PC\" TargetPlatMask=\"Amiga, Wm6\"/>"), false,
             0, 0, untouched},
            {"the later of the two target attributes decides",
             configurationBytes(
                     "<C InstallerType=\"Both\" TargetPlatMask=\"Wm6\" InstallerPlat=\"pc\" TargetPlat=\"Win64\"/>"),
             true, 2, 0, 1 << 5},
            {"one platform given as a group",
             configurationBytes("<C InstallerType=\"Web\" InstallerPlat=\"PC\" TargetPlat=\"Controllers\"/>"), false, 0,
             0, untouched},
            {"the last element decides",
             configurationBytes(
                     "<A InstallerType=\"Web\" InstallerPlat=\"PC\" TargetPlat=\"Wm6\"><B InstallerType=\"Full\" "
                     "InstallerPlat=\"Other\" TargetPlatMask=\"All\"/></A>"),
             true, 0, 2, PLATFORM_MASK_ALL},
            {"truncated", configurationBytes("<C InstallerType=\"Web\" InstallerPlat=\"PC\" TargetPlat=\"Wm6\""), false,
             0, 0, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogTail log;
        InstallerConfiguration configuration;
        configuration.targetPlatformMask = untouched;
        EXPECT_EQ(readInstallerConfiguration(configuration, c.bytes), c.accepted);
        EXPECT_EQ(configuration.targetPlatformMask, c.mask);
        if (c.accepted) {
            EXPECT_EQ(configuration.installerType, c.type);
            EXPECT_EQ(configuration.installerPlatform, c.platform);
        } else {
            // A refusal has to leave a message in the log as well as return false.
            EXPECT_FALSE(log.text().empty()) << "no reason logged";
        }
    }
    InstallerConfiguration configuration;
    // Empty input is refused too. Here just the return value is checked, not the mask or the log.
    EXPECT_FALSE(readInstallerConfiguration(configuration, {}));
}

TEST(InstallerConfigurationXml, WrittenDocumentReadsBack)
{
    // The masks cover the whole set, single platforms and a pair: (1 << 0) | (1 << 8) is 257, so a
    // writer that kept one platform of several would fail the second case.
    struct Case {
        std::int32_t type, platform;
        PlatformMask mask;
    } cases[] = {{0, 0, PLATFORM_MASK_ALL}, {1, 1, (1 << 0) | (1 << 8)}, {2, 2, 1 << 4}, {2, 3, 1 << 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        InstallerConfiguration written;
        written.installerType = c.type;
        written.installerPlatform = c.platform;
        written.targetPlatformMask = c.mask;
        std::vector<BYTE> bytes;
        writeInstallerConfigurationXml(written, bytes);
        // Stops the test before bytes[0] is read from a vector that may be empty; three bytes is
        // the length of the UTF-8 byte-order mark.
        ASSERT_GE(bytes.size(), 3U);
        EXPECT_EQ(bytes[0], 0xEF);  // with the byte-order mark
        // A fresh object, so the values compared below cannot be left over from the one that was
        // written.
        InstallerConfiguration read;
        ASSERT_TRUE(readInstallerConfiguration(read, bytes));
        EXPECT_EQ(read.installerType, c.type);
        EXPECT_EQ(read.installerPlatform, c.platform);
        EXPECT_EQ(read.targetPlatformMask, c.mask);
    }
}

TEST(InstallerConfigurationXml, BuildConfigurationAttributes)
{
    // Has no blank at either end; the elements below add their own between attributes.
    const std::string configuration = "InstallerType=\"Web\" InstallerPlat=\"PC\" TargetPlat=\"Wm6\"";
    // The refused "no name" case has four attributes, so their number alone is not enough. For
    // IncludeOnlineFeatures being present counts, even with "No", while an unknown RedistInclMode
    // falls back to REDIST_INCLUDE_BY_USER instead of refusing the element.
    struct Case {
        const char* name;
        std::string element;
        bool accepted;
        bool online;
        std::int32_t redist;
    } cases[] = {
            {"three attributes", "<B " + configuration + "/>", false, false, 0},
            {"no name", "<B " + configuration + " OverriddenInstallerName=\"x\"/>", false, false, 0},
            {"online features present with No", "<B Name=\"R\" " + configuration + " IncludeOnlineFeatures=\"No\"/>",
             true, true, REDIST_INCLUDE_BY_USER},
            {"redistributables all, any case", "<B Name=\"R\" " + configuration + " RedistInclMode=\"aLL\"/>", true,
             false, REDIST_INCLUDE_ALL},
            {"unknown redistributable mode", "<B Name=\"R\" " + configuration + " RedistInclMode=\"Some\"/>", true,
             false, REDIST_INCLUDE_BY_USER},
            {"configuration refused",
             "<B Name=\"R\" InstallerType=\"Web\" InstallerPlat=\"PC\" TargetPlatMask=\"Amiga\"/>", false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a local that outlives the parse, because the reader is given a pointer and a
        // size.
        const std::vector<BYTE> bytes = configurationBytes(c.element);
        XmlReader reader;
        BuildConfigurationHandler handler;
        ASSERT_TRUE(reader.setBuffer(bytes.data(), bytes.size()));
        EXPECT_EQ(reader.parse(handler), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(handler.configuration.includeOnlineFeatures, c.online);
            EXPECT_EQ(handler.configuration.redistInclusionMode, c.redist);
        }
    }
}
