// The tethering, redistributables and new-version page logics on an emulated device: the language
// chosen before anything is shown, the redistributables listed and checked from the payload's
// check scripts, and the newer installer offered by the update bulletin with the kept choice.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/actions/RedistTestSupport.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "kxinstlogic/pages/PageTestSupport.h"
#include "kxinstlogic/pages/NewVersionTestSupport.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/pages/PageNewVersionLogic.h"
#include "source/kx/instlogic/pages/PageRedistributablesLogic.h"
#include "source/kx/instlogic/pages/PageTetheringLogic.h"

// Three page logics are put on top of a controller on an emulated device and asked what they offer
// the wizard: a language, a list of missing packages, a choice between two installers. The tests
// walk tables of cases. They bring the controller into the wanted state first and construct the
// page last, because the checks read what the page found or set up from that state. The first two
// tests build a new device per case, while the third keeps one controller through its whole table,
// so a choice made in one case is still there when the next begins.
TEST(PageTethering, ChoosesTheDefaultLanguageOnlyWhenNoneIsChosen)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char16_t*, std::uint16_t>> offered;
        // 0 means that no language is set before the page is built, which leaves the choice to the
        // page.
        std::uint16_t chosenBefore;
        std::uint16_t expected;
        const char16_t* expectedName;
    };
    const Case cases[] = {
            {"the system's language", {{u"English", 0x0409}, {u"German", 0x0407}}, 0, 0x0407, u"German"},
            {"a language already chosen stays",
             {{u"English", 0x0409}, {u"German", 0x0407}},
             0x0409,
             0x0409,
             u"English"},
            {"no language offered", {}, 0, 0, u""},
            {"a language the culture table does not know", {{u"Unknown", 0x7F7F}}, 0, 0, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        // The emulated system reports German, which stands second in the first case's list. A page
        // that simply took the first language offered would end with 0x0409 instead of 0x0407 and
        // fail.
        device.profile("[System]\nSystemLanguage=0x0407\n");
        auto controller = device.makeController();
        addLanguageGroup(*controller->getInstallData(), u"Languages", LANGUAGE_INSTALL_SELECTED_ONLY, true, c.offered);
        if (c.chosenBefore != 0)
            controller->setLanguage(c.chosenBefore, u"English");
        // Construction is the step under test: the language is read straight afterwards, with no
        // call on the page in between.
        PageTetheringLogic page(*controller);
        EXPECT_EQ(controller->getLanguageId(), c.expected);
        EXPECT_EQ(controller->getLanguageName(), CString(c.expectedName));
        EXPECT_TRUE(page.canGoNext());
        EXPECT_FALSE(page.canGoBack());
        EXPECT_TRUE(page.runUnattended());
    }
}

