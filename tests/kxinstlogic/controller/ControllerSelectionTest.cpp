// Feature selection with component features, and the install plan against what is installed.
#include <gtest/gtest.h>

#include "kxinstlogic/ArchiveTestSupport.h"
#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/HalPathContext.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"

namespace {

using FeatureSet = std::set<std::shared_ptr<Feature>>;

// A project Feature/{A, B, Hidden, Shown, Self, Ping, Pong} and an installed log beside it.
class ControllerSelection : public ::testing::Test {
protected:
    // Lays out the features the tests share. The 100 of space and version 1.0 match what install()
    // gives a record by default, so an installed twin counts as unchanged unless a test says
    // otherwise. The components are set only after the loop, because node() finds a feature by its
    // path in the finished tree.
    ControllerSelection()
    {
        for (const char16_t* name : {u"A", u"B", u"Hidden", u"Shown", u"Self", u"Ping", u"Pong"}) {
            auto feature = Feature::create(name);
            feature->setRequiredSpace(100);
            feature->setVersion(u"1.0");
            top->addSubFeature(feature);
        }
        // The one feature hidden from the user at the start. A and B both name it as a component,
        // which lets the tests tell a shared component from one that nobody needs any more.
        node(u"Hidden")->setDisplayMode(FEATURE_NOT_VISIBLE);
        node(u"A")->addComponentFeature(u"Feature/Hidden");
        node(u"A")->addComponentFeature(u"Feature/Shown");
        // No feature has this path. Selecting A must still succeed and simply add nothing for it.
        node(u"A")->addComponentFeature(u"Feature/Missing");
        node(u"B")->addComponentFeature(u"Feature/Hidden");
        // The shortest cycle, a feature that names itself; Ping and Pong form one of two steps. A
        // walk that did not stop at features already selected would run without end.
        node(u"Self")->addComponentFeature(u"Feature/Self");
        node(u"Ping")->addComponentFeature(u"Feature/Pong");
        node(u"Pong")->addComponentFeature(u"Feature/Ping");
        // The controller and the fixture share this log, so records that install() adds later are
        // seen by the controller at once.
        controller.setInstalledLog(log);
    }

    // Gives null when the project has no such feature. install() and the repair test both rely on
    // that.
    std::shared_ptr<Feature> node(const char16_t* name) const
    {
        return controller.getInstallData()->findNode(CString(u"Feature/") + name);
    }
    // An installed record of the project feature, paired with it.
    std::shared_ptr<Feature> install(const char16_t* name, const char16_t* version = u"1.0")
    {
        // A record in the log has no parent that could supply a path, so it is created with the
        // whole path as its name.
        auto installed = Feature::create(CString(u"Feature/") + name);
        installed->setVersion(version);
        installed->setRequiredSpace(100);
        log->addFeature(installed);
        // Only a feature that the project still has is paired. "Gone" and "Lost" get a record
        // without a partner, which is how the controller sees that the project lost them.
        if (auto project = node(name))
            controller.getInstalledIndex().add(installed, project);
        return installed;
    }
    // Collects plain names, not paths, in a set: the order of selection does not matter to the
    // checks.
    std::set<CString> selectedNames()
    {
        std::set<CString> names;
        for (const auto& feature : controller.getSelectedFeatures())
            names.insert(feature->getName());
        return names;
    }
    // Uses paths because a plan can hold project features and installed records side by side. Both
    // forms of A come out as "Feature/A" and can be compared with one list.
    static std::set<CString> names(const FeatureSet& features)
    {
        std::set<CString> all;
        for (const auto& feature : features)
            all.insert(feature->getEntryPath());
        return all;
    }

    ArchiveDevice device;
    InstallerController controller {InstallerOptions(), device.hal, device.hal};
    // Taken from the controller, so it must be declared after it. Both this and the log exist
    // before the constructor's body runs and uses them.
    std::shared_ptr<Feature> top = controller.getFeatureRoot();
    std::shared_ptr<InstalledLog> log = std::make_shared<InstalledLog>();
};

}  // namespace

