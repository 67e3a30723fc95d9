/*
 * Pins down the small records a feature carries: environment variables, IIS settings, file
 * associations, shortcuts and scripts. It covers the values a new record starts with, how
 * enumeration numbers turn into texts and back, and which inputs the setters refuse. The last test
 * shows how copies relate to their originals: associations clone down to their extensions, while a
 * copied IisSettings still points to the same web sites. Each test builds its own records, so none
 * depends on another.
 */
#include <gtest/gtest.h>

#include "source/kx/core/model/components/EnvironmentVariable.h"
#include "source/kx/core/model/components/EnvironmentVariableNames.h"
#include "source/kx/core/model/components/FeatureScript.h"
#include "source/kx/core/model/components/FileAssociation.h"
#include "source/kx/core/model/components/IisSettings.h"
#include "source/kx/core/model/components/Shortcut.h"
#include "zellibs/zelutils/text/TextEncoding.h"

// A record whose field was never set behaves by these values, so changing a default changes all
// such records. Enumerations are mostly checked through their texts, which ties the stored number
// to its name as well.
TEST(FeatureComponents, Defaults)
{
    const EnvironmentVariable variable;
    EXPECT_EQ(envVarTypeName(variable.getType()), u"Auto");
    EXPECT_EQ(envVarAddModeName(variable.getAddMode()), u"Set");
    EXPECT_EQ(envVarPlacementName(variable.getPlacement()), u"Replace");
    EXPECT_TRUE(variable.getRepInUpgrade());
    // Presence has a third state next to yes and no, so a new variable does not claim that it was
    // absent before.
    EXPECT_EQ(variable.getWasPresent(), ENV_VAR_PRESENCE_UNKNOWN);

    const IisAppPool pool;
    EXPECT_EQ(pool.getDotNetVersion(), u"v4.0");
    EXPECT_EQ(pool.getQueueLength(), 4000);
    EXPECT_EQ(iisManagedModeName(pool.getManagedMode()), u"Integrated");
    EXPECT_TRUE(pool.getEnable32());
    EXPECT_EQ(iisIdentityName(pool.getIdentity()), u"ApplicationPoolIdentity");
    EXPECT_EQ(pool.getIdleTimeout(), 20);
    EXPECT_EQ(pool.getMaxProcesses(), 1);
    EXPECT_EQ(IisWebSite().getPort(), 80);
    EXPECT_EQ(IisApplication().getSourcePath(), u"<TARGETDIR>");
    EXPECT_EQ(FileAssociation().getIconIndex(), -1);
    EXPECT_EQ(fileExtensionResetName(FileExtension().getExpAssReset()), u"RemoveAll");
    EXPECT_EQ(shortcutLinkPosName(Shortcut().getLinkPos()), u"Desktop");
    EXPECT_EQ(FeatureScript().getExecutionTime(), FEATURE_SCRIPT_ON_INSTALL);
}

// Each reader has its own rule for case and for unknown texts. The verb and reset readers compare
// exactly: "Open" is no verb and gives 0, and "none" gives 1 where "None" gives 0. The other
// readers match texts in another case. An unknown text raises no error but gives a fallback, such
// as 0 for the type "Machine" or 2 for an empty placement.
TEST(FeatureComponents, EnumerationTextsReadAndWrite)
{
    struct Case {
        const char* label;
        // A plain function pointer lets one table drive all the readers, so each must take a
        // CString and return an int.
        int (*read)(const CString&);
        const char16_t* text;
        int value;
    } reads[] = {
            {"type", envVarTypeFromName, u"system", 1},
            {"type", envVarTypeFromName, u"USER", 2},
            {"type", envVarTypeFromName, u"Machine", 0},
            {"add mode", envVarAddModeFromName, u"remove", 2},
            {"add mode", envVarAddModeFromName, u"Create", 0},
            {"add mode", envVarAddModeFromName, u"Delete", 1},
            {"placement", envVarPlacementFromName, u"append", 0},
            {"placement", envVarPlacementFromName, u"Prefix", 1},
            {"placement", envVarPlacementFromName, u"", 2},
            {"verb", fileVerbFromName, u"open", 1},
            {"verb", fileVerbFromName, u"find", 7},
            {"verb", fileVerbFromName, u"Open", 0},
            {"reset", fileExtensionResetFromName, u"None", 0},
            {"reset", fileExtensionResetFromName, u"none", 1},
            {"managed mode", iisManagedModeFromName, u"classic", 1},
            {"managed mode", iisManagedModeFromName, u"Other", 0},
            {"identity", iisIdentityFromName, u"localsystem", 2},
            {"identity", iisIdentityFromName, u"ApplicationPoolIdentity", 3},
            {"identity", iisIdentityFromName, u"Nobody", 0},
            {"link position", shortcutLinkPosFromName, u"menuprograms", 1},
            {"link position", shortcutLinkPosFromName, u"StartMenu", 0},
    };
    for (const Case& c : reads) {
        SCOPED_TRACE(std::string(c.label) + " " + toUtf8(c.text));
        EXPECT_EQ(c.read(c.text), c.value);
    }
    // Verbs run from 1 to 7, and numbers on either side are written as "open". Writing and reading
    // are therefore not exact opposites: 0 is written as "open", which reads back as 1.
    EXPECT_EQ(fileVerbName(0), u"open");
    EXPECT_EQ(fileVerbName(5), u"preview");
    EXPECT_EQ(fileVerbName(8), u"open");
    EXPECT_EQ(envVarAddModeName(0), u"Create");
    // A number outside the enumeration is written as a fallback text, here the one a new variable
    // also starts with.
    EXPECT_EQ(envVarAddModeName(9), u"Set");
    EXPECT_EQ(envVarPlacementName(1), u"Prefix");
    EXPECT_EQ(envVarTypeName(2), u"User");
    EXPECT_EQ(iisIdentityName(1), u"LocalService");
    EXPECT_EQ(iisIdentityName(4), u"NetworkService");
    EXPECT_EQ(iisManagedModeName(1), u"Classic");
    EXPECT_EQ(fileExtensionResetName(0), u"None");
}

