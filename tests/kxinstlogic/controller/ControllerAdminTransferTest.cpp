// The run's choices carried to a relaunched installer through "PreviousSettings.xml" and
// "last_bulletin.xml", what the relaunch takes back depending on the page it left from, and the
// check whether the current user may change the installed program.
#include <algorithm>
#include <set>

#include "common/PeerProgram.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"

namespace {

// The first run: its choices made on the wizard's pages.
std::unique_ptr<InstallerController> firstRun(ControllerDevice& device)
{
    auto controller = device.makeController();
    auto& project = *controller->getInstallData();
    const auto root = project.getFeatureRoot();
    // Extras is made required and also selected below, so the settings file can be checked for
    // leaving it out while Main is written.
    root->findSubFeature(u"Extras")->setPreselection(FEATURE_REQUIRED);
    controller->getSelectedFeatures().insert(root->findSubFeature(u"Main"));
    controller->getSelectedFeatures().insert(root->findSubFeature(u"Extras"));
    controller->setLanguage(1031, u"Deutsch");
    controller->setTargetPlatform(PLATFORM_WIN32);
    controller->getPathContext().setBaseFolder(u"\\Data\\Field & Maps");
    // This choice travels in the settings file as the "wipe old installation" value, which the
    // first test reads back as true.
    controller->setDestinationChoice(true);
    controller->setForAllUsers(false);
    controller->setUseOnlineFeatures(false);
    // The page sequence and the controller each take the mode, so both are set to the same one
    // here.
    controller->getPageSequence().setWizardMode(WIZARD_MODE_CHANGE);
    controller->setWizardMode(WIZARD_MODE_CHANGE);
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(u"MapFolder");
    variable->setPersistent(true);
    variable->setValue(PLATFORM_ALL, false, u"\\Maps");
    project.add(variable);
    // The four bytes of "<b/>", which the first test expects unchanged in "last_bulletin.xml".
    controller->applyBulletinBytes({'<', 'b', '/', '>'});
    return controller;
}

}  // namespace