// selectFeature returns true when it selects the feature and false when it was selected already.
// Ping brings in Pong, Pong names Ping again, and the walk ends there.
TEST_F(ControllerSelection, SelectingFollowsComponentsAndEndsOnCycles)
{
    EXPECT_TRUE(controller.selectFeature(node(u"Self")));
    EXPECT_FALSE(controller.selectFeature(node(u"Self")));
    EXPECT_TRUE(controller.selectFeature(node(u"Ping")));
    EXPECT_TRUE(controller.selectFeature(node(u"A")));
    EXPECT_EQ(selectedNames(), (std::set<CString> {u"Self", u"Ping", u"Pong", u"A", u"Hidden", u"Shown"}));
}

TEST_F(ControllerSelection, DeselectingDropsHiddenComponentsThatNoOtherFeatureNeeds)
{
    // Selects A, Hidden and Shown. Deselecting A then takes Hidden along but leaves Shown.
    controller.selectFeature(node(u"A"));
    controller.deselectFeature(node(u"A"));
    EXPECT_EQ(selectedNames(), (std::set<CString> {u"Shown"})) << "a visible component is the user's choice";

    // Shown is still selected from the step before. With B selected too, Hidden has two users, and
    // taking A away leaves it one.
    controller.selectFeature(node(u"A"));
    controller.selectFeature(node(u"B"));
    controller.deselectFeature(node(u"A"));
    EXPECT_EQ(selectedNames(), (std::set<CString> {u"Shown", u"B", u"Hidden"})) << "B still needs Hidden";

    // Mutual components end the walk on the way out as well.
    controller.selectFeature(node(u"Ping"));
    // Pong is a visible component, so it stays selected like Shown, although Ping, which brought
    // it in, is gone.
    controller.deselectFeature(node(u"Ping"));
    EXPECT_EQ(selectedNames().count(u"Pong"), 1u);
}

// Whether a feature can be seen depends on its own display mode, on its parents and on its
// platform mask.
TEST_F(ControllerSelection, VisibilityAndChoosableFeatures)
{
    // Shown and Hidden end up with the same display mode and differ in this mask. With it, the
    // hidden mode of Shown itself does not count and Shown stays visible; Hidden, without it, is
    // not.
    node(u"Shown")->setPlatformMask(1 << 3);  // judged by its parents only
    node(u"Shown")->setDisplayMode(FEATURE_NOT_VISIBLE);
    EXPECT_TRUE(controller.isFeatureVisible(*node(u"Shown")));
    EXPECT_FALSE(controller.isFeatureVisible(*node(u"Hidden")));
    // Inner has no hidden mode of its own; it is out of sight because its parent is.
    auto inner = Feature::create(u"Inner");
    node(u"Hidden")->addSubFeature(inner);
    EXPECT_FALSE(controller.isFeatureVisible(*inner));
    // The feature root itself is hidden; that hides nothing below it.
    EXPECT_EQ(top->getDisplayMode(), FEATURE_NOT_VISIBLE);
    EXPECT_TRUE(controller.isFeatureVisible(*node(u"A")));

    EXPECT_TRUE(controller.hasFeatureToChoose());
    // Only the direct children of the root become required. Inner keeps its setting, yet it offers
    // no choice, since it lies below a hidden feature.
    for (int i = 0; i < top->getSubFeatureCount(); ++i)
        top->getSubFeature(i)->setPreselection(FEATURE_REQUIRED);
    EXPECT_FALSE(controller.hasFeatureToChoose());
}

