/*
 * Checks the registry tree in memory: four hives at the top, keys that hold keys and values, and
 * values that hold nothing. The tests build small trees through addKey, then check what may be
 * added where, how nodes are found by name or path, what clones and copies carry over, and how
 * hive numbers map to predefined key handles. Many checks compare shared pointers, because object
 * identity matters as well as equal content. Each test builds its own roots, so nothing passes
 * between them.
 */
#include <gtest/gtest.h>

#include <exception>

#include "source/kx/core/model/registry/RegistryRoot.h"

namespace {

// A refused add only marks the test as failed: the key is still returned, but then it hangs in no
// tree.
std::shared_ptr<RegistryKey> addKey(const std::shared_ptr<RegistryKey>& parent, const char16_t* name,
                                    RegistryKeyFlags flags = RegistryKeyFlags::Automatic)
{
    auto key = RegistryKey::create(name, flags);
    EXPECT_TRUE(parent->addChild(key));
    return key;
}

}  // namespace

TEST(RegistryModel, KeysHoldKeysAndValuesAndValuesHoldNothing)
{
    RegistryRoot root;
    const auto machine = root.getHive(REGISTRY_HIVE_LOCAL_MACHINE);
    EXPECT_EQ(machine->getName().str(), u"HKEY_LOCAL_MACHINE");
    EXPECT_EQ(machine->getFlags(), RegistryKeyFlags::SystemReadOnly);
    EXPECT_FALSE(machine->addChild(RegistryValue::create(u"Loose"))) << "a hive takes no values";
    EXPECT_FALSE(root.hasContent());

    const auto software = addKey(machine, u"Software");
    const auto locked = addKey(software, u"Locked", RegistryKeyFlags::SystemReadOnly);
    EXPECT_FALSE(locked->addChild(RegistryValue::create(u"v")));
    EXPECT_TRUE(locked->addChild(RegistryKey::create(u"k"))) << "a read-only key still takes keys";
    auto path = RegistryValue::create(u"Path", RegistryFormat::String, u"\\App");
    ASSERT_TRUE(software->addChild(path));
    EXPECT_EQ(path->getParent(), software);
    EXPECT_EQ(RegistryValue::create(u"n")->getFormat(), RegistryFormat::Dword) << "a new value is a Dword";
    EXPECT_FALSE(software->addChild(nullptr));
    EXPECT_TRUE(root.hasContent());
    EXPECT_TRUE(root.hiveHasContent(REGISTRY_HIVE_LOCAL_MACHINE));
    EXPECT_FALSE(root.hiveHasContent(REGISTRY_HIVE_CLASSES_ROOT));
    // Hive numbers run from 0 to 3. One outside that range gives false or null here, whereas a bad
    // child index throws.
    EXPECT_FALSE(root.hiveHasContent(7));
    EXPECT_EQ(root.getHive(4), nullptr);

    // Names are exact, and the kind is asked for.
    addKey(software, u"Path");
    // The children are now Locked, the value Path and the key Path, in that order, so a search for
    // either kind meets the value first.
    EXPECT_EQ(software->findChild(u"Path", RegistryNodeKind::Value), path);
    EXPECT_FALSE(software->findChild(u"Path", RegistryNodeKind::Key)->isValue());
    EXPECT_EQ(software->findChild(u"Path", RegistryNodeKind::Any), path) << "the first of either kind";
    EXPECT_EQ(software->findChild(u"path", RegistryNodeKind::Any), nullptr);
    EXPECT_EQ(software->childCount(), 3);

    software->removeChild(RegistryValue::create(u"Path"));
    EXPECT_EQ(software->childCount(), 3) << "only that very object is removed";
    software->removeChild(path);
    EXPECT_EQ(software->childCount(), 2);
    // Two children are left, so 2 and -1 are the nearest indexes outside the range.
    EXPECT_THROW(software->childAt(2), std::exception);
    EXPECT_THROW(software->childAt(-1), std::exception);

    // A value has no children: every child operation throws, the count is 0.
    EXPECT_EQ(path->childCount(), 0);
    EXPECT_THROW(path->childAt(0), std::exception);
    EXPECT_THROW(path->addChild(RegistryKey::create(u"x")), std::exception);
    EXPECT_THROW(path->findChild(u"x", RegistryNodeKind::Any), std::exception);
    EXPECT_THROW(path->removeChild(nullptr), std::exception);
    EXPECT_THROW(path->clearChildren(), std::exception);
}

