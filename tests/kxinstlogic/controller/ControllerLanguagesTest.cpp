// The installer's languages: the default chosen from the system's language, the language features
// a language selects, the "AdditionalLanguages" group, and the translation files beside the
// program.
#include <algorithm>
#include <set>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "zellibs/zelutils/text/Xlate.h"

namespace {

// Entry paths in an ordered set make the comparison independent of the order of selection, and a
// failure prints readable names instead of pointers.
std::set<std::u16string> selectedPaths(InstallerController& controller)
{
    std::set<std::u16string> paths;
    for (const auto& feature : controller.getSelectedFeatures())
        paths.insert(feature->getEntryPath().str());
    return paths;
}

}  // namespace

TEST(ControllerLanguages, TheDefaultLanguageFollowsTheSystemLanguage)
{
    struct Case {
        const char* what;
        const char* system;
        std::vector<std::uint16_t> offered;
        std::uint16_t expected;
    };
    // In a Windows language id the low ten bits are the language and the bits above them the
    // sublanguage. 0x0807 is language 0x07 with sublanguage 2, so with no exact match it takes
    // 0x0407, sublanguage 1 of the same language. 0x0411 shares its language with none of the
    // offers and falls to English, or without English to the first name.
    const Case cases[] = {
            {"the system language itself", "0x0407", {0x0409, 0x0407}, 0x0407},
            {"Spanish traditional sort takes the modern sort", "0x040A", {0x0409, 0x0C0A}, 0x0C0A},
            {"first sublanguage of the same language", "0x0807", {0x0407, 0x0409}, 0x0407},
            {"the neutral language", "0x0409", {0x0009, 0x0407}, 0x0009},
            {"the smallest of the same language", "0x0C16", {0x0816, 0x0416}, 0x0416},
            {"the custom language always wins", "0x0407", {0x0407, 972}, 972},
            {"English when nothing matches", "0x0411", {0x0407, 0x0409}, 0x0409},
            {"the first by name otherwise", "0x0411", {0x040C, 0x0407}, 0x040C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        // The emulated system language goes into the device profile before the controller is made,
        // so each row needs its own device.
        device.profile(std::string("[System]\nSystemLanguage=") + c.system + "\n");
        auto controller = device.makeController();
        std::vector<std::pair<const char16_t*, std::uint16_t>> languages;
        // By name French (0x040C) comes before German (0x0407).
        for (const std::uint16_t id : c.offered)
            languages.emplace_back(id == 0x040C   ? u"French"
                                   : id == 0x0407 ? u"German"
                                   : id == 972    ? u"Custom"
                                   : id == 0x0409 ? u"English"
                                   : id == 0x0009 ? u"English neutral"
                                   : id == 0x0C0A ? u"Spanish"
                                   : id == 0x0416 ? u"Portuguese BR"
                                                  : u"Portuguese PT",
                                   id);
        addLanguageGroup(*controller->getInstallData(), u"Languages", LANGUAGE_INSTALL_SELECTED_ONLY, true, languages);
        EXPECT_EQ(controller->chooseDefaultLanguage(), c.expected);
    }

    ControllerDevice device;
    auto withoutLanguages = device.makeController();
    // A project without any language group has nothing to choose from, and 0 stands for no
    // language.
    EXPECT_EQ(withoutLanguages->chooseDefaultLanguage(), 0);
}

TEST(ControllerLanguages, ChangingTheLanguageKeepsTheAdditionalLanguagesChosen)
{
    ControllerDevice device;
    auto controller = device.makeController();
    auto& project = *controller->getInstallData();
    // The three groups differ in their install rule. Ui follows the chosen language alone, Help
    // also lets the user add others, and Fonts takes all its languages whichever one is chosen.
    addLanguageGroup(project, u"Ui", LANGUAGE_INSTALL_SELECTED_ONLY, true, {{u"English", 1033}, {u"German", 1031}});
    addLanguageGroup(project, u"Help", LANGUAGE_INSTALL_USER_SELECTS_OTHERS, false,
                     {{u"English", 1033}, {u"German", 1031}, {u"French", 1036}, {u"Custom", 972}});
    addLanguageGroup(project, u"Fonts", LANGUAGE_INSTALL_ALL, false, {{u"Latin", 1033}, {u"Greek", 1032}});
    // The index comes first, then the additional languages, the order kept throughout these tests.
    controller->buildLanguageTemplateIndex();
    controller->buildAdditionalLanguages();

    const auto additional = controller->findAdditionalLanguagesFeature();
    ASSERT_TRUE(additional);
    EXPECT_EQ(additional->getDescription(), u"Additional Languages");
    ASSERT_EQ(additional->getSubFeatureCount(), 3);  // 1031, 1033, 1036: never the custom language
    const auto french = additional->findSubFeatureByLocale(1036);
    ASSERT_TRUE(french);
    EXPECT_EQ(french->getName(), u"French");
    // French is offered by Help alone, so its entry in the group stands for exactly one component
    // feature.
    ASSERT_EQ(french->getComponentFeatureCount(), 1);
    EXPECT_EQ(french->getComponentFeature(0), u"Feature/Help/French");

    controller->setLanguage(1033, u"English");
    // Greek is selected although its locale is 1032 and not 1033, because the Fonts group installs
    // all of its languages.
    EXPECT_EQ(selectedPaths(*controller), (std::set<std::u16string> {u"Feature/Ui/English", u"Feature/Help/English",
                                                                     u"Feature/Fonts/Latin", u"Feature/Fonts/Greek"}));
    // The user adds French as an additional language, then switches the installer to German.
    controller->getSelectedFeatures().insert(french);
    // The set is filled directly here, so the group's entry and the component it stands for both
    // have to be put in by hand.
    controller->getSelectedFeatures().insert(project.findNode(u"Feature/Help/French"));
    controller->setLanguage(1031, u"German");
    EXPECT_EQ(controller->getLanguageId(), 1031);
    // The English features give way to the German ones, while both French entries survive the
    // switch. A change of language may only take away what the previous language had selected by
    // itself.
    EXPECT_EQ(selectedPaths(*controller),
              (std::set<std::u16string> {u"Feature/Ui/German", u"Feature/Help/German", u"Feature/Fonts/Latin",
                                         u"Feature/Fonts/Greek", u"Feature/AdditionalLanguages/French",
                                         u"Feature/Help/French"}));

    // A second build reuses the group and refreshes its components.
    controller->buildAdditionalLanguages();
    // The same object is expected, not an equal one, so pointers taken before the second build
    // stay valid. The count of 3 shows that no language was entered twice.
    EXPECT_EQ(project.getFeatureRoot()->findSubFeature(u"AdditionalLanguages"), additional);
    EXPECT_EQ(additional->getSubFeatureCount(), 3);
}

// The custom language 972 does not count as an additional one, which leaves only English. A single
// language gives the user nothing to add, so the group is not created.
TEST(ControllerLanguages, OneOptionalLanguageMakesNoGroup)
{
    ControllerDevice device;
    auto controller = device.makeController();
    addLanguageGroup(*controller->getInstallData(), u"Help", LANGUAGE_INSTALL_USER_SELECTS_OTHERS, true,
                     {{u"English", 1033}, {u"Custom", 972}});
    controller->buildLanguageTemplateIndex();
    controller->buildAdditionalLanguages();
    EXPECT_FALSE(controller->findAdditionalLanguagesFeature());
}

TEST(ControllerLanguages, TheInstalledLanguageIsRestored)
{
    ControllerDevice device;
    device.writeInstalledLog({});
    auto controller = device.makeController();
    addLanguageGroup(*controller->getInstallData(), u"Ui", LANGUAGE_INSTALL_SELECTED_ONLY, true, {{u"English", 1033}});
    controller->buildLanguageTemplateIndex();
    // 1043 is not among the project's languages, which offer English only. Restoring it therefore
    // has to add a feature to the Ui group, named after the language stored in the log.
    controller->getInstalledLog()->setLanguage(1043, u"Nederlands");
    controller->restoreInstalledLanguage();
    EXPECT_EQ(controller->getLanguageId(), 1043);
    EXPECT_EQ(controller->getLanguageName(), u"Nederlands");
    const auto added = controller->getInstallData()->findNode(u"Feature/Ui/Nederlands");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->getLocaleId(), 1043);
}

