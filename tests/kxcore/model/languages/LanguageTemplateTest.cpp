/*
 * Checks how a file name template is matched against paths and split into parts, and how culture
 * names and language ids translate into each other. The tests are mostly tables: each row is fed
 * to a new object or a plain lookup under a SCOPED_TRACE, so a failure names the row that caused
 * it. Output arguments start with recognisable values, which shows whether a call wrote them or
 * left them alone.
 */
#include <gtest/gtest.h>

#include "source/kx/core/model/languages/LanguageNames.h"
#include "source/kx/core/model/languages/LanguageTemplate.h"
#include "zellibs/zelutils/text/TextEncoding.h"

// Only the last path component takes part, which is why "x" fails against a path ending in a
// backslash. Letters compare without case. %5 reads a culture name and %d a decimal number, while
// a % followed by anything else, even a second %, fails the match.
TEST(LanguageTemplate, FileNameMatching)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* path;
        bool match;
        // Compared only in matching rows, so the 0 in failing rows is a filler. Numbers wrap to 16
        // bits: 70000 - 65536 = 4464. With no digits at all, %d still matches and gives 0.
        std::uint16_t languageId;
    } cases[] = {
            {u"<TARGETDIR>\\Lang\\Lang_%5.lng", u"\\Program Files\\App\\Lang_de-DE.lng", true, 1031},
            {u"LANG_%5.LNG", u"lang_fr-fr.lng", true, 1036},
            {u"%5.lng", u"xx-XX.lng", false, 0},
            {u"%5.lng", u"en-ZW.lng", true, 1033},
            {u"%5.lng", u"Cy-sr-SP.lng", true, 3098},
            {u"%d.txt", u"1049.txt", true, 1049},
            {u"%D.txt", u".txt", true, 0},
            {u"%d.txt", u"70000.txt", true, static_cast<std::uint16_t>(70000)},
            {u"lang%", u"lang5", false, 0},
            {u"lang%", u"lang", false, 0},
            {u"lang%x.txt", u"lang1.txt", false, 0},
            {u"lang%%.txt", u"lang%.txt", false, 0},
            {u"*.lng", u"anything.lng", true, 0},
            {u"*.LNG", u"anything.lng", true, 0},
            {u"*L.txt", u"all.txt", false, 0},
            {u"*l.txt", u"al.txt", true, 0},
            {u"*l.txt", u"all.txt", false, 0},
            {u"a*b", u"axxb", true, 0},
            {u"a*bc", u"abxbc", false, 0},
            {u"a*", u"abc", true, 0},
            {u"abc*", u"abc", false, 0},
            {u"*_%5.lng", u"help_de-CH.lng", true, 2055},
            {u"", u"", true, 0},
            {u"", u"x", false, 0},
            {u"x", u"\\folder\\", false, 0},
            {u"de.lng", u"de.lng.bak", false, 0},
    };
    // A star stops at the first occurrence of the character after it and never tries again. For
    // "*l.txt" on "all.txt" it stops at the first l, so ".txt" meets "l.txt" and fails. A star at
    // the end needs at least one character left, so "abc*" refuses "abc".
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.pattern) + " ~ " + toUtf8(c.path));
        LanguageTemplate languageTemplate;
        languageTemplate.setPattern(c.pattern);
        // Starts at 99 so that a match without %5 or %d proves it writes 0.
        std::uint16_t languageId = 99;
        EXPECT_EQ(languageTemplate.matchFileName(c.path, languageId), c.match);
        if (c.match) {
            EXPECT_EQ(languageId, c.languageId);
        }
    }
}

// The leading <...> token becomes the root, the text after the last separator the file, and what
// lies between the folder. Both slash kinds separate, and an empty pattern reads as the bare
// <TARGETDIR>.
TEST(LanguageTemplate, PatternSplitsIntoRootFolderAndFile)
{
    struct Case {
        const char16_t* pattern;
        const char16_t* root;
        const char16_t* folder;
        const char16_t* file;
    } cases[] = {
            {u"<TARGETDIR>\\Lang\\Sub\\Lang_%5.lng", u"<TARGETDIR>", u"Lang\\Sub", u"Lang_%5.lng"},
            {u"<TARGETDIR>/Lang_%5.lng", u"<TARGETDIR>", u"", u"Lang_%5.lng"},
            {u"<WINDOWS>/Lang\\x.lng", u"<WINDOWS>", u"Lang", u"x.lng"},
            {u"<TARGETDIR>", u"<TARGETDIR>", u"", u""},
            {u"", u"<TARGETDIR>", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.pattern));
        LanguageTemplate languageTemplate;
        languageTemplate.setPattern(c.pattern);
        // Filled beforehand, so parts expected to be empty must really be cleared by the split.
        CString root(u"r");
        CString folder(u"f");
        CString file(u"x");
        splitPathTemplate(languageTemplate, root, folder, file);
        EXPECT_EQ(root, c.root);
        EXPECT_EQ(folder, c.folder);
        EXPECT_EQ(file, c.file);
    }
    LanguageTemplate fresh;
    EXPECT_EQ(fresh.getPattern(), u"<TARGETDIR>");
    EXPECT_EQ(installModeName(fresh.getInstallMode()), u"SelLanguageOnly");
    EXPECT_EQ(installModeName(2), u"InstallAll");
    // A mode out of range has an empty name, and an unknown name gives 0 instead of an error.
    // Names must match whole, though not in case.
    EXPECT_EQ(installModeName(3), u"");
    EXPECT_EQ(installModeFromName(u"usersELECTothers"), 1);
    EXPECT_EQ(installModeFromName(u"All"), 0);
}

TEST(LanguageNames, CultureTableAndTheCustomLanguage)
{
    std::uint16_t lcid = 5;
    EXPECT_TRUE(lcidFromCultureName(u"CUSTM", lcid));
    EXPECT_EQ(lcid, CUSTOM_LANGUAGE_ID);
    EXPECT_TRUE(lcidFromCultureName(u"de-de", lcid));
    EXPECT_EQ(lcid, 1031);
    // A language without its region is no culture name. The failed lookup resets the id to 0 and
    // does not keep the previous 1031.
    EXPECT_FALSE(lcidFromCultureName(u"de", lcid));
    EXPECT_EQ(lcid, 0);

    struct Case {
        std::uint16_t lcid;
        const char16_t* culture;
        const char16_t* english;
        const char16_t* native;
    } cases[] = {
            {972, u"custm", u"Custom language", u"Custom language"},
            {1041, u"ja-JP", u"Japanese", u"日本語"},
            {1034, u"es-ES", u"Spanish", u"Español"},
            {1102, u"mr-IN", u"Marathi", u"मराठी"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lcid);
        CString culture, english, native;
        EXPECT_TRUE(getCultureName(c.lcid, culture));
        EXPECT_TRUE(getLanguageEnglishName(c.lcid, english));
        EXPECT_TRUE(getLanguageNativeName(c.lcid, native));
        EXPECT_EQ(culture, c.culture);
        EXPECT_EQ(english, c.english);
        EXPECT_EQ(native, c.native);
    }
    // Unlike the lookup by culture name, these getters leave their output as it was when the id is
    // unknown.
    CString name(u"unchanged");
    EXPECT_FALSE(getCultureName(1, name));
    EXPECT_FALSE(getLanguageEnglishName(1, name));
    EXPECT_FALSE(getLanguageNativeName(1, name));
    EXPECT_EQ(name, u"unchanged");
}
