// The run's choices carried to a relaunched installer through "PreviousSettings.xml" and
// "last_bulletin.xml", what the relaunch takes back depending on the page it left from, and the
// check whether the current user may change the installed program.
#include "common/PeerProgram.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"

namespace {

// The first run: its choices made on the wizard's pages up to `nextPage`.
std::unique_ptr<InstallerController> firstRun(ControllerDevice& device, int nextPage)
{
    auto controller = device.makeController();
    auto& project = *controller->getInstallData();
    const auto root = project.getFeatureRoot();
    root->findSubFeature(u"Extras")->setPreselection(FEATURE_REQUIRED);
    controller->getSelectedFeatures().insert(root->findSubFeature(u"Main"));
    controller->getSelectedFeatures().insert(root->findSubFeature(u"Extras"));
    controller->setLanguage(1031, u"Deutsch");
    controller->setTargetPlatform(PLATFORM_WIN32);
    controller->getPathContext().setBaseFolder(u"\\Data\\Field & Maps");
    controller->setDestinationChoice(true);
    controller->setForAllUsers(false);
    controller->setUseOnlineFeatures(false);
    controller->setWizardMode(WIZARD_MODE_CHANGE);
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(u"MapFolder");
    variable->setPersistent(true);
    variable->setValue(PLATFORM_ALL, false, u"\\Maps");
    project.add(variable);
    controller->getInitHooks().getNextPageId = [nextPage] { return nextPage; };
    controller->applyBulletinBytes({'<', 'b', '/', '>'});
    return controller;
}

}  // namespace

TEST(ControllerAdminTransfer, ARelaunchTakesBackWhatThePagesBeforeItChose)
{
    struct Case {
        const char* what;
        int nextPage;
        bool destination;
        bool licence;
    };
    const Case cases[] = {
            {"from the welcome page", PAGE_WELCOME, false, false},
            {"from the licence page", PAGE_LICENSE, true, false},
            {"from the feature page", PAGE_FEATURE_SELECTION, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        auto first = firstRun(device, c.nextPage);
        ASSERT_TRUE(first->saveForElevatedRelaunch());
        const CString settings = getPreviousSettingsPath(first->getDeploymentFolder());
        const PeerResult lint = runPeer({"xmllint", "--noout", device.host(settings.GetString()).string()});
        EXPECT_EQ(lint.exitCode, 0) << lint.err;

        InstallerOptions options;
        options.rebootAsAdmin = true;
        options.rebootPlatform = PLATFORM_WIN32;
        auto second = device.makeController(options);
        std::vector<std::uint8_t> keptBulletin;
        second->getInitHooks().acceptBulletin = [&keptBulletin](const std::vector<std::uint8_t>& bytes) {
            keptBulletin = bytes;
            return true;
        };
        bool licenceAccepted = false;
        second->getInitHooks().acceptCurrentEula = [&licenceAccepted] { licenceAccepted = true; };
        second->loadLastBulletin();
        second->deleteLastBulletin();
        EXPECT_EQ(keptBulletin, (std::vector<std::uint8_t> {'<', 'b', '/', '>'}));
        EXPECT_EQ(second->getBulletinBytes(), keptBulletin);
        EXPECT_FALSE(device.exists((joinPath(second->getTargetInstallFolder(), u"last_bulletin.xml")).GetString()));

        bool invalid = true;
        ASSERT_TRUE(second->getAdminData().load(settings, invalid));
        device.calls.clear();
        EXPECT_TRUE(second->restoreAdministrativeData());

        EXPECT_EQ(second->getLanguageId(), 1031);
        EXPECT_EQ(second->getLanguageName(), u"German");
        EXPECT_FALSE(second->getUseOnlineFeatures());
        EXPECT_EQ(second->getWizardMode(), WIZARD_MODE_CHANGE);
        ASSERT_FALSE(device.calls.empty());
        EXPECT_EQ(device.calls.back(), "jumpTo " + std::to_string(c.nextPage));
        EXPECT_EQ(second->getPathContext().getBaseFolder() == u"\\Data\\Field & Maps", c.destination);
        EXPECT_EQ(second->getDestinationChoice(), c.destination);
        // The required feature came from the defaults, never from the file.
        ASSERT_EQ(second->getSelectedFeatures().size(), c.destination ? 1u : 0u);
        if (c.destination) {
            EXPECT_EQ((*second->getSelectedFeatures().begin())->getName(), u"Main");
            const auto variable = second->getInstallData()->findVariable(u"MapFolder");
            ASSERT_TRUE(variable);
        }
        EXPECT_EQ(licenceAccepted, c.licence);
    }
}

TEST(ControllerAdminTransfer, AFailedSettingsFileStopsTheRelaunchWithoutABulletin)
{
    ControllerDevice device;
    auto first = firstRun(device, PAGE_FEATURE_SELECTION);
    const CString settings = getPreviousSettingsPath(first->getDeploymentFolder());
    device.makeFolder(settings.GetString());  // a folder stands where the file goes
    EXPECT_FALSE(first->saveForElevatedRelaunch());
    EXPECT_FALSE(device.exists((joinPath(first->getTargetInstallFolder(), u"last_bulletin.xml")).GetString()));
}

TEST(ControllerAdminTransfer, OwnershipOfTheInstalledProgram)
{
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
        if (c.logWritten)
            device.writeInstalledLog(c.facts);
        InstallerOptions options;
        options.silent = c.silent;
        options.configMode = c.configMode;
        options.createBackup = c.backupOnly;
        auto controller = device.makeController(options);
        InstallerConfiguration configuration = controller->getInstallerInfo();
        configuration.targetPlatformMask = platformMaskFromId(c.target);
        controller->setInstallerInfo(configuration);
        controller->setTargetPlatform(c.target);
        controller->setTethered(c.tethered);
        CString owner;
        EXPECT_EQ(controller->checkOwnership(owner), c.expected);
        EXPECT_EQ(owner, c.expected == 1 ? u"alice" : u"");
    }
}
