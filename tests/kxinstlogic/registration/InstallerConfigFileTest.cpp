// "_config.xml": the exact bytes written, judged by xmllint, read back, and hostile documents.
#include <gtest/gtest.h>

#include "common/TestHelpers.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/instlogic/registration/InstallerConfigFile.h"
#include "zellibs/zelutils/xml/MemoryStream.h"

namespace {

// The small XML record of language and theme goes through its writer and reader in memory, then
// through its save to a device folder. One golden text anchors the writer tests: it is compared
// byte for byte, checked by xmllint, read back, and cut into pieces to serve as broken input. The
// helpers here make a record and return what it writes, so a table row needs no more than two ids
// or a text.
std::string written(const InstallerConfigFile& file, bool* ok = nullptr)
{
    std::vector<BYTE> bytes;
    MemoryStream stream(bytes, false);
    const bool wrote = file.write(stream);
    if (ok)
        *ok = wrote;
    return std::string(bytes.begin(), bytes.end());
}

InstallerConfigFile record(std::uint16_t language, std::int32_t theme)
{
    InstallerConfigFile file;
    file.setLanguage(language);
    file.setTheme(theme);
    return file;
}

// The byte-order mark, the one-space indentation and the final line feed are part of the
// comparison. Language 1031 is 0x0407 and is written as de-DE.
const char kGolden[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<data>\n"
                       " <Lang>de-DE</Lang>\n"
                       " <Theme>Fernbrook 2nd Skin</Theme>\n"
                       "</data>\n";

}  // namespace

TEST(InstallerConfigFile, WritesTheGoldenDocumentThatPeersAndTheReaderAccept)
{
    bool ok = false;
    const std::string text = written(record(1031, THEME_FERNBROOK_2ND_SKIN), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(text, kGolden);

    TempDeviceRoot scratch("kxconfigxml");
    // The stream is a temporary that closes at the end of this statement, so the bytes are on disk
    // before xmllint opens the file. Binary mode keeps line ends from being translated.
    std::ofstream(scratch.host("_config.xml"), std::ios::binary) << text;
    const PeerResult lint = runPeer({"xmllint", "--noout", scratch.host("_config.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    InstallerConfigFile back;
    ASSERT_TRUE(back.read(bytesOf(text)));
    EXPECT_EQ(back.getLanguage(), 1031);
    EXPECT_EQ(back.getTheme(), THEME_FERNBROOK_2ND_SKIN);
}

TEST(InstallerConfigFile, WritesNothingForARecordItCannotName)
{
    struct Case {
        const char* name;
        std::uint16_t language;
        std::int32_t theme;
    } cases[] = {
            {"no language", 0, THEME_BLUE},
            {"no theme", 1031, THEME_NONE},
            {"language without a culture name", 0x7fff, THEME_BLUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true so that the false expected below can only come from the writer. The empty
        // text shows that nothing was put out before the refusal.
        bool ok = true;
        EXPECT_EQ(written(record(c.language, c.theme), &ok), "");
        EXPECT_FALSE(ok);
    }
    // Any id the theme names do not know is written as the dark theme, which reads back as 0.
    InstallerConfigFile back;
    // 972 is accepted as a language although 42 is no known theme, so the two fields are judged
    // separately.
    ASSERT_TRUE(back.read(bytesOf(written(record(972, 42)))));
    EXPECT_EQ(back.getTheme(), THEME_DARK);
    EXPECT_EQ(back.getLanguage(), 972);
}

// Feeds the reader documents that differ from the golden layout. A missing element leaves its
// field at 0, as the bare root element shows for both fields.
TEST(InstallerConfigFile, ReadsWhatTheWriterDoesNotSpellAlike)
{
    struct Case {
        const char* name;
        std::string text;
        std::uint16_t language;
        std::int32_t theme;
    } cases[] = {
            {"custom language, lower-case theme", "<data><Lang>custm</Lang><Theme>blue</Theme></data>", 972,
             THEME_BLUE},
            {"unknown theme gives 0", "<data><Lang>de-DE</Lang><Theme>Purple</Theme></data>", 1031, THEME_DARK},
            {"other elements passed over", "<data><Colour>red</Colour><Theme>Gray</Theme><x/></data>", 0, THEME_GRAY},
            {"no byte-order mark, no declaration", "<data/>", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerConfigFile file;
        ASSERT_TRUE(file.read(bytesOf(c.text)));
        EXPECT_EQ(file.getLanguage(), c.language);
        EXPECT_EQ(file.getTheme(), c.theme);
    }
}

TEST(InstallerConfigFile, RefusesHostileAndTruncatedDocuments)
{
    const std::string golden = kGolden;
    std::vector<std::string> texts = {
            "",
            "\xEF\xBB\xBF",                                 // no element at all
            "<data><Lang>xx-NOPE</Lang></data>",            // unknown culture
            "<data><Theme>NoTheme</Theme></data>",          // "no theme" is never stored
            "<data><Lang>de-DE</Lang><Theme>Blue</Theme>",  // unclosed root
            "<data><Lang>de-DE</Theme></data>",             // crossed tags
            std::string(200000, '<'),                       // nothing but tag openers
    };
    // The golden text has 112 bytes, so the cuts fall at 1, 8, 15 and so on up to 106, which ends
    // inside the closing root tag. The bound leaves out length 111, where just the final line feed
    // is missing and the document would be complete.
    for (size_t cut = 1; cut < golden.size() - 1; cut += 7)
        texts.push_back(golden.substr(0, cut));
    std::string deep;
    // 100000 open elements, one inside the other. A reader that called itself for each level could
    // exhaust the stack here, whereas the test wants an ordinary false.
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    texts.push_back(deep);
    for (const std::string& text : texts) {
        // Shortened because some of these texts run to hundreds of thousands of characters.
        SCOPED_TRACE(text.substr(0, 60));
        InstallerConfigFile file;
        EXPECT_FALSE(file.read(bytesOf(text)));
    }
}

TEST(InstallerConfigFile, SavesTheFileWholeOrLeavesTheOldOne)
{
    TempDeviceRoot device("kxconfigfile");
    // An older file is already in place, so the save has to replace it, and no temporary file may
    // remain beside it.
    device.write("Program Files/App/_config.xml", "old");
    EXPECT_TRUE(record(1031, THEME_FERNBROOK_2ND_SKIN).save(u"\\Program Files\\App\\_config.xml"));
    EXPECT_EQ(device.read("Program Files/App/_config.xml"), kGolden);
    EXPECT_FALSE(device.exists("Program Files/App/_config.xml.tmp"));

    // A record that cannot be written must fail before the existing file is touched: the golden
    // bytes of the previous save are still there.
    EXPECT_FALSE(record(1031, THEME_NONE).save(u"\\Program Files\\App\\_config.xml"));
    EXPECT_EQ(device.read("Program Files/App/_config.xml"), kGolden);
    // A missing folder makes the save fail and is not created along the way.
    EXPECT_FALSE(record(1031, THEME_BLUE).save(u"\\Missing\\_config.xml"));
    EXPECT_FALSE(device.exists("Missing"));
}
