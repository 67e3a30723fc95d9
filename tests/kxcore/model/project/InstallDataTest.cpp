/*
 * Checks the project's install data: the feature tree, the action and page sequences, the records
 * per platform, copying between projects, and language templates gathered across includes. Most
 * tests start from ProjectInstallData::create(), which already supplies the fixed nodes of the
 * tree, and then look things up by path, name or platform. Names and node paths are found without
 * regard to case, but section names in a sequence are not.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/kx/core/model/project/ProjectInstallData.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Converted to UTF-8 so that whole lists compare at once and failures print readable text.
std::vector<std::string> texts(const std::vector<CString>& list)
{
    std::vector<std::string> out;
    for (const CString& text : list)
        out.push_back(toUtf8(text));
    return out;
}

std::shared_ptr<LanguageTemplate> languageTemplate(const char16_t* feature, bool main)
{
    auto made = std::make_shared<LanguageTemplate>();
    made->setFeature(feature);
    made->setMain(main);
    return made;
}

}  // namespace

TEST(InstallData, NodeTreeAndPaths)
{
    auto project = ProjectInstallData::create();
    EXPECT_TRUE(project->writesBuildSections());
    auto features = project->getFeatureRoot();
    ASSERT_NE(features, nullptr);
    auto program = Feature::create(u"Program");
    features->addSubFeature(program);
    auto help = Feature::create(u"Help");
    program->addSubFeature(help);

    EXPECT_EQ(project->getRoot()->getDisplayMode(), FEATURE_NOT_VISIBLE);
    EXPECT_EQ(features->getDisplayMode(), FEATURE_NOT_VISIBLE);
    EXPECT_EQ(project->getExtraDataRoot()->getDisplayMode(), FEATURE_NOT_VISIBLE);
    EXPECT_EQ(project->getEulaNode()->getDisplayMode(), FEATURE_COLLAPSED);

    // A path starts below the unnamed root, so "Program" alone finds nothing although
    // "Feature/Program" does. Empty components are not skipped: a leading, doubled or trailing
    // slash makes the lookup fail.
    struct Case {
        const char16_t* path;
        std::shared_ptr<Feature> node;
    } cases[] = {
            {u"Feature", features},
            {u"feature", features},
            {u"ExtraData/EULA", project->getEulaNode()},
            {u"EXTRADATA/redist", project->getExtraDataRoot()->findSubFeature(u"Redist")},
            {u"Feature/Program/Help", help},
            {u"feature/program/help", help},
            {u"Feature/Program", program},
            {u"", nullptr},
            {u"Feature//Program", nullptr},
            {u"Feature/Program/", nullptr},
            {u"/Feature", nullptr},
            {u"Program", nullptr},
            {u"Feature/Missing/Help", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.path));
        EXPECT_EQ(project->findNode(c.path), c.node);
    }
    // The path is built from the names as stored and leaves out the unnamed root.
    EXPECT_EQ(help->getEntryPath(), u"Feature/Program/Help");

    // Removing a single child of the unnamed root has no effect, whereas clearing takes out the
    // fixed nodes too. After that the getters for them return null, so callers must be ready for
    // it.
    project->getRoot()->removeSubFeature(features);
    EXPECT_NE(project->getFeatureRoot(), nullptr) << "the unnamed root keeps its children";
    project->getRoot()->clearSubFeatures();
    EXPECT_EQ(project->getFeatureRoot(), nullptr);
    EXPECT_EQ(project->getEulaNode(), nullptr);
}

// A sequence is a run of sections written as [NAME]value,value; and a section without its closing
// semicolon counts as absent. An empty value between commas is kept, but one after the last comma
// is dropped: "a,,b" gives three values and "a,b," gives two. Spaces belong to the value.
TEST(InstallData, SequenceSections)
{
    struct Case {
        const char16_t* sequence;
        std::vector<std::string> values;
    } cases[] = {
            {u"[INSTALL-BEGIN]a,,b;", {"a", "", "b"}},
            {u"[INSTALL-BEGIN]a,b,;", {"a", "b"}},
            {u"[INSTALL-BEGIN];", {}},
            {u"[INSTALL-BEGIN] a , b;", {" a ", " b"}},
            {u"[INSTALL-BEGINX]x;[INSTALL-BEGIN]y;", {"y"}},
            {u"[A]INSTALL-BEGIN;[INSTALL-BEGIN]y;", {}},
            {u"INSTALL-BEGIN]y;", {}},
            {u"[INSTALL-BEGIN]a", {}},
            {u"[POST-EXIT]p;[INSTALL-BEGIN]u,r;", {"u", "r"}},
            {u"[install-begin]x;", {}},
    };
    auto project = ProjectInstallData::create();
    // The section name must match whole and in case, so [INSTALL-BEGINX] is passed over. If the
    // name stands as a value in an earlier section, the result is empty even though its own
    // section follows.
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.sequence));
        project->setCustomActionsSequence(c.sequence);
        project->setCustomPagesSequence(c.sequence);
        // The old content must be gone even when nothing is found. The result tells whether there
        // are values, so an empty section reads like a missing one; the page variant returns their
        // number instead.
        std::vector<CString> actions {u"stale"};
        EXPECT_EQ(project->getActionSequence(u"INSTALL-BEGIN", actions), !c.values.empty());
        EXPECT_EQ(texts(actions), c.values);
        std::vector<CString> pages;
        EXPECT_EQ(project->getPageSequence(u"INSTALL-BEGIN", pages), static_cast<int>(c.values.size()));
    }
    project->setCustomActionsSequence(u"[INSTALL-BEGIN]Unpack,Register;[POST-EXIT]Launch;[X]a,;tail");
    // Unlike the lookup of one section, this call appends and keeps what the list held. Values
    // come in the order of the sections, and the "tail" after the last semicolon belongs to none
    // and is ignored.
    std::vector<CString> all {u"kept"};
    EXPECT_TRUE(project->getAllSequencedActions(all));
    EXPECT_EQ(texts(all), (std::vector<std::string> {"kept", "Unpack", "Register", "Launch", "a"}));
    project->setCustomActionsSequence(u"no sections");
    all.clear();
    EXPECT_FALSE(project->getAllSequencedActions(all));
}

TEST(InstallData, PlatformRecordsFallBackToTheProject)
{
    auto project = ProjectInstallData::create();
    project->getProperties().setProgramName(u"Tarven Field");
    auto record = project->getOrCreatePlatform(PLATFORM_WIN32);
    // Asking again returns the existing record, so a platform never gets a second one here.
    EXPECT_EQ(project->getOrCreatePlatform(PLATFORM_WIN32), record);
    EXPECT_EQ(project->getPlatformCount(), 1);
    EXPECT_EQ(project->findPlatformIndex(PLATFORM_WIN32), 0);
    EXPECT_EQ(project->findPlatformIndex(PLATFORM_WIN64), -1);
    EXPECT_EQ(record->getProperties().getProgramName(), u"Tarven Field");
    // Setting a value on the record only hides the project's value; the project itself stays
    // unchanged.
    record->getProperties().setProgramName(u"Tarven PC");
    EXPECT_EQ(record->getProperties().getProgramName(), u"Tarven PC");
    EXPECT_EQ(project->getProperties().getProgramName(), u"Tarven Field");

    // A requirement needs a name. Setting a known name again replaces its parameter, so Net ends
    // as 4.8.
    EXPECT_FALSE(record->setRequirement(u"", u"x"));
    record->setRequirement(u"Net", u"4.0");
    record->setRequirement(u"Disk", u"100");
    record->setRequirement(u"Net", u"4.8");
    std::vector<CString> names {u"stale"};
    std::vector<CString> params;
    record->getRequirementNames(names);
    record->getRequirementParams(params);
    // Both lists are cleared first and come sorted by name, not in the order of setting. They
    // share that order, so equal indexes belong together: Disk with 100, Net with 4.8.
    EXPECT_EQ(texts(names), (std::vector<std::string> {"Disk", "Net"}));
    EXPECT_EQ(texts(params), (std::vector<std::string> {"100", "4.8"}));
}

TEST(InstallData, CopySettingsTakesPropertiesPlatformsAndVariables)
{
    auto source = ProjectInstallData::create();
    source->setProjectFilePath(u"\\Projects\\field\\project.kxp");
    source->setBannerInterval(5000);
    source->getProperties().setProgramName(u"Source");
    source->getOrCreatePlatform(PLATFORM_WM6)->getProperties().setProgramName(u"Source Mobile");
    source->getOrCreatePlatform(PLATFORM_WM6)->setRequirement(u"Net", u"3.5");
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(u"DATA");
    variable->setValue(PLATFORM_ALL, false, u"\\Data");
    source->add(variable);
    // The sequence and the template are here to prove that they are not copied.
    source->setCustomActionsSequence(u"[A]x;");
    source->addLanguageTemplate(languageTemplate(u"Help", false));

    auto target = ProjectInstallData::create();
    target->getProperties().setAuthor(u"Kept author");
    target->getProperties().setProgramName(u"Target");
    // A variable that exists only in the target, to show that the copy replaces the variables and
    // does not merge them.
    auto old = std::make_shared<InstallerVariable>();
    old->setName(u"OLD");
    target->add(old);
    auto existing = target->getOrCreatePlatform(PLATFORM_WM6);

    EXPECT_EQ(target->copySettingsFrom(*source), 1);
    EXPECT_EQ(target->getProjectFilePath(), u"\\Projects\\field\\project.kxp");
    // The folder is derived from the copied file path by cutting off its last component.
    EXPECT_EQ(target->getProjectFolder(), u"\\Projects\\field");
    EXPECT_EQ(target->getBannerInterval(), 5000u);
    EXPECT_EQ(target->getProperties().getProgramName(), u"Source");
    // The source has no author, so the target's own one survives. Properties are merged, not
    // swapped as a whole.
    EXPECT_EQ(target->getProperties().getRaw(ProjectProperty::Author), u"Kept author");
    for (const auto& [id, text] : PropertySet::defaults().entries())
        EXPECT_TRUE(target->getProperties().has(id)) << "the defaults become own entries";
    EXPECT_EQ(target->getPlatformCount(), 1);
    EXPECT_EQ(target->getPlatform(0), existing) << "records are merged, not replaced";
    EXPECT_EQ(existing->getProperties().getProgramName(), u"Source Mobile");
    std::vector<CString> names;
    existing->getRequirementNames(names);
    EXPECT_EQ(texts(names), std::vector<std::string> {"Net"});
    // Changing the target after the copy shows where the record's fallback leads. Had the parent
    // been copied from the source record, this author would not be seen.
    target->getProperties().setAuthor(u"Changed");
    EXPECT_EQ(existing->getProperties().getRaw(ProjectProperty::Author), u"Changed")
            << "the record still falls back to its own project";

    ASSERT_EQ(target->count(), 1);
    EXPECT_EQ(target->findVariable(u"old"), nullptr);
    EXPECT_NE(target->findVariable(u"data"), variable) << "variables are copied";
    EXPECT_EQ(target->findVariable(u"data")->getValue(PLATFORM_ALL, false), u"\\Data");
    EXPECT_EQ(target->getCustomActionsSequence(), u"") << "sequences stay";
    EXPECT_EQ(target->getLanguageTemplateCount(), 0) << "lists stay";
}

// The main template is the one flagged as main, or the only one if none is flagged. The language
// feature is the node named by that template, and it is null until such a node exists in the tree.
TEST(InstallData, MainLanguageTemplateAcrossIncludes)
{
    auto project = ProjectInstallData::create();
    EXPECT_EQ(project->getMainLanguageTemplate(), nullptr);
    EXPECT_EQ(project->getLanguageFeature(), nullptr);
    auto help = languageTemplate(u"Help", false);
    project->addLanguageTemplate(help);
    EXPECT_EQ(project->getMainLanguageTemplate(), help) << "the only one";
    EXPECT_EQ(project->getLanguageFeature(), nullptr) << "no such node";

    auto include = ProjectInstallData::create();
    // Names the same feature as the project's own template, differing in case only.
    include->addLanguageTemplate(languageTemplate(u"help", true));
    auto language = languageTemplate(u"Language", true);
    include->addLanguageTemplate(language);
    project->addInclude(include);
    const auto collected = project->collectLanguageTemplates();
    // The project's own templates come first and later ones for the same feature are dropped. So
    // the include's "help" is lost together with its main flag, which leaves "Language" as the
    // main one.
    ASSERT_EQ(collected.size(), 2u);
    EXPECT_EQ(collected[0], help);
    EXPECT_EQ(collected[1], language);
    EXPECT_EQ(project->getMainLanguageTemplate(), language);

    auto node = Feature::create(u"LANGUAGE");
    project->getFeatureRoot()->addSubFeature(node);
    EXPECT_EQ(project->getLanguageFeature(), node);
}

TEST(InstallData, ListsFindByNameWithoutCase)
{
    auto project = ProjectInstallData::create();
    auto action = CustomAction::create();
    action->setName(u"Unpack");
    project->addCustomAction(action);
    // A null action is ignored, so the count below stays at 1.
    project->addCustomAction(nullptr);
    auto page = std::make_shared<CustomPage>();
    page->setName(u"Options");
    project->addCustomPage(page);
    EXPECT_EQ(project->getCustomActionCount(), 1);
    EXPECT_EQ(project->findCustomAction(u"UNPACK"), action);
    EXPECT_EQ(project->findCustomAction(u"Pack"), nullptr);
    EXPECT_EQ(project->findCustomPage(u"options"), page);
    EXPECT_EQ(project->findCustomPage(u""), nullptr);
    // The value when no interval was set.
    EXPECT_EQ(project->getBannerInterval(), 15000u);
    project->addBuildConfiguration(std::make_shared<InstallerConfiguration>());
    // A new configuration starts with all mask bits set.
    EXPECT_EQ(project->getBuildConfiguration(0)->targetPlatformMask, -1);
    EXPECT_EQ(project->getBuildConfiguration(0)->redistInclusionMode, REDIST_INCLUDE_BY_USER);
}
