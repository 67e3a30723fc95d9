/*
 * Checks the property sets: translating ids and names, validating texts on the way in, and falling
 * back and expanding tokens on the way out. A set holds only its own entries and asks its parent
 * for the rest, up to one process-wide set of defaults. getRaw returns the text as stored, while
 * get and the named getters expand program tokens. Setters return false for a refused text and
 * keep the old entry.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kxcore/model/LogTail.h"
#include "source/kx/core/model/OsVersionNames.h"
#include "source/kx/core/model/ThemeNames.h"
#include "source/kx/core/model/properties/PropertySet.h"
#include "source/kx/core/model/properties/PropertySetIterator.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Keeps UTF-16, so the expected lists can be written as u"" literals.
std::vector<std::u16string> texts(const std::vector<CString>& list)
{
    std::vector<std::u16string> out;
    for (const CString& text : list)
        out.push_back(text.str());
    return out;
}

}  // namespace

TEST(ProjectPropertyNames, NamesAliasesAndUnknown)
{
    // Ids run without gaps from 0 to 57, and each name must lead back to its own id. A property
    // added behind them is covered only if this bound is raised.
    for (std::int32_t id = 0; id < 58; ++id) {
        const auto property = static_cast<ProjectProperty>(id);
        EXPECT_EQ(propertyIdFromName(propertyName(property)), property) << toUtf8(propertyName(property));
    }
    EXPECT_EQ(propertyIdFromName(u"programname"), ProjectProperty::ProgramName);
    EXPECT_EQ(propertyIdFromName(u"MINOSVERSION"), ProjectProperty::MinOSVersion);
    // Older banner names, the "Vert" and "VGA" ones crossed as projects written with them expect.
    EXPECT_EQ(propertyIdFromName(u"InstallerBannerIC"), ProjectProperty::WelcomeBannerIC);
    EXPECT_EQ(propertyIdFromName(u"InstallerBannerVert"), ProjectProperty::WelcomeBannerVGA);
    EXPECT_EQ(propertyIdFromName(u"installerbannerqvga"), ProjectProperty::WelcomeBannerQVGA);
    EXPECT_EQ(propertyIdFromName(u"InstallerBannerVGA"), ProjectProperty::WelcomeBannerVert);
    EXPECT_EQ(propertyIdFromName(u"NoSuchSetting"), ProjectProperty::Unknown);
    EXPECT_EQ(propertyIdFromName(u""), ProjectProperty::Unknown);
    EXPECT_EQ(propertyName(ProjectProperty::Unknown).str(), u"");
    // The old names are understood for reading only; an id yields its current name.
    EXPECT_EQ(propertyName(ProjectProperty::WelcomeBannerVert).str(), u"WelcomeBannerVert")
            << "written by the new names";
}

TEST(PropertySets, DefaultsComeFromTheProcessWideSet)
{
    const PropertySet set;
    EXPECT_FALSE(set.hasEntries());
    EXPECT_EQ(set.getParent(), &PropertySet::defaults());
    EXPECT_EQ(PropertySet::defaults().getParent(), nullptr);
    // Pins the number of defaults, so adding or removing one must change this line too.
    EXPECT_EQ(PropertySet::defaults().entries().size(), 10u);
    EXPECT_TRUE(set.isWipeAllowed());
    EXPECT_TRUE(set.isAllow32BitsOn64Os());
    EXPECT_FALSE(set.isAdminRightsRequired());
    EXPECT_FALSE(set.isTreatMx71AsVr500k());
    EXPECT_EQ(set.getAskForWhichUsers(), WhichUsersChoice::Ask);
    EXPECT_EQ(set.get(ProjectProperty::OldMsiInstallerType).str(), u"InstallShield");
    // A folder token is no program token: it stays for the caller to expand against a device.
    EXPECT_EQ(set.getInstallFolderBaseWindows().str(), u"<USERDEP_PROGRAM_FILES>");
    EXPECT_EQ(set.getBackgroundTheme(), THEME_DARK);
    EXPECT_EQ(set.getAvailablePlatformsMask(), 0);
    EXPECT_EQ(set.getMinOsVersion(), OS_VERSION_UNKNOWN);
}

TEST(PropertySets, OwnEntriesHideTheParentsAndTheChainIsWalked)
{
    PropertySet project;
    project.setProgramName(u"Surveyor");
    project.setValue(ProjectProperty::RequireAdminRights, u"Yes");
    // Holds a pointer to the project set, not a copy, so the parent has to outlive it.
    PropertySet platform(&project);
    EXPECT_EQ(platform.getProgramName().str(), u"Surveyor") << "falls back to the parent";
    EXPECT_TRUE(platform.isAdminRightsRequired());
    EXPECT_TRUE(platform.isWipeAllowed()) << "and on to the defaults";

    platform.setValue(ProjectProperty::BkGndThemeOverride, u"");
    EXPECT_TRUE(platform.has(ProjectProperty::BkGndThemeOverride));
    EXPECT_EQ(platform.getRaw(ProjectProperty::BkGndThemeOverride).str(), u"") << "an empty own entry hides the parent";
    // has() looks at the set's own entries only, although the getter above finds the name in the
    // parent.
    EXPECT_FALSE(platform.has(ProjectProperty::ProgramName));

    // Copying takes over the entries and the parent pointer, so the copy falls back to the same
    // project.
    PropertySet copy = platform;
    EXPECT_EQ(copy.getParent(), &project);
    EXPECT_EQ(copy.getProgramName().str(), u"Surveyor");
    platform.clear();
    EXPECT_FALSE(platform.hasEntries());
    EXPECT_TRUE(copy.hasEntries()) << "a copy has entries of its own";

    // A copy that would make a set its own ancestor takes the defaults as parent instead.
    project = copy;
    // The parent of copy is project itself, so taking it over would close a loop and a lookup
    // would never end. The assignment also replaced the project's entries, which is why its
    // program name is now empty.
    EXPECT_EQ(project.getParent(), &PropertySet::defaults());
    EXPECT_EQ(project.getRaw(ProjectProperty::ProgramName).str(), u"");
}

// Only the exact text "Yes" turns a setting on, without trimming or folding case. Wiping works the
// other way round: only the exact text "No" forbids it, so "no" and an empty text still allow it.
TEST(PropertySets, YesGettersAreCaseSensitiveAndWipeOnlyRefusesNo)
{
    struct Case {
        const char16_t* text;
        bool yes;
        bool wipe;
    } cases[] = {
            {u"Yes", true, true},  {u"yes", false, true}, {u"YES", false, true}, {u" Yes", false, true},
            {u"No", false, false}, {u"no", false, true},  {u"", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CString(c.text)));
        PropertySet set;
        // These ids take any text, so odd spellings are stored and only judged by the getters.
        for (ProjectProperty id :
             {ProjectProperty::BkGndThemeOverride, ProjectProperty::AllowRestoreFromBackup,
              ProjectProperty::MergeProject, ProjectProperty::DailyBuild, ProjectProperty::Allow32bitsOn64Os,
              ProjectProperty::RequireAdminRights, ProjectProperty::TreatMx71AsVr500k, ProjectProperty::AllowWipe})
            ASSERT_TRUE(set.setValue(id, c.text));
        EXPECT_EQ(set.isBackgroundThemeOverride(), c.yes);
        EXPECT_EQ(set.isRestoreFromBackupAllowed(), c.yes);
        EXPECT_EQ(set.isMergeProject(), c.yes);
        EXPECT_EQ(set.isDailyBuild(), c.yes);
        EXPECT_EQ(set.isAllow32BitsOn64Os(), c.yes);
        EXPECT_EQ(set.isAdminRightsRequired(), c.yes);
        EXPECT_EQ(set.isTreatMx71AsVr500k(), c.yes);
        EXPECT_EQ(set.isWipeAllowed(), c.wipe);
    }
}

TEST(PropertySets, ValidationOfVersionsDatesAndUuids)
{
    PropertySet set;
    EXPECT_TRUE(set.setProgramVersion(u"1.2"));
    EXPECT_FALSE(set.setProgramVersion(u"1.2.3.4")) << "at most three parts";
    EXPECT_FALSE(set.setProgramVersion(u"1.x"));
    EXPECT_EQ(set.getProgramVersionText().str(), u"1.2") << "refused texts leave the entry";
    EXPECT_TRUE(set.setValue(ProjectProperty::RevisionNumber, u"7"));
    EXPECT_FALSE(set.setValue(ProjectProperty::RevisionNumber, u"1.2.3.4"));
    // A revision needs at least one part; an empty text does not clear it.
    EXPECT_FALSE(set.setValue(ProjectProperty::RevisionNumber, u""));
    EXPECT_EQ(set.getRevisionNumber(), VersionNumber(CString(u"7")));
    // The last of the four parts has no place in the stored text. It may be 0, which gives
    // "2.0.1", but the 9 below is refused and not silently cut off.
    EXPECT_TRUE(set.setRevisionNumber(versionFromParts(2, 0, 1, 0)));
    EXPECT_EQ(set.getRaw(ProjectProperty::RevisionNumber).str(), u"2.0.1");
    EXPECT_FALSE(set.setRevisionNumber(versionFromParts(2, 0, 1, 9)));

    // The date is kept as written, without padding the month or day.
    EXPECT_TRUE(set.setValue(ProjectProperty::RevisionDate, u"2021-1-5"));
    EXPECT_FALSE(set.setValue(ProjectProperty::RevisionDate, u"yesterday"));
    EXPECT_EQ(set.getRevisionDate().str(), u"2021-1-5");
    EXPECT_TRUE(set.setValue(ProjectProperty::Copyright, u"")) << "other ids take any text";

    // Accepted are 32 hex digits, either plain or with all dashes in the 8-4-4-4-12 layout, the
    // latter also in braces. One missing dash, a brace without its partner, or 31 or 33 digits are
    // refused. U+0660 is a digit in Unicode but not in ASCII, so it fails as well.
    struct Uuid {
        const char16_t* text;
        bool accepted;
    } uuids[] = {
            {u"0123456789abcdefABCDEF0123456789", true},       {u"{01234567-89ab-cdef-0123-456789abcdef}", true},
            {u"01234567-89ab-cdef-0123-456789abcdef", true},   {u"01234567-89abcdef-0123-456789abcdef", false},
            {u"{0123456789abcdef0123456789abcdef", false},     {u"0123456789abcdef0123456789abcde", false},
            {u"0123456789abcdef0123456789abcdef0", false},     {u"0123456789abcdeg0123456789abcdef", false},
            {u"0123456789abcd\u0660f0123456789abcdef", false}, {u"", false},
    };
    for (const Uuid& u : uuids) {
        PropertySet fresh;
        EXPECT_EQ(fresh.setProgramUuid(u.text), u.accepted) << toUtf8(CString(u.text));
        // A refused text must not leave an entry behind, not even an empty one.
        EXPECT_EQ(fresh.has(ProjectProperty::ProgramUuid), u.accepted);
    }
}

TEST(PropertySets, ProgramTokensAreExpandedAndSeparatorsCollapsed)
{
    PropertySet set;
    set.setProgramName(u"Field Pro");
    set.setProgramVersion(u"4.2.7");
    set.setValue(ProjectProperty::RevisionNumber, u"3.0");
    // The part between the slashes of a token is a prefix put before its value, so with version
    // 4.2.7 the major token with " v" becomes " v4". Outside the tokens, the doubled backslash and
    // the doubled slash each shrink to one.
    set.setValue(ProjectProperty::LaunchApp, u"<PROGRAMNAME>\\\\bin//<PROGRAMVERSION_MAJOR/ v/>.exe");
    set.setLiveUpdateUrl(u"http://updates.example//<PROGRAMVERSION_MAJOR>//<PROGRAMVERSION_REVISION>");
    set.setValue(ProjectProperty::InstallFolderMobile, u"\\<PROGRAMVERSION_MINOR/_/>\\<PROGRAMVERSION_PATCH>");
    // A doubled separator is collapsed wherever it stands, also one the project wrote on purpose.
    EXPECT_EQ(set.getLaunchApp().str(), u"Field Pro\\bin/ v4.exe");
    // The pair of slashes after the scheme survives while the later pairs become single. The
    // revision token gives the whole text "3.0".
    EXPECT_EQ(set.getLiveUpdateUrl().str(), u"http://updates.example/4/3.0");
    EXPECT_EQ(set.getInstallFolderMobile().str(), u"\\_2\\7");
    EXPECT_EQ(set.get(ProjectProperty::ProgramsAndFeaturesName).str(), u"Field Pro") << "a default of the chain";

    // Without a minor part its token vanishes together with the "_" prefix. Two bare backslashes
    // remain, and they collapse into one.
    set.setProgramVersion(u"4");
    EXPECT_EQ(set.getInstallFolderMobile().str(), u"\\") << "missing parts are empty, with their prefix";
}

// Expansion runs from left to right and stops at the first token it can't resolve. What was
// replaced before stays replaced, the rest is left untouched, and the step that collapses
// separators is skipped.
TEST(PropertySets, TokensThatCannotBeExpandedStayInTheText)
{
    PropertySet set;
    set.setProgramName(u"App");
    set.setValue(ProjectProperty::LaunchApp, u"<PROGRAMNAME>//<APPDATA>//x//<PROGRAMNAME>");
    EXPECT_EQ(set.getLaunchApp().str(), u"App//<APPDATA>//x//<PROGRAMNAME>") << "not normalised on failure";
    set.setValue(ProjectProperty::LaunchApp, u"<PROGRAMNAME> and <PROGRAMNAME>");
    EXPECT_EQ(set.getLaunchApp().str(), u"App and <PROGRAMNAME>") << "a name is expanded once per text";
    // A "<" that is never closed is plain text.
    set.setValue(ProjectProperty::LaunchApp, u"a<b");
    EXPECT_EQ(set.getLaunchApp().str(), u"a<b");
}

// Following a program name that contains its own token would never end. The getter therefore keeps
// that token in the text and logs it. Tokens before it are still expanded, so the last row turns
// <PROGRAMVERSION> into 1.0 first.
TEST(PropertySets, AProgramNameThatNamesItselfEndsWithTheTokenKept)
{
    struct Case {
        const char16_t* name;
        const char16_t* got;
    } cases[] = {
            {u"Loop <PROGRAMNAME>", u"Loop <PROGRAMNAME>"},
            {u"<programname/[/]>", u"<programname/[/]>"},
            {u"<PROGRAMVERSION> <PROGRAMNAME>", u"1.0 <PROGRAMNAME>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(CString(c.name)));
        PropertySet set;
        set.setProgramVersion(u"1.0");
        ASSERT_TRUE(set.setProgramName(c.name));
        // Has to exist before the getters run, as they write the message it looks for.
        LogTail log;
        EXPECT_EQ(set.getProgramName().str(), c.got);
        // This property takes its text from the program name, so the loop is met one level deeper
        // and its whole token stays.
        EXPECT_EQ(set.get(ProjectProperty::ProgramsAndFeaturesName).str(), u"<PROGRAMNAME>");
        EXPECT_TRUE(log.contains("<PROGRAMNAME> names a program text that contains it")) << log.text();
    }
}

TEST(PropertySets, ListsAndChoices)
{
    PropertySet set;
    set.setValue(ProjectProperty::WipeExceptions, u";*.log;;temp*;*");
    // Empty parts between semicolons are dropped before the asterisks are removed. A lone "*" is
    // therefore no empty part: it stays in the list as an empty text.
    EXPECT_EQ(texts(set.getWipeExceptions()), (std::vector<std::u16string> {u".log", u"temp", u""}));
    set.setValue(ProjectProperty::WipeExtraFolders, u"\\a;;\\b;");
    EXPECT_EQ(texts(set.getWipeExtraFolders()), (std::vector<std::u16string> {u"\\a", u"\\b"}));

    // Choices compare with case, and a text that is not recognised means asking the user.
    for (const auto& [text, choice] : {std::pair {u"For Everyone", WhichUsersChoice::Everyone},
                                       std::pair {u"For Current", WhichUsersChoice::CurrentUser},
                                       std::pair {u"for everyone", WhichUsersChoice::Ask}}) {
        set.setValue(ProjectProperty::AskForWhichUsers, text);
        EXPECT_EQ(set.getAskForWhichUsers(), choice) << toUtf8(CString(text));
    }

    // Each step adds a stronger source: the author is the last resort, CabProvider comes before
    // it, and OldMobileCabProvider wins over both.
    set.setAuthor(u"Maker");
    EXPECT_EQ(set.getMobileCabProvider().str(), u"Maker");
    set.setValue(ProjectProperty::CabProvider, u"Cab Maker");
    EXPECT_EQ(set.getMobileCabProvider().str(), u"Cab Maker");
    set.setValue(ProjectProperty::OldMobileCabProvider, u"Old Maker");
    EXPECT_EQ(set.getMobileCabProvider().str(), u"Old Maker");
    set.setProgramName(u"App");
    EXPECT_EQ(set.getMobileCabProgramName().str(), u"App");
    // The old name is expanded like other texts, so it may build on the program name.
    set.setValue(ProjectProperty::OldMobileCabProgramName, u"<PROGRAMNAME> Old");
    EXPECT_EQ(set.getMobileCabProgramName().str(), u"App Old");

    EXPECT_TRUE(set.setBackgroundTheme(THEME_GREEN));
    // The theme is stored by its name, not by its number.
    EXPECT_EQ(set.getRaw(ProjectProperty::BkGndTheme).str(), u"Green");
    EXPECT_EQ(set.getBackgroundTheme(), THEME_GREEN);
    EXPECT_TRUE(set.setAvailablePlatforms(-1));
    EXPECT_EQ(set.getAvailablePlatformsMask(), -1);
    // A text that is no number reads as an empty mask.
    set.setValue(ProjectProperty::AvailablePlatforms, u"twelve");
    EXPECT_EQ(set.getAvailablePlatformsMask(), 0);
    set.setValue(ProjectProperty::MinOSVersion, u"windows xp");
    EXPECT_EQ(set.getMinOsVersion(), 6);
}

TEST(PropertySets, IteratorVisitsOwnEntriesInIdOrder)
{
    PropertySet empty;
    PropertySetIterator none(empty);
    EXPECT_FALSE(none.next()) << "the defaults of the parent are not visited";

    PropertySet set;
    // Set in reverse on purpose: the version goes in first, yet the iterator visits the name first
    // because its id is lower.
    set.setProgramVersion(u"2.0");
    set.setProgramName(u"<PROGRAMVERSION>");
    PropertySetIterator it(set);
    // The iterator starts before the first entry, so next() must succeed before the id or text is
    // read.
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getId(), ProjectProperty::ProgramName);
    EXPECT_EQ(it.getText().str(), u"<PROGRAMVERSION>") << "stored texts, not expanded";
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getId(), ProjectProperty::ProgramVersion);
    EXPECT_FALSE(it.next());
    // Once at the end, further calls keep returning false.
    EXPECT_FALSE(it.next());
}
