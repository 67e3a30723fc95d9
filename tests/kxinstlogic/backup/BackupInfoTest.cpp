// "info.xml": what we write is well formed for xmllint and reads back; damaged ones are refused.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/backup/BackupTestSupport.h"

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "source/kx/instlogic/backup/BackupInfo.h"
#include "source/kx/instlogic/backup/RestoreFileComponent.h"

// Exercises both directions of the backup's info document, and the file entry that a restore works
// with. One byte buffer goes from writeBackupInfo through an outside XML tool and then through
// parseBackupInfo, so the writer and the parser cannot merely agree on a shared mistake.
// Hand-written documents then go to the parser alone. The last test clones a RestoreFileComponent
// and compares its fields.
TEST(BackupInfo, WritesWhatXmllintAndOurParserRead)
{
    std::vector<std::uint8_t> bytes;
    // The second feature name holds "&", "<" and ">", which the writer has to escape; written raw,
    // they would break the document for both readers.
    writeBackupInfo(VersionNumber({5, 2, 0, 17}), {u"Base", u"Maps & <More>"}, bytes);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_GE(text.size(), 3u);
    // The UTF-8 byte order mark must be the very first bytes, ahead of the XML text.
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(text.find("<BackupVersion>1</BackupVersion>"), std::string::npos) << text;
    EXPECT_NE(text.find("<ProgramVersion>5.2.0.17</ProgramVersion>"), std::string::npos) << text;

    TempDeviceRoot scratch("kx-backupinfo");
    const std::filesystem::path file = scratch.host("info.xml");
    scratch.write("info.xml", text);
    const PeerResult lint = runPeer({"xmllint", "--noout", file.string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;

    BackupInfo info;
    ASSERT_TRUE(parseBackupInfo(bytes, info));
    EXPECT_EQ(info.backupVersion, 1);
    EXPECT_EQ(info.programVersion, VersionNumber({5, 2, 0, 17}));
    ASSERT_EQ(info.features.size(), 2u);
    EXPECT_EQ(info.features[1], CString(u"Maps & <More>"));
}

TEST(BackupInfo, ParsesVersionsAndRefusesDamagedDocuments)
{
    // backupVersion is compared only in rows that parse, so its value in the refused rows is not
    // checked.
    const struct {
        const char* what;
        const char* document;
        bool parsed;
        int backupVersion;
    } cases[] = {
            {"a later format", "<info><BackupVersion>2</BackupVersion><ProgramVersion>1.0</ProgramVersion></info>",
             true, 2},
            {"other elements ignored", "<info><X>y</X><BackupVersion>1</BackupVersion></info>", true, 1},
            {"no backup version", "<info><ProgramVersion>1.0</ProgramVersion></info>", false, 0},
            {"backup version 0", "<info><BackupVersion>0</BackupVersion></info>", false, 0},
            {"not a number", "<info><BackupVersion>one</BackupVersion></info>", false, 0},
            {"invalid program version",
             "<info><BackupVersion>1</BackupVersion><ProgramVersion>1.x</ProgramVersion></info>", false, 1},
            {"not well formed", "<info><BackupVersion>1</BackupVersion>", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInfo info;
        EXPECT_EQ(parseBackupInfo(documentBytes(c.document), info), c.parsed);
        if (c.parsed) {
            EXPECT_EQ(info.backupVersion, c.backupVersion);
        }
    }
}

TEST(RestoreFileComponent, CopiesKeepTheEntrysSizeAndCrc)
{
    // The size is 5 * 2^32 + 1 = 21474836481, so a copy that went through 32 bits would come out
    // as 1.
    const auto file = RestoreFileComponent::create(u"job.tjf", (std::uint64_t(5) << 32) + 1, 0xCAFEBABEu);
    file->setLastWriteTime(42);
    // The cast gives null if clone() returns an object of another type, and the checks below would
    // then have nothing to read.
    const auto copy = std::dynamic_pointer_cast<RestoreFileComponent>(file->clone());
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isFile());
    EXPECT_EQ(copy->getName(), CString(u"job.tjf"));
    EXPECT_EQ(copy->getSize(), (std::uint64_t(5) << 32) + 1);
    EXPECT_EQ(copy->getCrc(), 0xCAFEBABEu);
    EXPECT_EQ(copy->getLastWriteTime(), 42u);
}
