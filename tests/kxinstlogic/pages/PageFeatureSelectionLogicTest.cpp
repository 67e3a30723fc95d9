// The feature page's logic driven through its tree observer: the items and default selection it
// builds, the dependencies it keeps, its script events and its space checks.
#include <gtest/gtest.h>

#include "kxinstlogic/pages/SelectionTestSupport.h"
#include "platform/os/files/FileApi.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/pages/PageFeatureSelectionLogic.h"
#include "zellibs/zelutils/log/FailureReason.h"

namespace {

using Lines = std::vector<std::string>;

// Core (required) with a Win32-only part, Maps (default, collapsed) with Tiles, a hidden required
// and a hidden optional feature, a feature for another platform, and the language group.
struct TreeProject {
    // Nothing is kept in the struct: the constructor fills the device's project, so it has to run
    // before a test calls applyDefaults.
    explicit TreeProject(PageDevice& device)
    {
        const auto root = device.root();
        const auto core = device.add(root, u"Core", FEATURE_REQUIRED);
        // CoreWin carries a platform mask that takes in Win32. The expectations below have it
        // selected together with Core, yet without a line of its own in the tree.
        device.add(core, u"CoreWin")->setPlatformMask(platformMaskFromId(PLATFORM_WIN32));
        // Maps is the one feature added as collapsed, which is why its closing line reads "end
        // Maps 0" while the others end with 1.
        const auto maps = device.add(root, u"Maps", FEATURE_PRESELECTED, FEATURE_COLLAPSED);
        device.add(maps, u"Tiles");
        // Visibility and selection are separate: Hidden is required, so it ends up selected in
        // every mode although the tree has no line for it. HiddenOptional on the next line is
        // neither shown nor selected.
        device.add(root, u"Hidden", FEATURE_REQUIRED, FEATURE_NOT_VISIBLE);
        device.add(root, u"HiddenOptional", FEATURE_NOT_PRESELECTED, FEATURE_NOT_VISIBLE);
        // The mask names a different platform than the one of CoreWin, and Pocket must appear
        // neither in the tree nor in the selection.
        device.add(root, u"Pocket")->setPlatformMask(platformMaskFromId(PLATFORM_WM6));
        const auto languages = device.add(root, u"AdditionalLanguages");
        // 1031 is also the language set on the controller below. German is therefore left out of
        // the tree, and only French (1036) is offered as an additional language.
        device.add(languages, u"German")->setLocaleId(1031);
        device.add(languages, u"French")->setLocaleId(1036);
        device.controller->setLanguage(1031, u"Deutsch");
    }
};

}  // namespace