TEST(PageRedistributables, ListsWhatIsMissingAndFailsOnTheWorstCheck)
{
    struct Case {
        const char* what;
        // A result of "1" stands for a package that is present, "0" for one that is missing. A
        // negative result is a failed check, and that package is listed too.
        std::vector<std::pair<std::string, std::string>> checks;  // name and check result
        std::vector<std::string> listed;
        bool unattended;
        std::vector<std::string> shown;
    };
    // In the second case -3 and -7 both fail. Both packages are listed, the unattended run returns
    // false, and one message appears, that of -7, the lower number. A merely missing package, as
    // in the first case, does not stop the run.
    const Case cases[] = {
            {"present ones are not listed",
             {{"Present", "1"}, {"Missing", "0"}, {"Other", "0"}},
             {"Missing", "Other"},
             true,
             {}},
            {"the most negative check is shown",
             {{"Bad", "-3"}, {"Worse", "-7"}, {"Present", "1"}},
             {"Bad", "Worse"},
             false,
             {"error: message of -7"}},
            {"nothing required", {}, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionDevice device;
        auto questions = std::make_shared<MessageRecorder>(&device.controller);
        device.controller.setQuestions(questions);
        device.controller.setWizardMode(WIZARD_MODE_NEW_INSTALL);
        auto feature = Feature::create(u"Main");
        device.project()->getFeatureRoot()->addSubFeature(feature);
        device.controller.getSelectedFeatures().insert(feature);
        std::vector<RedistSpec> specs;
        for (const auto& [name, code] : c.checks) {
            const std::u16string wide(name.begin(), name.end());
            // The package in the payload and the feature's requirement carry the same name, which
            // is what ties a check result to this feature.
            specs.push_back({wide, redistDescription(name, kRedistDevices), checkReturning(code)});
            feature->addRequiredRedist(CString(wide));
        }
        device.openPayload({{u"ExtraData/Redist/RedistInfo", ARCHIVE_METHOD_STORED, infoPackage(specs)}});
        RedistributableInstaller& installer = device.controller.getRedistributableInstaller();
        // The three steps build on each other: the payload's packages are made known, those the
        // selected features require are gathered, and their check scripts are run. The page comes
        // after them because it lists their outcome.
        installer.registerArchivePackages();
        installer.collectRequired();
        installer.checkAll();

        PageRedistributablesLogic page(device.controller);
        std::vector<std::string> listed;
        for (const CString& name : page.getRedistributableNames())
            listed.push_back(scriptNarrow(name));
        EXPECT_EQ(listed, c.listed);
        EXPECT_TRUE(page.canGoNext());
        EXPECT_TRUE(page.canGoBack());
        EXPECT_EQ(page.runUnattended(), c.unattended);
        // Compared after the unattended run, so a message shown by the page's construction or by
        // the run counts, and a second message would fail the case.
        EXPECT_EQ(questions->shown, c.shown);
    }
}

TEST(PageNewVersion, OffersTheBulletinsInstallerAndKeepsTheLastChoice)
{
    ControllerDevice device;
    auto controller = device.makeController();
    InstallerConfiguration ours = controller->getInstallerInfo();
    ours.installerPlatform = 1;
    ours.installerType = 0;
    controller->setInstallerInfo(ours);
    // The copy differs from ours in the platform alone, so the third case can be refused for no
    // other reason.
    InstallerConfiguration otherPlatform = ours;
    otherPlatform.installerPlatform = 0;

    struct Case {
        const char* what;
        std::shared_ptr<UpdateBulletin> bulletin;
        std::uint8_t chosenBefore;
        std::uint8_t expectedChoice;
        bool canDownload;
        const char16_t* version;
        bool notes;
    };
    // In the third case the earlier page asks for the download, yet the next one starts at keeping
    // the current installer, since the bulletin's installer is for another platform. Version and
    // notes are still shown there, so they do not depend on whether the download is possible.
    const Case cases[] = {
            {"an installer of this kind", bulletinOffering(ours, u"Faster"), PageNewVersionLogic::kDownload,
             PageNewVersionLogic::kDownload, true, u"2.0.3", true},
            {"the earlier choice to keep", bulletinOffering(ours, u""), PageNewVersionLogic::kKeepCurrent,
             PageNewVersionLogic::kKeepCurrent, true, u"2.0.3", false},
            {"an installer for another platform can only be kept", bulletinOffering(otherPlatform, u"Notes"),
             PageNewVersionLogic::kDownload, PageNewVersionLogic::kKeepCurrent, false, u"2.0.3", true},
            {"no bulletin", nullptr, PageNewVersionLogic::kDownload, PageNewVersionLogic::kKeepCurrent, false, u"",
             false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller->setUpdateBulletin(c.bulletin);
        {
            // The inner scope destroys this page before the next one is built. The choice
            // therefore has to be kept somewhere that outlives the page object.
            PageNewVersionLogic earlier(*controller);
            earlier.setChoice(c.chosenBefore);
        }
        PageNewVersionLogic page(*controller);
        EXPECT_EQ(page.getChoice(), c.expectedChoice);
        EXPECT_EQ(page.canDownload(), c.canDownload);
        // Filled beforehand so that the case without a bulletin proves the text is emptied and not
        // just left alone.
        CString version = u"stale";
        page.getNewVersionText(version);
        EXPECT_EQ(version, CString(c.version));
        EXPECT_EQ(page.hasReleaseNotes(), c.notes);
        EXPECT_TRUE(page.canGoNext());
        EXPECT_TRUE(page.canGoBack());
        EXPECT_TRUE(page.runUnattended());
    }
}
