/*
 * Tests the feature, the node of the tree that a user picks from, along with the files, shortcuts,
 * registry keys and other records it owns. The checks cover the rules for names and parents among
 * sub-features, the choice of a sub-feature by language, and what counts as content. Cloning is
 * tested for what is copied, shared or reset. The two helpers build trees through addSubFeature,
 * so its naming rules also apply to the test data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/kx/core/model/entries/Feature.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

// Makes a feature and adds it to the parent, if there is one. The locale 0 stands for no language.
std::shared_ptr<Feature> feature(const std::shared_ptr<Feature>& parent, const char16_t* name,
                                 std::uint16_t localeId = 0)
{
    auto node = Feature::create(name);
    node->setLocaleId(localeId);
    if (parent) {
        // The parent refuses an empty name or one a sibling has, so a mistake in a test's own tree
        // is reported here. The test still goes on and gets the node, even though it is then not
        // in the parent's list.
        EXPECT_TRUE(parent->addSubFeature(node));
    }
    return node;
}

// Lists the direct sub-features in their stored order, without going deeper.
std::vector<std::string> subNames(const Feature& parent)
{
    std::vector<std::string> names;
    for (int i = 0; i < parent.getSubFeatureCount(); ++i)
        names.push_back(toUtf8(parent.getSubFeature(i)->getName()));
    return names;
}

}  // namespace

// Where a feature starts matters to the other tests, which use getFile(0) without adding a folder
// first.
TEST(Feature, NewFeatureDefaults)
{
    auto f = Feature::create(u"Program");
    EXPECT_EQ(f->getEntryKind(), PayloadEntryKind::Feature);
    EXPECT_EQ(f->getDisplayMode(), FEATURE_COLLAPSED) << "a new feature is collapsed";
    EXPECT_EQ(featureDisplayModeFromName(u""), FEATURE_EXPANDED) << "one read without a mode is expanded";
    EXPECT_EQ(f->getPreselection(), FEATURE_NOT_PRESELECTED);
    EXPECT_TRUE(f->isFullInstall());
    EXPECT_TRUE(f->getStoreFileTimes());
    // As a mask, -1 has every bit set, so a new feature is not limited to certain platforms.
    EXPECT_EQ(f->getPlatformMask(), -1);
    EXPECT_FALSE(f->hasLocaleId());
    EXPECT_EQ(f->getParent(), nullptr);
    EXPECT_FALSE(f->getIisSettings().hasEntries());
    // The install folder is there from the start, yet hasContent is false as long as it is empty.
    ASSERT_EQ(f->getFileCount(), 1);
    EXPECT_EQ(f->getFile(0)->getName(), u"<TARGETDIR>");
    EXPECT_EQ(f->getContentTree()->getName(), u"Folders");
    EXPECT_FALSE(f->hasContent());
}

// Both adding and renaming compare with the siblings, and a refused call leaves the list as it
// was.
TEST(Feature, SubFeatureNamesAreUniqueWithoutCase)
{
    auto parent = feature(nullptr, u"Program");
    auto docs = feature(parent, u"Docs");
    EXPECT_FALSE(parent->addSubFeature(Feature::create(u"docs")));
    EXPECT_FALSE(parent->addSubFeature(Feature::create())) << "an empty name";
    EXPECT_EQ(docs->getParent(), parent);
    EXPECT_EQ(parent->findSubFeature(u"DOCS"), docs);
    // The search ignores case but needs the whole name; a beginning such as "Doc" finds nothing.
    EXPECT_EQ(parent->findSubFeature(u"Doc"), nullptr);

    auto help = feature(parent, u"Help");
    EXPECT_FALSE(help->setName(u"dOCS")) << "a sibling's name in another case";
    EXPECT_FALSE(help->setName(u""));
    EXPECT_TRUE(help->setName(u"HELP")) << "its own name in another case";
    // The call returned true, but the old spelling stays. To change only the case of a name, a
    // caller would have to go through another name first.
    EXPECT_EQ(help->getName(), u"Help");
    EXPECT_TRUE(help->setName(u"Manual"));
    EXPECT_EQ(subNames(*parent), (std::vector<std::string> {"Docs", "Manual"}));
}

// Removal depends on three things: the feature's parent must be this one and have a name, and the
// very object must be in the list. A feature directly below the unnamed root therefore cannot be
// removed this way.
TEST(Feature, RemovingKeepsTheParentAndNeedsANamedParent)
{
    auto root = feature(nullptr, u"");
    auto top = feature(root, u"Feature");
    auto sub = feature(top, u"Program");
    EXPECT_FALSE(root->removeSubFeature(top)) << "the parent's name is empty";
    EXPECT_FALSE(top->removeSubFeature(Feature::create(u"Program"))) << "another object of that name";
    EXPECT_TRUE(top->removeSubFeature(sub));
    EXPECT_EQ(top->getSubFeatureCount(), 0);
    // Code that wants to know whether a feature is still in the tree must look in the parent's
    // list, as getParent still names the old one.
    EXPECT_EQ(sub->getParent(), top) << "the parent stays set";
    EXPECT_FALSE(top->removeSubFeature(sub)) << "no longer in the list";
    EXPECT_FALSE(top->removeSubFeature(Feature::create(u"Loose"))) << "no parent";
}

// The path is built from the parent links and joined with slashes. The unnamed root adds no
// leading slash, and its own path is empty.
TEST(Feature, TreePathLeavesOutTheUnnamedRoot)
{
    auto root = feature(nullptr, u"");
    auto top = feature(root, u"Feature");
    auto program = feature(top, u"Program");
    auto help = feature(program, u"Help");
    EXPECT_EQ(root->getEntryPath(), u"");
    EXPECT_EQ(top->getEntryPath(), u"Feature");
    EXPECT_EQ(help->getEntryPath(), u"Feature/Program/Help");
}

// The choice goes by score, not by position. A Windows language id holds the primary language in
// its low 10 bits and the sub-language above them: 1031, 2055 and 3079 all leave 7, German, with
// the sub-languages 1, 2 and 3.
TEST(Feature, SubFeatureForALanguage)
{
    auto languages = feature(nullptr, u"Language");
    auto german = feature(languages, u"German", 1031);
    auto english = feature(languages, u"English", 1033);
    auto swiss = feature(languages, u"Swiss", 2055);
    auto neutral = feature(languages, u"Neutral", 0);
    struct Case {
        std::uint16_t wanted;
        std::shared_ptr<Feature> expected;
    } cases[] = {
            {3079, german},   // German (Austria): 1031 scores 6, 2055 scores 4, 1033 scores 3
            {1031, german},   // exact
            {2055, swiss},    // exact
            {1036, english},  // French: English (United States) is the best stranger
            {1033, english},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        EXPECT_EQ(languages->findSubFeatureForLocale(c.wanted), c.expected);
    }
    // The wanted language comes second. Within the same primary language, sub-language 1 scores 6,
    // none 5 and any other 4. For another language, 1033 scores 3, a feature without a language 2
    // and the rest 1.
    EXPECT_EQ(localeMatchScore(1031, 3079), 6);
    EXPECT_EQ(localeMatchScore(2055, 3079), 4);
    EXPECT_EQ(localeMatchScore(7, 3079), 5) << "a neutral sub-language";
    EXPECT_EQ(localeMatchScore(1033, 3079), 3);
    EXPECT_EQ(localeMatchScore(0, 3079), 2);
    EXPECT_EQ(localeMatchScore(1036, 3079), 1);
    // This search takes exact ids only. Asking for 0 finds the feature without a language, and
    // 3079 finds nothing although the scored search above settles on German for it.
    EXPECT_EQ(languages->findSubFeatureByLocale(0), neutral);
    EXPECT_EQ(languages->findSubFeatureByLocale(3079), nullptr);
    // Null comes back only because there is nothing to choose from; any sub-feature at all scores
    // at least 1.
    EXPECT_EQ(Feature::create(u"Empty")->findSubFeatureForLocale(1031), nullptr);

    // Neither English (United States) nor a feature without a language is here, so both score 1. A
    // language that does not fit is still chosen rather than none.
    auto strangers = feature(nullptr, u"Strangers");
    auto first = feature(strangers, u"Italian", 1040);
    feature(strangers, u"Polish", 1045);
    EXPECT_EQ(strangers->findSubFeatureForLocale(1031), first) << "the first of equal scores";
}

// The install folder counts as empty content under the names TARGETDIR and INSTALLDIR, in any
// case. This holds for folders only, so a file of that name is content. Any other top-level folder
// counts even when it is empty, and so does an empty folder inside the install folder.
TEST(Feature, ContentBeyondTheEmptyInstallFolder)
{
    const auto withFile = [](Feature& f) {
        std::static_pointer_cast<FileList>(f.getFile(0))->addChild(FileComponent::create(u"a.exe"));
    };
    struct Case {
        const char* label;
        // The lambdas capture nothing, so they convert to plain function pointers; a row can reach
        // the feature only through its argument.
        void (*change)(Feature&);
        bool content;
    } cases[] = {
            {"nothing", [](Feature&) {}, false},
            {"an empty INSTALLDIR folder", [](Feature& f) { f.addFile(FileList::create(u"installdir")); }, false},
            {"a file below <TARGETDIR>",
             [](Feature& f) { std::static_pointer_cast<FileList>(f.getFile(0))->addChild(FileList::create(u"x")); },
             true},
            {"a top-level folder <WINDOWS>", [](Feature& f) { f.addFile(FileList::create(u"<WINDOWS>")); }, true},
            {"a file named TARGETDIR", [](Feature& f) { f.addFile(FileComponent::create(u"TARGETDIR")); }, true},
            {"a shortcut",
             [](Feature& f) {
                 auto s = std::make_shared<Shortcut>();
                 // The name is needed: addShortcut refuses a shortcut without one, and the feature
                 // would stay empty.
                 s->setName(u"App");
                 f.addShortcut(s);
             },
             true},
            {"an environment variable",
             [](Feature& f) { f.addEnvironmentVariable(std::make_shared<EnvironmentVariable>()); }, true},
            {"a script", [](Feature& f) { f.addScript(std::make_shared<FeatureScript>()); }, true},
            {"a file association", [](Feature& f) { f.addFileAssociation(std::make_shared<FileAssociation>()); }, true},
            {"a registry key",
             [](Feature& f) {
                 // The hive is there from the start and does not count by itself; the key added
                 // below it does.
                 f.getRegistry()->getHive(REGISTRY_HIVE_LOCAL_MACHINE)->addChild(RegistryKey::create(u"Software"));
             },
             true},
            {"IIS settings only", [](Feature& f) { f.getIisSettings().addAppPool(std::make_shared<IisAppPool>()); },
             false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new feature for each row keeps the change of one row from counting in the next.
        auto f = Feature::create(u"F");
        c.change(*f);
        EXPECT_EQ(f->hasContent(), c.content);
    }
    auto f = Feature::create(u"F");
    withFile(*f);
    EXPECT_TRUE(f->hasContent());
    // A file makes content, but it needs registering only when its flag is set.
    EXPECT_FALSE(f->hasFilesToRegister());
}

// The file sits two folders deep, in bin below the install folder, so the search must go down the
// whole tree.
TEST(Feature, FilesToRegisterAtAnyDepth)
{
    auto f = Feature::create(u"F");
    auto bin = FileList::create(u"bin");
    std::static_pointer_cast<FileList>(f->getFile(0))->addChild(bin);
    auto dll = FileComponent::create(u"a.dll");
    bin->addChild(dll);
    EXPECT_FALSE(f->hasFilesToRegister());
    dll->setFlags(FILE_ENTRY_REGISTER);
    EXPECT_TRUE(f->hasFilesToRegister());
    // From here on the flag is on the folder alone, which separates "a flagged entry" from "a
    // flagged file".
    bin->setFlags(FILE_ENTRY_REGISTER);
    dll->setFlags(0);
    EXPECT_FALSE(f->hasFilesToRegister()) << "only files count";
}

// Component names are kept sorted by character code, without doubles or empty names, so five calls
// leave three entries. "B" comes before "a" because capitals have lower codes. Unlike sub-feature
// names, "b" and "B" count as two.
TEST(Feature, ComponentFeaturesAndShortcutLists)
{
    auto f = Feature::create(u"F");
    for (const char16_t* name : {u"b", u"a", u"", u"B", u"a"})
        f->addComponentFeature(name);
    ASSERT_EQ(f->getComponentFeatureCount(), 3);
    EXPECT_EQ(f->getComponentFeature(0), u"B");
    EXPECT_EQ(f->getComponentFeature(1), u"a");
    EXPECT_EQ(f->getComponentFeature(2), u"b");
    EXPECT_FALSE(f->addShortcut(std::make_shared<Shortcut>())) << "a shortcut without a name";
    EXPECT_EQ(f->getShortcutCount(), 0);
}

// The original gets values that differ from the defaults, so an equal value in the clone shows a
// real copy. The counters of a run are set as well, and must read 0 in the clone.
TEST(Feature, CloneCopiesDefinitionNotRunState)
{
    auto root = Feature::create(u"Feature");
    auto original = Feature::create(u"Program");
    root->addSubFeature(original);
    original->setDescription(u"desc");
    original->setPreselection(FEATURE_REQUIRED);
    original->setDisplayMode(FEATURE_NOT_VISIBLE);
    original->setLocaleId(1031);
    original->setSkippable(true);
    original->setVersion(u"2.1");
    // These three belong to a run and not to the definition. They are not 0 here, so a clone that
    // copied them would be caught.
    original->setSelectionState(2);
    original->setInstallState(1);
    original->setTotalFiles(7);
    original->addComponentFeature(u"Core");
    original->addRequiredRedist(u"vcredist");
    auto shortcut = std::make_shared<Shortcut>();
    shortcut->setName(u"App");
    original->addShortcut(shortcut);
    auto script = std::make_shared<FeatureScript>();
    script->setScript(u"print(1)");
    original->addScript(script);
    auto pool = std::make_shared<IisAppPool>();
    original->getIisSettings().addAppPool(pool);
    original->getRegistry()->getHive(REGISTRY_HIVE_CURRENT_USER)->addChild(RegistryKey::create(u"Software"));
    auto help = Feature::create(u"Help");
    original->addSubFeature(help);

    // Passing false leaves out the sub-features. The clone has no parent either, although the
    // original sits below one, so it must be added to a tree by whoever made it.
    auto flat = original->clone(false);
    EXPECT_EQ(flat->getName(), u"Program");
    EXPECT_EQ(flat->getParent(), nullptr);
    EXPECT_EQ(flat->getSubFeatureCount(), 0);
    EXPECT_EQ(flat->getDescription(), u"desc");
    EXPECT_EQ(flat->getPreselection(), FEATURE_REQUIRED);
    EXPECT_EQ(flat->getDisplayMode(), FEATURE_NOT_VISIBLE);
    EXPECT_EQ(flat->getLocaleId(), 1031);
    EXPECT_TRUE(flat->isSkippable());
    EXPECT_EQ(flat->getVersion(), u"2.1");
    EXPECT_EQ(flat->getSelectionState(), 0);
    EXPECT_EQ(flat->getInstallState(), 0);
    EXPECT_EQ(flat->getTotalFiles(), 0u);
    EXPECT_EQ(flat->getComponentFeature(0), u"Core");
    EXPECT_EQ(flat->getRequiredRedist(0), u"vcredist");
    ASSERT_EQ(flat->getShortcutCount(), 1);
    EXPECT_NE(flat->getShortcut(0), shortcut) << "shortcuts are cloned";
    EXPECT_EQ(flat->getShortcut(0)->getName(), u"App");
    ASSERT_EQ(flat->getScriptCount(), 1);
    EXPECT_NE(flat->getScript(0), script);
    EXPECT_EQ(flat->getScript(0)->getScript(), u"print(1)");
    // A change to this pool through the clone also changes the original. Shortcuts and scripts are
    // objects of their own in the clone and do not have this link.
    EXPECT_EQ(flat->getIisSettings().getAppPool(0), pool) << "IIS records are shared";
    EXPECT_NE(flat->getRegistry(), original->getRegistry());
    EXPECT_TRUE(flat->hasRegistryContent());
    EXPECT_NE(flat->getFile(0), original->getFile(0)) << "the content tree is copied";

    // Passing true clones the sub-features too, and each copy names the new feature as its parent,
    // not the original.
    auto deep = original->clone(true);
    ASSERT_EQ(deep->getSubFeatureCount(), 1);
    EXPECT_NE(deep->getSubFeature(0), help);
    EXPECT_EQ(deep->getSubFeature(0)->getParent(), deep);
}

// A number outside the enumeration, such as 7, is written like 0.
TEST(Feature, EnumerationTexts)
{
    struct Case {
        int value;
        const char16_t* mode;
        const char16_t* preselection;
    } cases[] = {
            {0, u"Expanded", u"Not preselected"},
            {1, u"Collapsed", u"Default"},
            {2, u"Not visible", u"Required"},
            {7, u"Expanded", u"Not preselected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(featureDisplayModeName(c.value), c.mode);
        EXPECT_EQ(featurePreselectionName(c.value), c.preselection);
    }
    EXPECT_EQ(featureDisplayModeFromName(u"Not visible"), 2);
    EXPECT_EQ(featureDisplayModeFromName(u"collapsed"), 0) << "exact comparison";
    // This text is an older or second spelling only in effect: it reads as 1, and 1 is written as
    // "Default", so reading and writing changes the text.
    EXPECT_EQ(featurePreselectionFromName(u"Unattended only"), 1);
    EXPECT_EQ(featurePreselectionFromName(u"Required"), 2);
    // The comparison is exact here too, and an unknown text falls back to 0, which makes a
    // required feature optional without any error.
    EXPECT_EQ(featurePreselectionFromName(u"required"), 0);
}