TEST(ControllerLanguages, TranslationFilesBesideTheProgram)
{
    // The length is given because the text contains zero bytes; without it the string would end
    // after the first "[". Eight characters of two bytes each make the 16.
    const std::string entry = std::string("[\0O\0K\0]\0[\0J\0a\0]\0", 16);
    struct Case {
        const char* what;
        std::vector<std::pair<const char16_t*, std::string>> files;
        std::uint16_t language;
        bool chosen;
        const char16_t* loaded;  // the file that became the table, or null
    };
    const Case cases[] = {
            {"the language's file",
             {{u"TARVEN_Installer-de-DE.lng", entry}},
             1031,
             true,
             u"TARVEN_Installer-de-DE.lng"},
            {"names compare without case",
             {{u"tarven_installer-FR-fr.LNG", entry}},
             1036,
             true,
             u"TARVEN_Installer-fr-FR.lng"},
            {"no file for the language", {{u"TARVEN_Installer-de-DE.lng", entry}}, 1036, false, nullptr},
            {"an unknown culture is skipped", {{u"TARVEN_Installer-xx-YY.lng", entry}}, 1031, false, nullptr},
            {"the forced file wins",
             {{u"TARVEN_Installer-de-DE.lng", entry}, {u"TARVEN_Installer-Force.lng", entry}},
             1031,
             true,
             u"TARVEN_Installer-Force.lng"},
            // The file was chosen, so the answer is true although it gives no text.
            {"an empty file still counts as chosen", {{u"TARVEN_Installer-de-DE.lng", ""}}, 1031, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table outlives a row, so one left from before could pass for the result of a file
        // that was not loaded.
        unloadXlateTable();
        ControllerDevice device;
        for (const auto& [name, content] : c.files)
            device.write((CString(u"\\Installer\\") + name).GetString(), content);
        auto controller = device.makeController();
        // The scan has to follow the writing of the files and precede applyTranslationFile, which
        // chooses among what the scan found.
        controller->scanTranslationFiles();
        // Being chosen and giving a table are separate answers. The cultures in the names are
        // matched by language id, de-DE being 1031 and fr-FR 1036.
        EXPECT_EQ(controller->applyTranslationFile(c.language), c.chosen);
        const auto table = currentXlateTable();
        // Of the file name in the row only null or not null counts here; the text check below
        // shows that the table is usable.
        EXPECT_EQ(table != nullptr, c.loaded != nullptr);
        if (c.loaded) {
            EXPECT_EQ(xlateText(u"OK"), u"Ja");
        }
        // Unloaded again so that later tests in the same process start without a table.
        unloadXlateTable();
    }
}
