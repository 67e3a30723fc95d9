// The feature page's default selection where the page is not shown: an installation in the
// modes that skip it, and a configuration replayed from the file a recording run made.
#include <gtest/gtest.h>

#include "kxinstlogic/actions/RedistTestSupport.h"
#include "kxinstlogic/pages/SelectionTestSupport.h"
#include "source/kx/instlogic/actions/RedistributableInstaller.h"
#include "source/kx/instlogic/archive/PayloadArchive.h"
#include "source/kx/instlogic/controller/AdminData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/engine/InstallationProcess.h"
#include "source/kx/instlogic/engine/InstallationSteps.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"

namespace {

using Lines = std::vector<std::string>;

// Core is required; Maps is a default feature the user may choose unless it is hidden.
void addRequiredAndDefault(PageDevice& device, bool mapsChoosable)
{
    device.add(device.root(), u"Core", FEATURE_REQUIRED);
    device.add(device.root(), u"Maps", FEATURE_PRESELECTED, mapsChoosable ? FEATURE_EXPANDED : FEATURE_NOT_VISIBLE);
}

}  // namespace

// The expectations follow from constructing an InstallationProcess: no step is run, so the
// selection and the events are read straight after the constructor returns.
TEST(FeatureDefaultsInRuns, AnInstallationAppliesThemWhereTheFeaturePageIsSkipped)
{
    // Update applies the defaults even though Maps can be chosen; the add or remove, change and
    // new installation rows apply them just when Maps is hidden. The last three rows repeat the
    // first one with a single field changed, forMobile or configMode, and that alone turns true
    // into false.
    const struct {
        const char* what;
        int mode;
        bool choosable;
        bool forMobile;
        int configMode;
        bool applied;
    } cases[] = {
            {"update", WIZARD_MODE_UPDATE, true, false, CONFIG_MODE_NONE, true},
            {"add or remove, nothing to choose", WIZARD_MODE_ADD_REMOVE, false, false, CONFIG_MODE_NONE, true},
            {"change, nothing to choose", WIZARD_MODE_CHANGE, false, false, CONFIG_MODE_NONE, true},
            {"add or remove with the page", WIZARD_MODE_ADD_REMOVE, true, false, CONFIG_MODE_NONE, false},
            {"change with the page", WIZARD_MODE_CHANGE, true, false, CONFIG_MODE_NONE, false},
            {"new installation, nothing to choose", WIZARD_MODE_NEW_INSTALL, false, false, CONFIG_MODE_NONE, true},
            {"new installation with the page", WIZARD_MODE_NEW_INSTALL, true, false, CONFIG_MODE_NONE, false},
            {"replacing a device installation, nothing to choose", WIZARD_MODE_CHANGE_DEVICE_INSTALL, false, false,
             CONFIG_MODE_NONE, true},
            {"mobile deployment", WIZARD_MODE_UPDATE, true, true, CONFIG_MODE_NONE, false},
            {"recording a configuration", WIZARD_MODE_UPDATE, true, false, CONFIG_MODE_MAKE, false},
            {"replaying a configuration", WIZARD_MODE_UPDATE, true, false, CONFIG_MODE_USE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstallerOptions options;
        options.forMobile = c.forMobile;
        options.configMode = c.configMode;
        options.configFile = u"\\choices.xml";
        // A new device for each row keeps the selection and the event list of one case out of the
        // next.
        PageDevice device(options);
        addRequiredAndDefault(device, c.choosable);
        // The mode and the features must be in place before the process is constructed below,
        // since its constructor decides by them.
        device.controller->setWizardMode(c.mode);
        PayloadArchive archive(device.hal);
        InstallationSteps steps;
        InstallationProcess process(*device.controller, archive, nullptr, steps);
        // Maps stays out of the expected selection even where the defaults apply, whether it is
        // hidden or, as in the update row, choosable.
        EXPECT_EQ(device.selected(), c.applied ? Lines {"Core"} : Lines {});
        // Where the defaults are not applied, no selection event may be reported either, so an
        // entered but unchanged selection would also fail.
        EXPECT_EQ(device.events, c.applied ? (Lines {"FEATSEL-ENTER", "FEATSEL-CHANGE"}) : Lines {});
    }
}

// An update installs the default selection without the feature page; the runtimes it needs are
// listed for the run as the page would have listed them.
TEST(FeatureDefaultsInRuns, TheRuntimesTheDefaultsNeedAreListedForTheRun)
{
    ActionDevice device;
    device.controller.setWizardMode(WIZARD_MODE_UPDATE);
    auto core = Feature::create(u"Core");
    core->setPreselection(FEATURE_REQUIRED);
    // Core is required, so the default selection takes it and with it the need for RT; nothing in
    // the test selects Core by hand.
    core->addRequiredRedist(u"RT");
    device.project()->getFeatureRoot()->addSubFeature(core);
    device.openPayload({{u"ExtraData/Redist/RedistInfo", ARCHIVE_METHOD_STORED,
                         infoPackage({{u"RT", redistDescription("RT", kRedistDevices), checkReturning("0")}})}});
    RedistributableInstaller& runtimes = device.controller.getRedistributableInstaller();
    // Registered before the process exists, so that RT from the payload is already known when the
    // default selection asks for it.
    runtimes.registerArchivePackages();
    InstallationSteps steps;
    InstallationProcess process(device.controller, *device.archive, nullptr, steps);
    EXPECT_EQ(runtimes.getRequired(), std::vector<CString> {u"RT"});
}

// Two controllers share one device: the first records its choices to the file, the second loads
// that file and must end up with the same selection and settings.
TEST(FeatureDefaultsInRuns, AReplayedConfigurationGivesBackTheRecordedChoices)
{
    const CString file = u"\\Choices\\replay.xml";
    InstallerOptions options;
    options.configMode = CONFIG_MODE_MAKE;
    options.configFile = file;
    PageDevice device(options);
    device.makeFolder(u"\\Choices");
    addRequiredAndDefault(device, true);
    // Tiles has no preselection, so it can enter the recorded set only through the explicit choice
    // below.
    device.add(device.root(), u"Tiles");
    auto& first = *device.controller;
    first.setWizardMode(WIZARD_MODE_NEW_INSTALL);
    first.setLanguage(1031, u"Deutsch");
    {
        PageFeatureSelectionLogic features(first);
        // Called by hand because constructing a process does not apply the defaults while a
        // configuration is recorded. It brings in Core and Maps; the next line adds Tiles as a
        // user's tick would.
        features.applyDefaults();
        features.onFeatureChanged(device.root()->findSubFeature(u"Tiles"), true);
    }
    first.getPathContext().setBaseFolder(u"\\Storage Card\\Field Maps");
    first.setForAllUsers(false);
    {
        // The process lives only in this block; by its end the install result must be 0 and the
        // file ready for the second controller to load.
        PayloadArchive archive(device.hal);
        InstallationSteps steps;
        InstallationProcess process(first, archive, nullptr, steps);
    }
    ASSERT_EQ(first.getInstallResult(), 0);
    // Entry paths are compared because the second controller has Feature objects of its own; a set
    // makes the order of selection irrelevant.
    std::set<CString> recorded;
    for (const auto& feature : first.getSelectedFeatures())
        recorded.insert(feature->getEntryPath());
    EXPECT_EQ(recorded, (std::set<CString> {u"Feature/Core", u"Feature/Maps", u"Feature/Tiles"}));

    // A later run on the same device, with the same project.
    InstallerOptions replay;
    replay.configMode = CONFIG_MODE_USE;
    replay.configFile = file;
    auto second = device.makeController(replay);
    const auto root = second->getFeatureRoot();
    // The tree is rebuilt with the recorded names but without the preselection Maps had, so the
    // defaults cannot be what selects Maps in the replay.
    root->clearSubFeatures();
    for (const auto& feature : {u"Core", u"Maps", u"Tiles"})
        root->addSubFeature(Feature::create(feature));
    root->findSubFeature(u"Core")->setPreselection(FEATURE_REQUIRED);
    // The recording was a new installation, the replay is an update: the choices have to come back
    // in a different mode too.
    second->setWizardMode(WIZARD_MODE_UPDATE);
    // Must be set before the data is restored and applied. The lambda refers to the local pointer,
    // so it may run only while second is in scope.
    second->getInitHooks().applyFeatureSelectionDefaults = [&second] { applyFeatureSelectionDefaults(*second); };
    bool invalid = true;
    // Load, restore and apply build on each other in this order; the assertions end the test if
    // one of the first two fails.
    ASSERT_TRUE(second->getAdminData().load(file, invalid));
    ASSERT_TRUE(second->restoreAdministrativeData());
    second->applyAdministrativeData();
    std::set<CString> replayed;
    for (const auto& feature : second->getSelectedFeatures())
        replayed.insert(feature->getEntryPath());
    // The required feature comes from the defaults, the chosen ones from the file.
    EXPECT_EQ(replayed, recorded);
    // The test never sets the folder, the language or the all-users choice on the second
    // controller, so these values can only have come through the recorded file.
    EXPECT_EQ(second->getPathContext().getBaseFolder(), u"\\Storage Card\\Field Maps");
    EXPECT_EQ(second->getLanguageId(), 1031);
    EXPECT_FALSE(second->isForAllUsers());
}