TEST(RegistryModel, DefaultValuesPathsAndLookups)
{
    RegistryRoot root;
    const auto a = addKey(root.getHive(REGISTRY_HIVE_CURRENT_USER), u"A");
    const auto b = addKey(a, u"B");
    b->addChild(RegistryValue::create(u"Count", RegistryFormat::Dword, u"5"));
    // A path leaves out the hive's name, so it does not tell which hive a key is in. That is why
    // findKeyByPath takes the hive as a separate argument.
    EXPECT_EQ(b->getPath().str(), u"A\\B");
    EXPECT_EQ(a->getPath().str(), u"A");
    EXPECT_EQ(root.getHive(REGISTRY_HIVE_CURRENT_USER)->getPath().str(), u"");
    EXPECT_EQ(RegistryKey::create(u"Detached")->getPath().str(), u"");

    b->setDefaultValue(u"x");
    const auto& defaultValue = b->getDefaultValue();
    ASSERT_NE(defaultValue, nullptr);
    EXPECT_EQ(defaultValue->getName().str(), u"(Default)");
    EXPECT_EQ(defaultValue->getFormat(), RegistryFormat::String);
    EXPECT_EQ(defaultValue->getParent(), b);
    EXPECT_TRUE(b->isDefaultValue(defaultValue.get()));
    EXPECT_FALSE(b->isDefaultValue(b->childAt(0).get()));
    EXPECT_EQ(b->childCount(), 1) << "the default value is no child";
    b->setDefaultValue(u"y");
    EXPECT_EQ(b->getDefaultValue(), defaultValue) << "set again, the same value";
    EXPECT_EQ(defaultValue->getData().str(), u"y");

    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_CURRENT_USER, u"A\\B"), b);
    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_CURRENT_USER, u"A\\B\\Count"), b->childAt(0)) << "a value is found too";
    // A lookup that finds nothing gives null and does not throw. The walk must stop at Count in
    // the path that goes deeper, because findChild on a value throws.
    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_CURRENT_USER, u""), nullptr);
    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_CURRENT_USER, u"A\\\\B"), nullptr);
    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_CURRENT_USER, u"A\\B\\Count\\Deeper"), nullptr);
    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_CURRENT_USER, u"a\\b"), nullptr);
    EXPECT_EQ(root.findKeyByPath(REGISTRY_HIVE_LOCAL_MACHINE, u"A"), nullptr);
    EXPECT_EQ(root.findKeyByPath(9, u"A"), nullptr);

    b->clearDefaultValue();
    EXPECT_EQ(b->getDefaultValue(), nullptr);
}