// Installed are A, Self and Gone; selected are A and B, which bring in Hidden and Shown. Only the
// version order and the number of pending operations change from case to case.
TEST_F(ControllerSelection, ThePlanAgainstTheInstalledFeatures)
{
    // With the same version, A is installed and unchanged and so is in neither list, Self is
    // removed because it is not selected, and Gone is left alone. A pending operation puts A into
    // both lists, to be removed and installed again. With version order 1, Gone is removed as
    // well.
    struct Case {
        const char* name;
        int versionOrder;
        bool pendingOperation;
        std::set<CString> toInstall;
        std::set<CString> toUninstall;
    } cases[] = {
            {"same version", 0, false, {u"Feature/B", u"Feature/Hidden", u"Feature/Shown"}, {u"Feature/Self"}},
            {"a pending operation reinstalls twins",
             0,
             true,
             {u"Feature/A", u"Feature/B", u"Feature/Hidden", u"Feature/Shown"},
             {u"Feature/A", u"Feature/Self"}},
            {"other version removes what the project lost",
             1,
             false,
             {u"Feature/B", u"Feature/Hidden", u"Feature/Shown"},
             {u"Feature/Self", u"Feature/Gone"}},
    };
    install(u"A");
    install(u"Self");
    install(u"Gone");  // no longer in the project: no pair
    controller.selectFeature(node(u"A"));
    controller.selectFeature(node(u"B"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        controller.setInstalledVersionOrder(c.versionOrder);
        // Cleared each round, because the second case leaves an operation behind that would make
        // the third reinstall A.
        controller.getPendingOperations().clear();
        if (c.pendingOperation)
            controller.getPendingOperations().resize(1);  // only their number counts here
        FeatureSet toInstall;
        FeatureSet toUninstall;
        controller.computeInstallPlan(toInstall, toUninstall);
        EXPECT_EQ(names(toInstall), c.toInstall);
        EXPECT_EQ(names(toUninstall), c.toUninstall);
    }
    // Goes back to the first case before the space is measured; the last one still planned to
    // remove Gone.
    controller.setInstalledVersionOrder(0);
    controller.getPendingOperations().clear();
    // B, Hidden and Shown need 100 each, which makes 300. With true, the 100 that removing Self
    // frees is taken off, leaving 200.
    EXPECT_EQ(controller.getRequiredSpace(false), 300u);
    EXPECT_EQ(controller.getRequiredSpace(true), 200u);
    auto foreign = std::make_shared<InstalledLog>();
    auto big = Feature::create(u"Feature/Other");
    big->setRequiredSpace(5000);
    foreign->addFeature(big);
    // The 5000 of the other log is now freed too. 200 less 5000 would be below zero, and the
    // result stops at 0 instead of wrapping round.
    controller.setForeignLog(foreign);
    EXPECT_EQ(controller.getRequiredSpace(true), 0u) << "the removals free more than the plan needs";
}

// One log, four plans: A is installed in an older version, B is marked broken, and Lost has no
// partner in the project. What is planned depends on the wizard mode alone.
TEST_F(ControllerSelection, AChangedTwinIsReplacedAndRepairRebuildsFromTheLog)
{
    install(u"A", u"0.9");
    const auto broken = install(u"B");
    broken->setInstallState(1);
    install(u"Lost");
    // Selects the project's partners of the installed records. Lost has none, so it is not
    // selected.
    controller.selectInstalledFeatures();
    EXPECT_EQ(selectedNames(), (std::set<CString> {u"A", u"B"}));
    FeatureSet toInstall;
    FeatureSet toUninstall;
    controller.computeInstallPlan(toInstall, toUninstall);
    // A is planned because 0.9 differs from 1.0. B has the right version, and its broken state
    // alone does not bring it into this plan.
    EXPECT_EQ(names(toInstall), (std::set<CString> {u"Feature/A"}));
    // An update is never turned into a repair: it installs the broken feature again itself.
    controller.setWizardMode(WIZARD_MODE_UPDATE);
    toInstall.clear();
    controller.computeInstallPlan(toInstall, toUninstall);
    EXPECT_EQ(names(toInstall), (std::set<CString> {u"Feature/A", u"Feature/B"}));

    const struct {
        int mode;
        // Serves for both lists, since a repair removes and installs the same features.
        // REPAIR_BROKEN takes B only; REPAIR takes whatever the log names, whether or not the
        // project knows it.
        std::set<CString> planned;
    } repairs[] = {
            {WIZARD_MODE_REPAIR_BROKEN, {u"Feature/B"}},
            {WIZARD_MODE_REPAIR, {u"Feature/A", u"Feature/B", u"Feature/Lost"}},
    };
    for (const auto& repair : repairs) {
        SCOPED_TRACE(repair.mode);
        controller.setWizardMode(repair.mode);
        // Both sets are emptied before each plan, so that nothing from the previous mode can make
        // the comparison pass or fail.
        toInstall.clear();
        toUninstall.clear();
        controller.computeInstallPlan(toInstall, toUninstall);
        EXPECT_EQ(names(toInstall), repair.planned);
        EXPECT_EQ(names(toUninstall), repair.planned);
    }
    EXPECT_TRUE(node(u"Lost")) << "the repair made the node the log names";
}

// The failure is marked on the installed record and counted when the installed features are
// selected.
TEST_F(ControllerSelection, SelectingTheInstalledFeaturesCountsFailuresAndReappliesTheLanguage)
{
    install(u"A")->setFailed(true);
    std::vector<std::uint16_t> applied;
    // Notes each language the controller applies, so the test can tell how often it happens and
    // not just the last value.
    controller.setLanguageHook([&](std::uint16_t id, const CString&) { applied.push_back(id); });
    controller.selectInstalledFeatures();
    EXPECT_EQ(controller.getFailedFeatureCount(), 1);
    EXPECT_TRUE(applied.empty()) << "no language yet";
    controller.setLanguage(1031, u"Deutsch");
    controller.selectInstalledFeatures();
    // One failed feature, but two selections: the count is added to and does not start again at 0.
    EXPECT_EQ(controller.getFailedFeatureCount(), 2);
    // Exactly one entry, although both setLanguage and the selection ran after the hook was set.
    EXPECT_EQ(applied, (std::vector<std::uint16_t> {1031}));
}

// Installed in Danish with English added beside it: the installed features selected again keep
// English whatever the installer's language, while the installed language's own feature follows
// the installer's language.
TEST_F(ControllerSelection, TheInstalledLanguagesAddedBesideTheInstalledOneStay)
{
    addLanguageGroup(*controller.getInstallData(), u"Languages", LANGUAGE_INSTALL_SELECTED_ONLY, true,
                     {{u"Dansk", 1030}, {u"English", 1033}, {u"Deutsch", 1031}});
    // Comes after the language group was added, so that the index can cover the three languages.
    controller.buildLanguageTemplateIndex();
    install(u"Languages/Dansk");
    install(u"Languages/English");
    // Marks Danish as the installed language, which makes English the one that was added beside
    // it.
    log->setLanguage(1030, u"Dansk");
    // With 1030 nothing changes. With 1033 Dansk is dropped and English stays. With 1031 Dansk
    // gives way to Deutsch, and English stays although nobody asked for it again.
    const struct {
        std::uint16_t language;
        std::set<std::u16string> selected;
    } cases[] = {
            {1030, {u"Dansk", u"English"}},
            {1033, {u"English"}},
            {1031, {u"English", u"Deutsch"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // Returns to Danish before each selection, so every case switches from the same starting
        // point and not from the language of the round before.
        controller.setLanguage(1030, u"Dansk");
        controller.selectInstalledFeatures();
        controller.setLanguage(c.language, u"");
        std::set<std::u16string> selected;
        for (const CString& name : selectedNames())
            selected.insert(name.str());
        EXPECT_EQ(selected, c.selected);
    }
}

// The program to start after the wizard: the project's LaunchApp when its folder token resolves to
// a file, else the first feature of the installed log, in the log's order, that has a shortcut
// away from the programs menu (that one) or else a shortcut to a program (".exe", case as written).
TEST_F(ControllerSelection, TheProgramToLaunchComesFromLaunchAppThenTheShortcutsFeatureByFeature)
{
    // The target is expected back exactly as written here, with its folder token unresolved; menu
    // tells a shortcut in the programs menu from one on the desktop.
    struct Link {
        const char16_t* target;
        bool menu;
    };
    // LaunchApp needs a slash after the token: "<TARGETDIR>\Main.exe" falls through to the
    // shortcuts although Main.exe is there. The features are judged one at a time, so a menu
    // program of the first beats a desktop shortcut of the second. A desktop shortcut need not be
    // a program, as readme.txt shows. "<None>" ends the search before the shortcuts are looked at.
    struct Case {
        const char* what;
        const char16_t* launchApp;
        std::vector<std::vector<Link>> features;  // in the installed log's order
        const char16_t* launched;
    } cases[] = {
            {"the folder token's file", u"<TARGETDIR>/Main.exe", {{{u"<TARGETDIR>\\other.exe", false}}},
             u"\\Program Files\\App/Main.exe"},
            {"a file not there", u"<TARGETDIR>/Gone.exe", {{{u"<TARGETDIR>\\tool.exe", true}}},
             u"<TARGETDIR>\\tool.exe"},
            {"no folder token before a slash", u"<TARGETDIR>\\Main.exe", {{{u"<TARGETDIR>\\tool.exe", true}}},
             u"<TARGETDIR>\\tool.exe"},
            {"away from the menu first", u"",
             {{{u"<TARGETDIR>\\tool.exe", true}, {u"<TARGETDIR>\\readme.txt", false}}},
             u"<TARGETDIR>\\readme.txt"},
            {"the first feature first", u"",
             {{{u"<TARGETDIR>\\Tools\\tool.exe", true}}, {{u"<TARGETDIR>\\Main.exe", false}}},
             u"<TARGETDIR>\\Tools\\tool.exe"},
            {"a feature without a program passed over", u"",
             {{{u"<TARGETDIR>\\notes.txt", true}}, {{u"<TARGETDIR>\\Main.exe", true}}},
             u"<TARGETDIR>\\Main.exe"},
            {"the extension's case as written", u"",
             {{{u"<TARGETDIR>\\OLD.EXE", true}, {u"<TARGETDIR>\\new.exe", true}}}, u"<TARGETDIR>\\new.exe"},
            {"nothing to start", u"", {{{u"<TARGETDIR>\\notes.txt", true}}}, u""},
            {"never with <None>", u"<None>", {{{u"<TARGETDIR>\\readme.txt", false}}}, u""},
    };
    // The only program file on the device. Gone.exe is missing on purpose, while the shortcut
    // targets are returned without existing either, so only LaunchApp depends on the file being
    // there.
    device.write("Program Files/App/Main.exe", "program");
    // Supplies what <TARGETDIR> stands for. The token is replaced and the rest kept, which gives
    // "\Program Files\App/Main.exe" with its slash as written.
    controller.getPathContext().setBaseFolder(u"\\Program Files\\App");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case replaces the fixture's, so shortcuts of earlier cases cannot be
        // picked.
        auto installed = std::make_shared<InstalledLog>();
        for (size_t f = 0; f < c.features.size(); ++f) {
            // The table has at most two features in a case; a third would need a path of its own
            // here.
            auto feature = Feature::create(f == 0 ? u"Feature/First" : u"Feature/Second");
            for (const Link& link : c.features[f]) {
                auto shortcut = std::make_shared<Shortcut>();
                shortcut->setName(link.target);
                shortcut->setLinkPos(link.menu ? SHORTCUT_MENU_PROGRAMS : SHORTCUT_DESKTOP);
                shortcut->setLinkedTo(link.target);
                feature->addShortcut(shortcut);
            }
            installed->addFeature(feature);
        }
        controller.setInstalledLog(installed);
        // Set in each round, also when it is empty, because the controller is shared and would
        // otherwise keep the value of the case before.
        controller.getInstallData()->getProperties().setValue(ProjectProperty::LaunchApp, c.launchApp);
        EXPECT_EQ(controller.getLaunchApplication().str(), std::u16string(c.launched));
    }
}