// Runs one project through four wizard modes and compares both results of applyDefaults: the
// ordered calls to the tree and the features selected in the controller.
TEST(PageFeatureSelectionLogic, TheTreeShowsVisibleFeaturesWithTheDefaultSelectionOfTheMode)
{
    const struct {
        int mode;
        // True for the two modes that tick preselected features. In the other two, Maps and Tiles
        // are listed unticked and stay out of the selection.
        bool defaultsChecked;
    } cases[] = {
            {WIZARD_MODE_NEW_INSTALL, true},
            {WIZARD_MODE_CHANGE_DEVICE_INSTALL, true},
            {WIZARD_MODE_UPDATE, false},
            {WIZARD_MODE_CHANGE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        PageDevice device;
        TreeProject project(device);
        // The mode decides which defaults apply, so it is set before applyDefaults. Each case also
        // gets its own device, and no selection carries over from the previous mode.
        device.controller->setWizardMode(c.mode);
        PageFeatureSelectionLogic logic(*device.controller);
        RecordingTreeObserver tree;
        // The recorder is attached before applyDefaults, so tree.calls covers the whole build from
        // "begin" to "done".
        logic.setObserver(&tree);
        logic.applyDefaults();
        // A default group brings its packaged sub-features.
        const std::string maps = c.defaultsChecked ? "1" : "0";
        // An "add" line holds the parent ("-" at the top level), the name and the tick. Children
        // stand between the "add" and "end" of their parent, so with defaults Maps gives "add -
        // Maps 1", "add Maps Tiles 1", "end Tiles 1", "end Maps 0".
        EXPECT_EQ(tree.calls,
                  (Lines {"begin", "add - Core 1", "end Core 1", "add - Maps " + maps, "add Maps Tiles " + maps,
                          "end Tiles 1", "end Maps 0", "add - AdditionalLanguages 0",
                          "add AdditionalLanguages French 0", "end French 1", "end AdditionalLanguages 1", "done"}));
        Lines selected {"Core", "CoreWin", "Hidden"};
        if (c.defaultsChecked)
            selected.insert(selected.end(), {"Maps", "Tiles"});
        // The vectors are compared position by position and device.selected() is expected in
        // alphabetical order, so the list is sorted after the optional names are appended.
        std::sort(selected.begin(), selected.end());
        EXPECT_EQ(device.selected(), selected);
    }
}

TEST(PageFeatureSelectionLogic, ScriptEventsMarkEnteringChangingAndLeaving)
{
    PageDevice device;
    const auto maps = device.add(device.root(), u"Maps");
    // Next is switched off before the logic exists, so the true expected below shows that
    // constructing the logic switches it on again.
    device.controller->setFeaturePageCanGoNext(false);
    PageFeatureSelectionLogic logic(*device.controller);
    EXPECT_TRUE(logic.canGoNext());
    device.controller->setFeaturePageCanGoNext(false);  // as a script switches Next off
    EXPECT_FALSE(logic.canGoNext());
    // No tree observer is set in this test: a change and the leaving still have to raise their
    // script events without one.
    logic.onFeatureChanged(maps, true);
    logic.onLeave();
    // The order matters as well as the names. FEATSEL-ENTER is there although applyDefaults was
    // never called, so entering does not depend on it.
    EXPECT_EQ(device.events, (Lines {"FEATSEL-ENTER", "FEATSEL-CHANGE", "FEATSEL-EXIT"}));
}

TEST(PageFeatureSelectionLogic, ChangesFollowTheDependenciesBetweenVisibleFeatures)
{
    // Viewer needs Maps, Maps needs Tiles; Editor needs a feature of a hidden branch.
    struct Case {
        const char* what;
        // Selected through the controller before the logic is created, as the starting point of
        // the case.
        std::vector<const char*> before;
        const char* changed;
        bool selected;
        // What the tree must be told in addition to the change itself. The changed feature is
        // never listed, only the ones that follow it.
        Lines calls;
        // Compared with device.selected() without sorting, so the names have to be written in
        // alphabetical order.
        Lines after;
    } cases[] = {
            {"ticking reaches what is needed",
             {},
             "Viewer",
             true,
             {"changed Tiles 1", "changed Maps 1"},
             {"Maps", "Tiles", "Viewer"}},
            {"clearing reaches what needs it",
             {"Viewer", "Maps", "Tiles"},
             "Tiles",
             false,
             {"changed Viewer 0", "changed Maps 0"},
             {}},
            {"nothing needs the feature", {"Viewer", "Maps", "Tiles"}, "Viewer", false, {}, {"Maps", "Tiles"}},
            {"a hidden component is no dependency", {}, "Editor", true, {}, {"Editor", "Engine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageDevice device;
        // Update mode ticks no default features, so after applyDefaults the selection is still
        // what the case listed in before.
        device.controller->setWizardMode(WIZARD_MODE_UPDATE);
        const auto root = device.root();
        // A component is named by its path from the root, which starts with "Feature/". It may
        // name a feature that is added later, as Maps is here.
        device.add(root, u"Viewer")->addComponentFeature(u"Feature/Maps");
        device.add(root, u"Maps")->addComponentFeature(u"Feature/Tiles");
        device.add(root, u"Tiles");
        device.add(root, u"Editor")->addComponentFeature(u"Feature/Base/Engine");
        // Engine lies under the invisible Base. Ticking Editor selects Engine in the controller,
        // but neither the preview nor the tree mentions it, and Base itself stays unselected.
        device.add(device.add(root, u"Base", FEATURE_NOT_PRESELECTED, FEATURE_NOT_VISIBLE), u"Engine");
        for (const char* name : c.before)
            device.controller->selectFeature(root->findSubFeature(CString(name)));
        PageFeatureSelectionLogic logic(*device.controller);
        RecordingTreeObserver tree;
        logic.setObserver(&tree);
        logic.applyDefaults();
        // Drops the calls that built the tree, so that only those caused by the change are
        // compared.
        tree.calls.clear();
        const auto changed = root->findSubFeature(CString(c.changed));
        std::vector<std::shared_ptr<Feature>> preview;
        // The preview is taken before the change and must leave the selection alone; otherwise
        // onFeatureChanged would find nothing left to report and the comparison of tree.calls
        // would fail.
        logic.previewChanges(changed, c.selected, preview);
        Lines previewed;
        // The preview lists features without a direction. Dependents follow the changed feature
        // the same way, so its flag is appended to get the same text as the recorded calls.
        for (const auto& feature : preview)
            previewed.push_back("changed " + featureName(feature) + (c.selected ? " 1" : " 0"));
        logic.onFeatureChanged(changed, c.selected);
        // The test fixes which features follow, not the order they are reported in, so all three
        // lists are sorted before they are compared.
        std::sort(tree.calls.begin(), tree.calls.end());
        std::sort(previewed.begin(), previewed.end());
        Lines expected = c.calls;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(tree.calls, expected);
        EXPECT_EQ(previewed, expected);
        // Needs are followed through the chain: ticking Viewer brings Maps and through it Tiles,
        // and clearing Tiles takes Maps and then Viewer. Clearing Viewer leaves Maps and Tiles
        // selected, because a component does not go when the feature that needed it does.
        EXPECT_EQ(device.selected(), c.after);
    }
}

TEST(PageFeatureSelectionLogic, FeaturesThatNeedThemselvesOrEachOtherEndTheChange)
{
    PageDevice device;
    device.controller->setWizardMode(WIZARD_MODE_UPDATE);
    const auto root = device.root();
    const auto self = device.add(root, u"Self");
    // The shortest cycle is a feature that lists itself; Left and Right below form one of two
    // steps. Following either without remembering what was visited would never end.
    self->addComponentFeature(u"Feature/Self");
    const auto left = device.add(root, u"Left");
    left->addComponentFeature(u"Feature/Right");
    const auto right = device.add(root, u"Right");
    right->addComponentFeature(u"Feature/Left");
    PageFeatureSelectionLogic logic(*device.controller);
    RecordingTreeObserver tree;
    logic.setObserver(&tree);
    logic.applyDefaults();
    tree.calls.clear();

    std::vector<std::shared_ptr<Feature>> preview;
    logic.previewChanges(left, true, preview);
    // Right needs Left again, but the feature being changed is not part of its own preview, so
    // exactly one entry is expected.
    EXPECT_EQ(preview, (std::vector<std::shared_ptr<Feature>> {right}));
    logic.onFeatureChanged(self, true);
    logic.onFeatureChanged(left, true);
    EXPECT_EQ(device.selected(), (Lines {"Left", "Right", "Self"}));
    // Clearing either ends too; the controller keeps a component that a selected feature still
    // lists, so only the feature that lists itself is gone afterwards.
    logic.onFeatureChanged(right, false);
    logic.onFeatureChanged(self, false);
    EXPECT_FALSE(device.controller->isFeatureSelected(self));
    // Each partner is reported once per change: ticking Left gives Right 1 and clearing Right
    // gives Left 0. The two changes of Self add no line, because no other feature follows it.
    EXPECT_EQ(tree.calls, (Lines {"changed Right 1", "changed Left 0"}));
}

TEST(PageFeatureSelectionLogic, AGroupChangeReachesItsPackagedSubFeaturesButNeverTheLanguage)
{
    PageDevice device;
    device.controller->setWizardMode(WIZARD_MODE_UPDATE);
    const auto root = device.root();
    const auto tools = device.add(root, u"Tools");
    device.add(tools, u"Packaged");
    // The last argument leaves the feature without a package, and that is what keeps it from being
    // ticked together with its group.
    device.add(tools, u"Unpackaged", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    const auto languages = device.add(root, u"AdditionalLanguages");
    const auto german = device.add(languages, u"German");
    german->setLocaleId(1031);
    device.add(languages, u"French")->setLocaleId(1036);
    device.controller->setLanguage(1031, u"Deutsch");
    // German has the locale of the installation language and starts out selected, so the test can
    // show that clearing its group leaves it alone.
    device.controller->selectFeature(german);
    PageFeatureSelectionLogic logic(*device.controller);
    logic.applyDefaults();

    logic.onFeatureChanged(tools, true);
    logic.onFeatureChanged(languages, true);
    // Ticking Tools brought Packaged but not Unpackaged, and ticking the language group brought
    // French.
    EXPECT_EQ(device.selected(), (Lines {"AdditionalLanguages", "French", "German", "Packaged", "Tools"}));
    // Selected by hand, so that clearing Tools has something to take away: ticking a group skips a
    // sub-feature without a package, but clearing the group reaches it too.
    device.controller->selectFeature(tools->findSubFeature(u"Unpackaged"));
    logic.onFeatureChanged(tools, false);
    logic.onFeatureChanged(languages, false);
    EXPECT_EQ(device.selected(), (Lines {"German"}));
}

TEST(PageFeatureSelectionLogic, TheUnattendedRunClearsTheFeatureTheCommandLineNames)
{
    // A path that names no feature fails the run with the features there are as its reason.
    const struct {
        const char16_t* uninstallFeature;
        bool succeeds;
        Lines selected;
        // One FEATSEL-ENTER, then one FEATSEL-CHANGE for each of the two preselected features, and
        // a third only if the named feature is found and cleared. Viewer, which goes along with
        // Maps, raises no event of its own.
        Lines events;
        // Compared as a whole text. The paths in it follow the order in which the features were
        // added, Viewer before Maps, not the alphabet.
        const char16_t* reason;
    } cases[] = {
            {u"", true, {"Maps", "Viewer"}, {"FEATSEL-ENTER", "FEATSEL-CHANGE", "FEATSEL-CHANGE"}, u""},
            {u"Feature/Maps", true, {}, {"FEATSEL-ENTER", "FEATSEL-CHANGE", "FEATSEL-CHANGE", "FEATSEL-CHANGE"}, u""},
            {u"Feature/Missing",
             false,
             {"Maps", "Viewer"},
             {"FEATSEL-ENTER", "FEATSEL-CHANGE", "FEATSEL-CHANGE"},
             u"No feature to remove has the path Feature/Missing; the features are: Feature/Viewer, Feature/Maps"},
            {u"Maps",
             false,
             {"Maps", "Viewer"},
             {"FEATSEL-ENTER", "FEATSEL-CHANGE", "FEATSEL-CHANGE"},
             u"No feature to remove has the path Maps; the features are: Feature/Viewer, Feature/Maps"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.uninstallFeature));
        // The reason is kept outside the controller, so a new device does not reset it, and a
        // successful case expects it to be empty.
        clearFailureReason();
        InstallerOptions options;
        options.uninstallFeature = c.uninstallFeature;
        // The options are handed over when the device is constructed, so the path has to be filled
        // in before that.
        PageDevice device(options);
        device.controller->setWizardMode(WIZARD_MODE_NEW_INSTALL);
        device.add(device.root(), u"Viewer", FEATURE_PRESELECTED)->addComponentFeature(u"Feature/Maps");
        device.add(device.root(), u"Maps", FEATURE_PRESELECTED);
        PageFeatureSelectionLogic logic(*device.controller);
        // runUnattended applies the defaults itself and then clears the named feature. For
        // Feature/Maps this takes Viewer too, since Viewer needs it. A plain "Maps" fails because
        // the path must include "Feature/", and the defaults then stay selected.
        EXPECT_EQ(logic.runUnattended(), c.succeeds);
        EXPECT_EQ(device.selected(), c.selected);
        EXPECT_EQ(device.events, c.events);
        EXPECT_EQ(toUtf8(getFailureReason()), toUtf8(c.reason));
    }
    // The last case leaves a reason behind, which would otherwise be visible to tests that run
    // later in the same process.
    clearFailureReason();
}

TEST(PageFeatureSelectionLogic, PackagesDecideAvailabilityAndOnlineFlags)
{
    PageDevice device;
    const auto root = device.root();
    const auto local = device.add(root, u"Local");
    const auto online = device.add(root, u"Online", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    // Online has no package, but an item to download makes it available and sets the online flag.
    device.controller->getItemMap().addItem(*online, ITEM_DOWNLOAD, u"http://example.invalid/online.pkg", 5);
    const auto missing = device.add(root, u"Missing", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    const auto group = device.add(root, u"Group", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    // Inner is created directly and has neither a package nor a download. It is all the group
    // contains, so the group counts as not available.
    group->addSubFeature(Feature::create(u"Inner"));
    const auto emptyGroup = device.add(root, u"Empty", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    // A packed size says that there is content to get from somewhere. The group named Empty is
    // left out on purpose: with no size and no sub-features it lacks nothing and stays available.
    for (const auto& feature : {local, online, missing, group->getSubFeature(0)})
        feature->setCompressedSize(100);
    const auto onlineGroup = device.add(root, u"OnlineGroup", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    ASSERT_TRUE(onlineGroup->addSubFeature(Feature::create(u"Sub")));
    onlineGroup->getSubFeature(0)->setCompressedSize(100);
    // The download belongs to the sub-feature only. The group is still expected to be available
    // and online, so both answers come up from below.
    device.controller->getItemMap().addItem(*onlineGroup->getSubFeature(0), ITEM_DOWNLOAD, u"http://example.invalid/s",
                                            5);
    // Files without a packed size, as a project description gives them: without a package this run
    // cannot install them, and what is installed already can still be kept or removed.
    const auto unpacked = device.add(root, u"Unpacked", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    const auto installed = device.add(root, u"Installed", FEATURE_NOT_PRESELECTED, FEATURE_EXPANDED, false);
    for (const auto& feature : {unpacked, installed})
        feature->setRequiredSpace(128);
    // Unpacked and Installed are set up alike except for this entry in the installed index, which
    // alone makes the second one available.
    ASSERT_TRUE(device.controller->getInstalledIndex().add(Feature::create(u"Installed"), installed));
    local->setInstallAsAdmin(true);
    local->setDescription(u"Local files");

    PageFeatureSelectionLogic logic(*device.controller);
    const struct {
        std::shared_ptr<Feature> feature;
        bool available;
        bool online;
    } cases[] = {
            {local, true, false},  {online, true, true},      {missing, false, false},
            {group, false, false}, {emptyGroup, true, false}, {onlineGroup, true, true},
            {unpacked, false, false}, {installed, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(featureName(c.feature));
        CString description;
        bool notAvailable = false;
        bool isOnline = false;
        bool needsAdministrator = false;
        // The results come back through the reference arguments. The second one is negative,
        // notAvailable, so the table's available column is compared with its opposite.
        logic.getItemInfo(c.feature, description, notAvailable, isOnline, needsAdministrator);
        EXPECT_EQ(!notAvailable, c.available);
        EXPECT_EQ(isOnline, c.online);
    }
    CString description;
    bool notAvailable = false;
    bool isOnline = false;
    bool needsAdministrator = false;
    EXPECT_FALSE(logic.getItemInfo(local, description, notAvailable, isOnline, needsAdministrator));
    EXPECT_EQ(description, u"Local files");
    // Local asks to be installed as administrator. The same call returns false before this line
    // and true after it, so the return value depends on the user's rights as well as on the
    // feature.
    device.controller->setAdministrator(false);
    EXPECT_TRUE(logic.getItemInfo(local, description, notAvailable, isOnline, needsAdministrator));
}

TEST(PageFeatureSelectionLogic, SpaceIsEnoughOnlyWhenMoreIsFreeThanTheSelectionNeeds)
{
    const struct {
        const char* what;
        std::uint64_t free;
        // Counted as free space, because it is given back when the old installation is replaced:
        // 3000 free and 2500 existing make 5500, which is more than 5000.
        std::uint64_t existing;  // the installation that will be replaced
        bool enough;
        std::uint64_t missing;
    } cases[] = {
            {"more free", 5001, 0, true, 0},
            {"exactly as much", 5000, 0, false, 0},
            {"too little", 1000, 0, false, 4000},
            {"with the existing installation", 3000, 2500, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageDevice device;
        device.makeFolder(u"\\Storage Card");
        // Windows Mobile marks a storage card by the temporary attribute on its root folder, so
        // the plain folder made above needs it to be taken for a card.
        ASSERT_TRUE(SetFileAttributesW(u"\\Storage Card", FILE_ATTRIBUTE_TEMPORARY));
        // The first number is the free space of the card, which getAvailableSpace has to return
        // with the existing installation added.
        device.profile("[DiskSpace]\n\\Storage Card=" + std::to_string(c.free) + ",1000000\n");
        device.controller->getPathContext().setBaseFolder(u"\\Storage Card\\Program Files\\Field Maps");
        device.controller->setExistingInstallSize(c.existing);
        device.controller->setWizardMode(WIZARD_MODE_NEW_INSTALL);
        // With Tiles on the next line this makes 3000 + 2000 = 5000. Both are preselected and the
        // mode is a new install, so applyDefaults selects them and the sum counts.
        device.add(device.root(), u"Maps", FEATURE_PRESELECTED)->setRequiredSpace(3000);
        device.add(device.root(), u"Tiles", FEATURE_PRESELECTED)->setRequiredSpace(2000);
        PageFeatureSelectionLogic logic(*device.controller);
        logic.applyDefaults();
        EXPECT_EQ(logic.getRequiredSpace(), 5000u);
        EXPECT_EQ(logic.getAvailableSpace(), c.free + c.existing);
        EXPECT_EQ(logic.hasEnoughSpace(), c.enough);
        // Zero missing does not mean enough: with exactly 5000 free nothing is missing, yet
        // hasEnoughSpace is false because the free space must be greater. With 1000 free, 5000 -
        // 1000 = 4000 are missing.
        EXPECT_EQ(logic.getMissingSpace(), c.missing);
        EXPECT_EQ(logic.checkSpace(), c.enough);
        EXPECT_EQ(logic.checkSpaceBeforeFeatures(), c.enough);
        if (c.enough) {
            EXPECT_TRUE(device.questions->messages.empty());
            continue;
        }
        // Each of the two checks above showed one message. The assertion stops the test here,
        // because the next lines index into the list.
        ASSERT_EQ(device.questions->messages.size(), 2u);
        EXPECT_NE(device.questions->messages[0].find("not enough free disk space"), std::string::npos);
        EXPECT_NE(device.questions->messages[0].find("Storage Card"), std::string::npos);
        // A required top-level feature leaves the check to the feature page.
        device.root()->getSubFeature(0)->setPreselection(FEATURE_REQUIRED);
        // The space is as short as before; only the preselection of Maps changed, and that alone
        // turns the answer to true.
        EXPECT_TRUE(logic.checkSpaceBeforeFeatures());
    }
}

TEST(PageFeatureSelectionLogic, AStorageThatDoesNotAnswerHasNoSpace)
{
    PageDevice device;
    device.controller->getPathContext().setBaseFolder(u"");
    device.controller->setExistingInstallSize(700);
    PageFeatureSelectionLogic logic(*device.controller);
    // The 700 of the existing installation are not credited when the storage gives no figure, so
    // the result is 0 and not 700.
    EXPECT_EQ(logic.getAvailableSpace(), 0u);
    EXPECT_FALSE(logic.hasEnoughSpace());
}