TEST(RegistryModel, ClonesAndCopiesAreDeepAndDetached)
{
    RegistryRoot source;
    const auto app = addKey(source.getHive(REGISTRY_HIVE_USER_DEP), u"App", RegistryKeyFlags::Persistent);
    app->setDefaultValue(u"d");
    // The default and the child value are both Expand, to show the difference in the clones: the
    // default falls back to String, the child value keeps its format.
    app->getDefaultValue()->setFormat(RegistryFormat::Expand);
    app->addChild(RegistryValue::create(u"Path", RegistryFormat::Expand, u"%x%"));
    addKey(app, u"Sub");

    const auto shallow = std::static_pointer_cast<RegistryKey>(app->clone(false));
    EXPECT_EQ(shallow->getName().str(), u"App");
    EXPECT_EQ(shallow->getFlags(), RegistryKeyFlags::Persistent);
    EXPECT_EQ(shallow->childCount(), 0);
    EXPECT_EQ(shallow->getParent(), nullptr);
    EXPECT_EQ(shallow->getDefaultValue()->getData().str(), u"d");
    EXPECT_EQ(shallow->getDefaultValue()->getFormat(), RegistryFormat::String) << "a copied default is a String";

    const auto deep = std::static_pointer_cast<RegistryKey>(app->clone(true));
    ASSERT_EQ(deep->childCount(), 2);
    const auto value = std::static_pointer_cast<RegistryValue>(deep->childAt(0));
    EXPECT_NE(value, app->childAt(0));
    EXPECT_EQ(value->getFormat(), RegistryFormat::Expand);
    EXPECT_EQ(value->getData().str(), u"%x%");
    EXPECT_EQ(value->getParent(), deep);

    RegistryRoot target;
    addKey(target.getHive(REGISTRY_HIVE_USER_DEP), u"Old");
    // The source has nothing in this hive, so the copy must also empty hives for which it brings
    // nothing.
    addKey(target.getHive(REGISTRY_HIVE_CLASSES_ROOT), u".ext");
    target.copyFrom(source);
    EXPECT_FALSE(target.hiveHasContent(REGISTRY_HIVE_CLASSES_ROOT)) << "every hive is emptied first";
    ASSERT_EQ(target.getHive(REGISTRY_HIVE_USER_DEP)->childCount(), 1);
    const auto copied = target.findKeyByPath(REGISTRY_HIVE_USER_DEP, u"App\\Sub");
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, source.findKeyByPath(REGISTRY_HIVE_USER_DEP, u"App\\Sub"));
    // The path is built from the parents, so this shows that App and Sub are linked to each other
    // inside the target.
    EXPECT_EQ(std::static_pointer_cast<RegistryKey>(copied)->getPath().str(), u"App\\Sub");

    // Because a copy empties the hives first, copying a root to itself could destroy its own
    // source. App must survive.
    target.copyFrom(target);
    EXPECT_EQ(target.getHive(REGISTRY_HIVE_USER_DEP)->childCount(), 1) << "a copy from itself keeps the tree";
}

TEST(RegistryModel, HivesMapToTheDevicesPredefinedKeys)
{
    EXPECT_EQ(registryHiveToHkey(REGISTRY_HIVE_CLASSES_ROOT, false), 0x80000000u);
    EXPECT_EQ(registryHiveToHkey(REGISTRY_HIVE_CURRENT_USER, true), 0x80000001u);
    EXPECT_EQ(registryHiveToHkey(REGISTRY_HIVE_LOCAL_MACHINE, false), 0x80000002u);
    // This hive has no handle of its own. The flag picks one: false gives the handle of the
    // current user, true that of the local machine.
    EXPECT_EQ(registryHiveToHkey(REGISTRY_HIVE_USER_DEP, false), 0x80000001u);
    EXPECT_EQ(registryHiveToHkey(REGISTRY_HIVE_USER_DEP, true), 0x80000002u);
    EXPECT_EQ(registryHiveToHkey(4, true), 0u);
    EXPECT_EQ(registryHiveToHkey(-1, true), 0u);
    // Only hives 0 to 2 survive the way there and back. REGISTRY_HIVE_USER_DEP cannot, since its
    // handles belong to other hives: 0x80000001 reads back as hive 1.
    for (int hive = 0; hive < 3; ++hive)
        EXPECT_EQ(registryHiveFromHkey(registryHiveToHkey(hive, false)), hive);
    EXPECT_EQ(registryHiveFromHkey(0x80000003u), REGISTRY_HIVE_NONE);
    EXPECT_EQ(registryHiveFromHkey(0), REGISTRY_HIVE_NONE);
}