TEST(ControllerAdminTransfer, TheRelaunchSettingsAreWrittenWholeWithTheBulletin)
{
    ControllerDevice device;
    auto first = firstRun(device);
    ASSERT_TRUE(first->saveForElevatedRelaunch());
    // Asks for the path in the same way as saveForElevatedRelaunch has to, so the test does not
    // fix a folder of its own.
    const CString settings = getPreviousSettingsPath(first->getDeploymentFolder());
    const PeerResult lint = runPeer({"xmllint", "--noout", device.host(settings.GetString()).string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // Compared byte for byte: the bulletin is passed on as it was received, without a declaration
    // or new formatting.
    EXPECT_EQ(device.read(joinPath(first->getTargetInstallFolder(), u"last_bulletin.xml").GetString()), "<b/>");

    AdminData read(device.hal);
    bool invalid = true;
    ASSERT_TRUE(read.load(settings, invalid));
    EXPECT_EQ(read.getLanguage(), 1031);
    EXPECT_EQ(read.getTargetPlatform(), PLATFORM_WIN32);
    EXPECT_EQ(read.getTargetFolder(), u"\\Data\\Field & Maps");
    EXPECT_TRUE(read.getWipeOldInstallation());
    EXPECT_FALSE(read.isForAnyone());
    EXPECT_FALSE(read.getUseOnlineFeature());
    // Required features come from the defaults of the next run, never from the file.
    ASSERT_EQ(read.getFeatureCount(), 1);
    EXPECT_EQ(read.getFeature(0), u"Feature/Main");
    ASSERT_TRUE(read.findVariable(u"MapFolder"));
    int mode = 0;
    int page = 0;
    read.getRebootInfo(mode, page);
    EXPECT_EQ(mode, WIZARD_MODE_CHANGE);
    // The stored page is the one that follows the current page, so the relaunch goes on instead of
    // repeating the page just left.
    EXPECT_EQ(page, first->getPageSequence().getNextPageId());
}

TEST(ControllerAdminTransfer, ARelaunchTakesBackWhatThePagesBeforeItChose)
{
    // The two flags say what has to be taken back: "destination" covers the folder, the choice
    // about it, the features and the redistributables, "licence" the accepted licence.
    struct Case {
        const char* what;
        int startingPage;
        bool destination;
        bool licence;
    };
    // The further the first run had come, the more is restored. Language, online setting and
    // wizard mode come back in all three cases, the destination group from the licence page on,
    // and the licence only from the feature page.
    const Case cases[] = {
            {"from the welcome page", PAGE_WELCOME, false, false},
            {"from the licence page", PAGE_LICENSE, true, false},
            {"from the feature page", PAGE_FEATURE_SELECTION, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        AdminData saved(device.hal);
        saved.setLanguage(1031);
        saved.setTargetPlatform(PLATFORM_WIN32);
        saved.setTargetFolder(u"\\Data\\Field & Maps");
        saved.setWipeOldInstallation(true);
        saved.setUseOnlineFeature(false);
        // Of these three features only Main may end up selected. Extras is required in the project
        // and left to the defaults, and Gone must be dropped without making the restore fail.
        saved.addFeature(u"Feature/Main");
        saved.addFeature(u"Feature/Extras");  // required in the project
        saved.addFeature(u"Feature/Gone");
        saved.setRebootInfo(WIZARD_MODE_CHANGE, c.startingPage);
        const CString settings = u"\\Installer\\PreviousSettings.xml";
        device.makeFolder(u"\\Installer");
        ASSERT_TRUE(saved.save(settings));

        InstallerOptions options;
        options.rebootAsAdmin = true;
        options.rebootPlatform = PLATFORM_WIN32;
        auto second = device.makeController(options);
        // Declared after the controller but captured by reference in its hook, so the hook must
        // not run once this scope is left.
        bool collected = false;  // the redistributables the taken-back selection needs
        second->getInitHooks().collectRedistributables = [&collected] { collected = true; };
        const auto& project = *second->getInstallData();
        // Has to happen before the restore, which looks at the preselection when it decides
        // whether to take a saved feature.
        project.getFeatureRoot()->findSubFeature(u"Extras")->setPreselection(FEATURE_REQUIRED);
        auto licence = Feature::create(u"EULA_de");
        // The same locale as the saved language 1031, so this is the licence that the restore can
        // find as the accepted one.
        licence->setLocaleId(1031);
        const auto licences = project.findNode(u"ExtraData/EULA");
        ASSERT_TRUE(licences);
        licences->addSubFeature(licence);
        bool invalid = true;
        // Loading only fills the administrative data; the controller takes the values over in
        // restoreAdministrativeData, so the order of the two calls matters.
        ASSERT_TRUE(second->getAdminData().load(settings, invalid));
        EXPECT_TRUE(second->restoreAdministrativeData());

        EXPECT_EQ(second->getLanguageId(), 1031);
        // The file carries only the number 1031. The name is looked up again from it, which is why
        // it is "German" here and not the "Deutsch" that the first run had set.
        EXPECT_EQ(second->getLanguageName(), u"German");
        EXPECT_FALSE(second->isUsingOnlineFeatures());
        EXPECT_EQ(second->getWizardMode(), WIZARD_MODE_CHANGE);
        const auto& pages = second->getPageSequence().getPages();
        // The page sequence need not contain the starting page, and the current page is checked
        // only where it does.
        if (std::find(pages.begin(), pages.end(), c.startingPage) != pages.end()) {
            EXPECT_EQ(second->getPageSequence().getCurrentPageId(), c.startingPage);
        }
        // Compares two truth values, so the welcome case also proves that the saved folder was not
        // taken over.
        EXPECT_EQ(second->getPathContext().getBaseFolder() == u"\\Data\\Field & Maps", c.destination);
        EXPECT_EQ(second->getDestinationChoice(), c.destination);
        std::set<std::u16string> selected;
        for (const auto& feature : second->getSelectedFeatures())
            selected.insert(feature->getEntryPath().str());
        EXPECT_EQ(selected, c.destination ? std::set<std::u16string> {u"Feature/Main"} : std::set<std::u16string> {});
        EXPECT_EQ(second->getAcceptedEula() == licence, c.licence);
        EXPECT_EQ(collected, c.destination);
    }
}

TEST(ControllerAdminTransfer, AFailedSettingsFileStopsTheRelaunchWithoutABulletin)
{
    ControllerDevice device;
    auto first = firstRun(device);
    const CString settings = getPreviousSettingsPath(first->getDeploymentFolder());
    // Save never replaces a folder, so this makes writing the settings fail while the rest of the
    // run is intact.
    device.makeFolder(settings.GetString());  // a folder stands where the file goes
    EXPECT_FALSE(first->saveForElevatedRelaunch());
    // The bulletin must not be written once the settings have failed; otherwise a lone bulletin
    // would be left from a relaunch that never took place.
    EXPECT_FALSE(device.exists((joinPath(first->getTargetInstallFolder(), u"last_bulletin.xml")).GetString()));
}

TEST(ControllerAdminTransfer, OwnershipOfTheInstalledProgram)
{
    // An expected 1 means that the installed program belongs to another user, whose name is handed
    // out; 0 means no objection and an empty name.
    struct Case {
        const char* what;
        PlatformId target;
        bool silent;
        bool tethered;
        bool logWritten;
        InstalledFacts facts;
        int configMode;
        bool backupOnly;
        int expected;
    };
    const InstalledFacts alice {.owner = u"alice"};
    // On a device target the owner counts only in a silent untethered run: a wizard or a tethered
    // run gives 0. On the desktop target it counts in a wizard run too. Each later row removes one
    // condition, such as the recorded owner or the installed log, or turns the run into one that
    // is exempt.
    const Case cases[] = {
            {"a silent untethered run on a device target", PLATFORM_K7WINCE, true, false, true, alice, CONFIG_MODE_NONE,
             false, 1},
            {"a wizard run on a device target", PLATFORM_K7WINCE, false, false, true, alice, CONFIG_MODE_NONE, false,
             0},
            {"a silent tethered run on a device target", PLATFORM_K7WINCE, true, true, true, alice, CONFIG_MODE_NONE,
             false, 0},
            {"a desktop target", PLATFORM_WIN32, false, false, true, alice, CONFIG_MODE_NONE, false, 1},
            {"installed without an owner", PLATFORM_WIN32, false, false, true, {}, CONFIG_MODE_NONE, false, 0},
            {"installed for all users",
             PLATFORM_WIN32,
             true,
             false,
             true,
             {.owner = u"alice", .forAllUsers = true},
             CONFIG_MODE_NONE,
             false,
             0},
            {"nothing installed", PLATFORM_WIN32, true, false, false, alice, CONFIG_MODE_NONE, false, 0},
            {"make_config", PLATFORM_WIN32, true, false, true, alice, CONFIG_MODE_MAKE, false, 0},
            {"a backup-only run", PLATFORM_WIN32, true, false, true, alice, CONFIG_MODE_NONE, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        // Without this log nothing counts as installed, so the "nothing installed" row gives 0
        // although its facts name an owner.
        if (c.logWritten)
            device.writeInstalledLog(c.facts);
        // Filled before makeController, which receives them; the target and the tethering are set
        // on the finished controller instead.
        InstallerOptions options;
        options.silent = c.silent;
        options.configMode = c.configMode;
        options.createBackup = c.backupOnly;
        auto controller = device.makeController(options);
        // The mask is derived from the same target as the platform set next, so that the two
        // cannot disagree.
        ControllerDevice::setTargetMask(*controller, platformMaskFromId(c.target));
        controller->setTargetPlatform(c.target);
        controller->setTethered(c.tethered);
        CString owner;
        EXPECT_EQ(controller->checkOwnership(owner), c.expected);
        EXPECT_EQ(owner, c.expected == 1 ? u"alice" : u"");
    }
}
