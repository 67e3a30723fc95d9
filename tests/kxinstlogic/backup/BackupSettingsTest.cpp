// The backup settings file, the pattern lists and the file-name filters of its rules.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/backup/BackupTestSupport.h"

#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/backup/BackupFilters.h"
#include "source/kx/instlogic/backup/BackupSettings.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// Follows a backup rule from the settings XML to the decision about one file name.
// parseBackupSettings turns Option elements into groups and ItemDesc elements into their rules,
// and readBackupSettings does the same for a file reached through the device access.
// splitBackupPatterns then cuts a rule's filter text into patterns, and matchesFilters weighs the
// include patterns against the exclude patterns.
std::vector<std::string> narrowTexts(const std::vector<CString>& texts)
{
    std::vector<std::string> out;
    // Each UTF-16 unit becomes one char, which is right for the ASCII texts used here and for
    // nothing wider.
    for (const CString& text : texts)
        out.emplace_back(text.str().begin(), text.str().end());
    return out;
}

}  // namespace

TEST(BackupSettings, ReadsGroupsAndRulesWithTheirDefaults)
{
    // The document also holds what the parser has to pass over: an unknown attribute, an unknown
    // element with an empty name, and a Deeper element around a rule that still belongs to
    // "Settings".
    const std::string document = R"(<?xml version="1.0" encoding="utf-8"?>
<Backup>
  <ItemList>
    <Option name="Jobs">
      <ItemDesc folder-mobile="[MyDocuments]\Jobs" folder-windows="C:\Data\Jobs" include-filter="*.job; *.tjf" exclude-filter="*.tmp" include-folder-same-name="yes" action-if-present="Overwrite" other="x"/>
      <ItemDesc origin="\Storage Card\Old" include-subfolders="No" include-folder-same-name="No"/>
    </Option>
    <Unknown name=""/>
    <Option name="Settings"><Deeper><ItemDesc include-subfolders="YES"/></Deeper></Option>
  </ItemList>
</Backup>)";
    // The parser appends to the caller's vector: the group already there stays at index 0, so the
    // two parsed groups follow at 1 and 2.
    std::vector<BackupGroup> groups(1);
    groups[0].name = u"given before";
    ASSERT_TRUE(parseBackupSettings(documentBytes(document), groups));
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[1].name, CString(u"Jobs"));
    ASSERT_EQ(groups[1].rules.size(), 2u);
    const BackupRule& first = groups[1].rules[0];
    EXPECT_EQ(first.folderMobile, CString(u"[MyDocuments]\\Jobs"));
    EXPECT_EQ(first.folderWindows, CString(u"C:\\Data\\Jobs"));
    EXPECT_TRUE(first.origin.IsEmpty());
    EXPECT_TRUE(first.includeSubfolders);  // absent: sub-folders are walked
    EXPECT_EQ(first.includeFilter, CString(u"*.job; *.tjf"));
    EXPECT_EQ(first.excludeFilter, CString(u"*.tmp"));
    EXPECT_TRUE(first.includeFolderSameName);
    EXPECT_EQ(first.actionIfPresent, CString(u"Overwrite"));
    // The tree for the selected files exists as soon as the rule is parsed, before any selection
    // has run.
    ASSERT_TRUE(first.files);
    const BackupRule& second = groups[1].rules[1];
    EXPECT_EQ(second.origin, CString(u"\\Storage Card\\Old"));
    // The yes/no values are read whatever their case: "yes", "No" and "YES" all occur in the
    // document.
    EXPECT_FALSE(second.includeSubfolders);
    EXPECT_FALSE(second.includeFolderSameName);
    EXPECT_TRUE(second.includeFilter.IsEmpty());
    ASSERT_EQ(groups[2].rules.size(), 1u);
    EXPECT_TRUE(groups[2].rules[0].includeSubfolders);
}

TEST(BackupSettings, RefusesInvalidFiles)
{
    // A rule needs a group opened before it, and a group needs a name that is not empty; an empty
    // document is refused as well.
    const struct {
        const char* what;
        const char* document;
    } cases[] = {
            {"group without a name", "<a><Option><ItemDesc/></Option></a>"},
            {"group with an empty name", "<a><Option name=\"\"/></a>"},
            {"rule before any group", "<a><ItemDesc include-filter=\"*\"/><Option name=\"G\"/></a>"},
            {"not well formed", "<a><Option name=\"G\"></a>"},
            {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BackupGroup> groups;
        EXPECT_FALSE(parseBackupSettings(documentBytes(c.document), groups));
    }
}

TEST(BackupSettings, ReadsTheFileThroughTheDeviceAccess)
{
    TestDevice device("kx-backup");
    auto hal = std::make_shared<LocalHal>();
    device.write(u"\\backup.xml", "<a><Option name=\"G\"><ItemDesc include-filter=\"*\"/></Option></a>");
    std::vector<BackupGroup> groups;
    ASSERT_TRUE(readBackupSettings(hal, u"\\backup.xml", groups));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].rules.size(), 1u);
    // A file that cannot be read is reported as false, just like one that does not parse.
    EXPECT_FALSE(readBackupSettings(hal, u"\\missing.xml", groups));
}

TEST(BackupSettings, SplitsPatternListsAndFolderTexts)
{
    // Both ";" and "," separate, blanks around a pattern are trimmed and empty pieces are dropped.
    // The space inside "a b.c" stays, and "*.*" comes out as "*".
    EXPECT_EQ(narrowTexts(splitBackupPatterns(u" *.txt ;\ta b.c,, ;*.*;keep.tmp,")),
              (std::vector<std::string> {"*.txt", "a b.c", "*", "keep.tmp"}));
    EXPECT_TRUE(splitBackupPatterns(u" ; , ").empty());
    // Square brackets become angle brackets wherever they stand, and backslashes become slashes.
    EXPECT_EQ(backupFolderText(u"[MyDocuments]\\Jobs\\[x]"), CString(u"<MyDocuments>/Jobs/<x>"));
}

TEST(BackupFilters, TheMostSpecificPatternDecides)
{
    // The weight of a pattern is its number of characters without the "*": "x*.job" weighs 5 and
    // beats "*.job" with 4, so x1.job is left out.
    const struct {
        const char* includes;
        const char* excludes;
        const char16_t* name;
        bool taken;
    } cases[] = {
            {"*", "*.tmp", u"a.tmp", false},                                               // 0 against 4
            {"*", "*.tmp", u"b.txt", true},  {"*, keep.tmp", "*.tmp", u"keep.tmp", true},  // 8 against 4
            {"*", "*", u"any", true},                                                      // equal: the include wins
            {"", "", u"a.txt", false},        // no include pattern takes nothing
            {"*.*", "", u"README", true},     // "*.*" is "*"
            {"*.TXT", "", u"a.txt", false},   // upper and lower case differ
            {"a*b*c", "", u"aXbYbZc", true},  // each later occurrence is tried
            {"*ab", "", u"aab", true},       {"*ab", "", u"aba", false},
            {"a*", "", u"a", true},          {"*.job", "x*.job", u"x1.job", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.includes) + " / " + c.excludes);
        EXPECT_EQ(matchesFilters(c.name, splitBackupPatterns(CString(c.includes)),
                                 splitBackupPatterns(CString(c.excludes))),
                  c.taken);
    }
}