// The result of addAction tells whether the command was stored: it needs a real verb and a text
// that is not empty. A second call for the same verb replaces the command.
TEST(FeatureComponents, ExtensionVerbs)
{
    FileExtension extension;
    EXPECT_FALSE(extension.addAction(FILE_VERB_NONE, u"x"));
    EXPECT_TRUE(extension.addAction(FILE_VERB_PLAY, u"play.exe %1"));
    EXPECT_FALSE(extension.addAction(FILE_VERB_PLAY, u"")) << "an empty text leaves the command";
    EXPECT_EQ(extension.getCommand(FILE_VERB_PLAY), u"play.exe %1");
    EXPECT_TRUE(extension.addAction(FILE_VERB_PLAY, u"other.exe"));
    EXPECT_EQ(extension.getCommand(FILE_VERB_PLAY), u"other.exe");
    // With setAction an empty text removes the command, where addAction ignores it. The entry
    // itself goes too, so getActions ends up empty rather than holding a blank command.
    extension.setAction(FILE_VERB_PLAY, u"");
    EXPECT_EQ(extension.getCommand(FILE_VERB_PLAY), u"");
    EXPECT_TRUE(extension.getActions().empty());
}

TEST(FeatureComponents, ClonesAreIndependentCopies)
{
    FileAssociation association;
    association.setProgId(u"App.Doc");
    association.setIconIndex(3);
    EXPECT_FALSE(association.addExtension(nullptr));
    auto extension = std::make_shared<FileExtension>();
    extension->setName(u".doc");
    // This value differs from the default RemoveAll, so finding it in the copy proves that it was
    // copied and not just set up anew. The icon index 3 against the default -1 works the same way.
    extension->setExpAssReset(FILE_EXTENSION_RESET_NONE);
    extension->addAction(FILE_VERB_EDIT, u"edit.exe");
    association.addExtension(extension);
    auto copy = association.clone();
    EXPECT_EQ(copy->getProgId(), u"App.Doc");
    EXPECT_EQ(copy->getIconIndex(), 3);
    ASSERT_EQ(copy->getExtensionCount(), 1);
    // This compares the pointers: the clone must hold an extension object of its own.
    EXPECT_NE(copy->getExtension(0), extension);
    EXPECT_EQ(copy->getExtension(0)->getCommand(FILE_VERB_EDIT), u"edit.exe");
    EXPECT_EQ(copy->getExtension(0)->getExpAssReset(), FILE_EXTENSION_RESET_NONE);
    // Changing the original after cloning shows that the two extensions do not share their table
    // of commands either.
    extension->setAction(FILE_VERB_EDIT, u"");
    EXPECT_EQ(copy->getExtension(0)->getCommand(FILE_VERB_EDIT), u"edit.exe");

    Shortcut shortcut;
    EXPECT_FALSE(shortcut.setName(u""));
    EXPECT_TRUE(shortcut.setName(u"My App"));
    // True means that the name is acceptable, not that it was stored, so a caller cannot use the
    // result to detect a change.
    EXPECT_TRUE(shortcut.setName(u"MY APP"));
    EXPECT_EQ(shortcut.getName(), u"My App") << "a change of case only is not stored";
    shortcut.setIconIndex(2);
    EXPECT_EQ(shortcut.clone()->getIconIndex(), 2);

    IisSettings settings;
    EXPECT_FALSE(settings.addAppPool(nullptr));
    EXPECT_FALSE(settings.addWebSite(nullptr));
    EXPECT_FALSE(settings.hasEntries());
    auto site = std::make_shared<IisWebSite>();
    EXPECT_FALSE(site->addApplication(nullptr));
    EXPECT_TRUE(site->addApplication(std::make_shared<IisApplication>()));
    settings.addWebSite(site);
    // Copying the settings copies the list but not the records in it. A change made to a web site
    // through one copy is seen through the other.
    const IisSettings shared = settings;
    EXPECT_EQ(shared.getWebSite(0), site);
    EXPECT_EQ(shared.getWebSite(0)->getApplicationCount(), 1);
}
