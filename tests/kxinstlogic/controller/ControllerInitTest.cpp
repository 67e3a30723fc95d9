// Initialisation against an emulated device: the installed state read back from the target, the
// wizard mode it leads to, the first page, and the runs that end before anything is decided.
#include <algorithm>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "zellibs/zelutils/fs/FilePathPieces.h"

namespace {

// Whole entries are compared, not prefixes, so "findEarlier 0" and "findEarlier 1" are told apart.
bool called(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

}  // namespace

// Each row goes through the same two steps: initialize reads the installed state and opens the
// prerequisites page, then decideWizardMode picks the mode from what was read and from the
// options. The page must not move during the second step.
TEST(ControllerInit, TheInstalledStateDecidesTheWizardMode)
{
    enum class Log { None, Written, Garbage };
    struct Case {
        const char* what;
        Log log;
        InstalledFacts facts;
        InstallerOptions options;
        bool earlier;
        int mode;
        const char* marker;  // a call that must have been made, or empty
    };
    InstallerOptions update;
    update.updateMode = UPDATE_MODE_FEATURES;
    InstallerOptions makeConfig;
    makeConfig.configMode = CONFIG_MODE_MAKE;
    InstallerOptions removeFeature;
    removeFeature.uninstallFeature = u"Feature/Main";
    // The marker shows which search was made where the mode alone would not: nothing installed
    // leads to "findEarlier 0", an older version to "findEarlier 1". An empty marker skips that
    // check, it does not claim that no call was made.
    const Case cases[] = {
            {"nothing installed", Log::None, {}, {}, false, WIZARD_MODE_NEW_INSTALL, "findEarlier 0"},
            {"same version", Log::Written, {}, {}, false, WIZARD_MODE_CHANGE, ""},
            {"same version with an update mode", Log::Written, {}, update, false, WIZARD_MODE_UPDATE, ""},
            {"a file of the installation is missing",
             Log::Written,
             {.fileOnTarget = false},
             {},
             false,
             WIZARD_MODE_REPAIR_BROKEN,
             ""},
            // A removal killed while the feature's files went is finished, not repaired.
            {"a file is missing and a feature is to be removed",
             Log::Written,
             {.fileOnTarget = false},
             removeFeature,
             false,
             WIZARD_MODE_CHANGE,
             ""},
            {"an older version", Log::Written, {.version = u"1.0"}, {}, false, WIZARD_MODE_CHANGE, "findEarlier 1"},
            {"a newer version", Log::Written, {.version = u"3.0"}, {}, false, WIZARD_MODE_CHANGE, ""},
            {"an unreadable installed log", Log::Garbage, {}, {}, false, WIZARD_MODE_NEW_INSTALL, ""},
            {"another program's log",
             Log::Written,
             {.program = u"Other Tool"},
             {},
             false,
             WIZARD_MODE_NEW_INSTALL,
             "planForeignRemoval"},
            {"an earlier device installation", Log::None, {}, {}, true, WIZARD_MODE_CHANGE_DEVICE_INSTALL, ""},
            {"make_config never reads the installed state",
             Log::Written,
             {},
             makeConfig,
             true,
             WIZARD_MODE_NEW_INSTALL,
             ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new device for each row keeps the files and the recorded calls of one row out of the
        // next.
        ControllerDevice device;
        device.earlierDeviceInstallation = c.earlier;
        if (c.log == Log::Written)
            device.writeInstalledLog(c.facts);
        if (c.log == Log::Garbage) {
            // No installed log was written in this branch, so the folder has to be made before the
            // broken file can go into it. The content stops inside the first tag and cannot be
            // parsed as XML.
            ASSERT_TRUE(createDirectoryRec(device.hal, device.installFolder()));
            ASSERT_TRUE(writeWholeFile(device.hal, {'<', 'L', 'o', 'g'},
                                       joinPath(device.installFolder(), u"InstalledLog.xml")));
        }
        auto controller = device.makeController(c.options);
        // The code starts at -1 so that the 0 expected below proves initialize wrote it.
        int code = -1;
        ASSERT_TRUE(controller->initialize(code));
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(controller->isInstalledStateLoaded());
        // The prerequisites page shown first puts the run in the prerequisites mode.
        EXPECT_EQ(controller->getPageSequence().getPages(), (std::vector<int> {PAGE_TETHERING, PAGE_PREREQUISITES}));
        EXPECT_EQ(controller->getPageSequence().getCurrentPageId(), PAGE_PREREQUISITES);
        // Page sequence and controller each report a wizard mode, and this call has to bring both
        // to the same value, as the checks after it require.
        controller->decideWizardMode(false);

        EXPECT_EQ(controller->getWizardMode(), c.mode);
        EXPECT_EQ(controller->getPageSequence().getWizardMode(), c.mode);
        EXPECT_EQ(controller->getPageSequence().getCurrentPageId(), PAGE_PREREQUISITES);
        if (*c.marker != '\0') {
            EXPECT_TRUE(called(device.calls, c.marker));
        }
        EXPECT_EQ(controller->getInstallResult(), InstallerController::kResultSuccess);
        // Version and missing files play no part here: an older, newer or damaged installation of
        // the same program still supplies folder and selection. The "Other Tool" row and the
        // make_config row have a log on the target too, yet must end with nothing selected.
        const bool installedHere = c.log == Log::Written && c.options.configMode != CONFIG_MODE_MAKE &&
                                   CString(c.facts.program) == u"Field Maps";
        if (installedHere) {
            // The installed feature is selected and the installation folder is the log's.
            EXPECT_EQ(controller->getPathContext().getBaseFolder(), u"\\Program Files\\Field Maps");
            ASSERT_EQ(controller->getSelectedFeatures().size(), 1u);
            EXPECT_EQ((*controller->getSelectedFeatures().begin())->getName(), u"Main");
        } else {
            EXPECT_TRUE(controller->getSelectedFeatures().empty());
        }
        // Only the "Other Tool" row sets a program name of its own. The rows without a log keep
        // the default name and so expect no foreign log.
        EXPECT_EQ(controller->getForeignLog() != nullptr, CString(c.facts.program) != u"Field Maps");
    }
}

TEST(ControllerInit, MissingFilesAreListedAndMarkTheirFeatureBroken)
{
    ControllerDevice device;
    // decideWizardMode is not called in this test, so both the list of missing files and the mark
    // on the feature have to come from initialize alone.
    device.writeInstalledLog({.fileOnTarget = false});
    auto controller = device.makeController();
    int code = -1;
    ASSERT_TRUE(controller->initialize(code));
    ASSERT_EQ(controller->getMissingFiles().size(), 1u);
    // The separators are normalised first, so the check does not depend on which kind of slash the
    // controller stores.
    EXPECT_EQ(toBackslashes(controller->getMissingFiles()[0]), u"\\Program Files\\Field Maps\\bin\\maps.dll");
    // Install state 1 is the mark of a feature with a missing file. The log holds the feature
    // object that carries it.
    EXPECT_EQ(controller->getInstalledLog()->getFeature(0)->getInstallState(), 1);
}

TEST(ControllerInit, ALogOfANewerInstallerEndsTheDecisionOnTheEndPage)
{
    struct Case {
        const char* label;
        const char16_t* installer;
    };
    for (const Case& c : {Case {"5.1", u"5.1"}, Case {"5.0.9", u"5.0.9"}, Case {"5.2", u"5.2"}, Case {"6", u"6"}}) {
        SCOPED_TRACE(c.label);
        const char16_t* installer = c.installer;
        ControllerDevice device;
        device.writeInstalledLog({.installer = installer});
        auto controller = device.makeController();
        int code = -1;
        // initialize succeeds for all four versions, even for "6"; refusing a newer installer's
        // log is left to decideWizardMode.
        ASSERT_TRUE(controller->initialize(code));
        controller->decideWizardMode(false);
        // The versions are compared number by number, not as text: 5.0.9 is below 5.1 although it
        // has more parts, and a bare 6 is above it. Only 5.2 and 6 count as newer.
        const bool newer = compareVersions(VersionNumber(CString(installer)), VersionNumber(CString(u"5.1"))) > 0;
        EXPECT_EQ(controller->getInstallResult(), newer ? InstallerController::kResultFailed : 0);
        if (newer) {
            // The end page is set as the next page, so the decision itself does not switch to it.
            EXPECT_EQ(controller->getPageSequence().getNextPageId(), PAGE_END);
        }
        EXPECT_EQ(controller->getWizardMode(), newer ? WIZARD_MODE_NONE : WIZARD_MODE_CHANGE);
        // Of the four rows only 5.0.9 reports a changed installer: 5.1 is equal, and 5.2 and 6
        // were refused before the difference could matter.
        EXPECT_EQ(controller->isInstallerChanged(), !newer && CString(installer) != u"5.1");
    }
}

// These runs have their mode and first page as soon as initialize returns, without a call to
// decideWizardMode. A removal shows the welcome page only on a desktop target and only without
// noWelcome; otherwise it starts on the installation page, as the backup run does.
TEST(ControllerInit, RemovalAndBackupRunsStartOnTheirOwnPage)
{
    struct Case {
        const char* what;
        PlatformMask targets;
        bool uninstall;
        bool noWelcome;
        bool backup;
        int firstPage;
        int mode;
    };
    const PlatformMask desktop = platformMaskFromId(PLATFORM_WIN32);
    const PlatformMask device = platformMaskFromId(PLATFORM_K7WINCE);
    const Case cases[] = {
            {"removal on a desktop target", desktop, true, false, false, PAGE_WELCOME, WIZARD_MODE_UNINSTALL},
            {"removal without welcome", desktop, true, true, false, PAGE_INSTALLATION, WIZARD_MODE_UNINSTALL},
            {"removal on a device target", device, true, false, false, PAGE_INSTALLATION, WIZARD_MODE_UNINSTALL},
            {"full backup only", device, false, false, true, PAGE_INSTALLATION, WIZARD_MODE_FULL_BACKUP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This device hides the platform mask of the same name declared above. The rows have
        // already copied the mask into their targets, so nothing in the loop needs it.
        ControllerDevice device;
        device.writeInstalledLog({});
        InstallerOptions options;
        options.uninstallMode = c.uninstall;
        options.noWelcome = c.noWelcome;
        options.createBackup = c.backup;
        auto controller = device.makeController(options);
        // The mask has to be in place before initialize, because the first page of a removal
        // depends on the target.
        ControllerDevice::setTargetMask(*controller, c.targets);
        int code = -1;
        ASSERT_TRUE(controller->initialize(code));
        EXPECT_TRUE(controller->isInstalledStateLoaded());
        EXPECT_EQ(controller->getPageSequence().getCurrentPageId(), c.firstPage);
        EXPECT_NE(controller->getCurrentPage(), nullptr);
        EXPECT_EQ(controller->getWizardMode(), c.mode);
        EXPECT_EQ(controller->getPageSequence().getWizardMode(), c.mode);
        // A removal ends with an empty selection, while the backup run keeps the installed feature
        // selected, both from the same installed log.
        EXPECT_EQ(controller->getSelectedFeatures().empty(), c.uninstall);
    }
}

TEST(ControllerInit, StartsWithoutReadingTheTargetOrStopsEarly)
{
    struct Case {
        const char* what;
        const char16_t* program;
        bool logBesideProgram;
        bool forMobile;
        bool result;
        int code;
    };
    // Code 208 needs three things together: the program is named setup in either case, no
    // installed log lies beside it, and formobile is off. Each of the other rows breaks one of
    // them and gets true with code 0.
    const Case cases[] = {
            {"a program named setup without its installed log", u"\\Installer\\Setup.EXE", false, false, false, 208},
            {"a program named setup beside its installed log", u"\\Installer\\setup.exe", true, false, true, 0},
            {"formobile stops before the check", u"\\Installer\\setup.exe", false, true, true, 0},
            {"another program name", u"\\Installer\\setup2.exe", false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        // A bare root element is enough for this check; the log needs no program or features.
        if (c.logBesideProgram)
            device.write(u"\\Installer\\InstalledLog.xml", "<InstalledLog/>");
        InstallerOptions options;
        options.forMobile = c.forMobile;
        auto controller = device.makeController(options, c.program);
        ControllerDevice::setTargetMask(*controller, platformMaskFromId(PLATFORM_K7WINCE));  // a device installer
        int code = -1;
        EXPECT_EQ(controller->initialize(code), c.result);
        EXPECT_EQ(code, c.code);
        // Target platform and tethering are expected in the 208 row as well, so they have to be
        // settled before initialize gives up.
        EXPECT_EQ(controller->getTargetPlatform(), PLATFORM_K7WINCE);
        EXPECT_TRUE(controller->isTethered());
        // A device installer leaves the installed state to the prerequisites page.
        EXPECT_FALSE(controller->isInstalledStateLoaded());
    }
}

TEST(ControllerInit, RelaunchPlatformReplacesTheConfiguredTargets)
{
    ControllerDevice device;
    InstallerOptions options;
    options.rebootAsAdmin = true;
    options.rebootPlatform = PLATFORM_QLWB;
    auto controller = device.makeController(options);
    int code = -1;
    ASSERT_TRUE(controller->initialize(code));
    EXPECT_EQ(controller->getTargetPlatform(), PLATFORM_QLWB);
    // 64 is the single bit 1 << 6. The configured mask is replaced as a whole, so the relaunched
    // run cannot fall back to another target.
    EXPECT_EQ(controller->getInstallerInfo().targetPlatformMask, 64);
}

TEST(ControllerInit, FeaturesOfOtherPlatformsAreTakenOutOfTheProject)
{
    ControllerDevice device;
    auto controller = device.makeController();
    const auto root = controller->getInstallData()->getFeatureRoot();
    auto deviceOnly = Feature::create(u"DeviceDrivers");
    deviceOnly->setPlatformMask(platformMaskFromId(PLATFORM_K7WINCE));
    // One unsuitable feature sits below Main and the other directly under the root, so pruning has
    // to reach nested features and still keep Main itself.
    root->findSubFeature(u"Main")->addSubFeature(deviceOnly);
    root->findSubFeature(u"Extras")->setPlatformMask(platformMaskFromId(PLATFORM_WIN64));
    controller->setTargetPlatform(PLATFORM_WIN32);
    controller->pruneFeaturesForTarget();
    EXPECT_EQ(root->getSubFeatureCount(), 1);
    EXPECT_EQ(root->getSubFeature(0)->getSubFeatureCount(), 0);
    // Features taken out of the tree are kept in a list of their own, nested ones included.
    EXPECT_EQ(controller->getRemovedFeatures().size(), 2u);

    // A target not detected yet keeps what the configured targets can use.
    ControllerDevice second;
    auto undetected = second.makeController();
    undetected->getInstallData()->getProperties().setAvailablePlatforms(PLATFORM_MASK_ALL);
    undetected->pruneFeaturesForTarget();
    // With no target set, the project's full platform mask leaves both top features in place.
    EXPECT_EQ(undetected->getInstallData()->getFeatureRoot()->getSubFeatureCount(), 2);
}
