// Where each payload entry's package can be had: records kept per entry, duplicates dropped, the
// highest kind first.
#include <gtest/gtest.h>

#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/instlogic/archive/ItemMap.h"

namespace {

std::shared_ptr<Feature> featureUnderRoot(const std::shared_ptr<Feature>& root, const CString& name)
{
    std::shared_ptr<Feature> feature = Feature::create(name);
    feature->setVersion(u"1.0");
    feature->setDigest(u"0123456789ABCDEF0123456789ABCDEF01234567");
    EXPECT_TRUE(root->addSubFeature(feature));
    return feature;
}

}  // namespace

TEST(ItemMap, KeepsOneRecordPerKindTextAndValue)
{
    const std::shared_ptr<Feature> root = Feature::create();
    const std::shared_ptr<Feature> program = featureUnderRoot(root, u"Main");
    ItemMap map;
    map.addItem(*program, ITEM_ARCHIVE_ENTRY, u"Main", 100);
    map.addItem(*program, ITEM_ARCHIVE_ENTRY, u"Main", 100);
    map.addItem(*program, ITEM_ARCHIVE_ENTRY, u"Main", 200);
    map.addItem(*program, ITEM_ARCHIVE_ENTRY, u"program", 100);
    std::vector<ItemRecord> records;
    ASSERT_TRUE(map.findAll(*program, records));
    const std::vector<ItemRecord> expected = {{ITEM_ARCHIVE_ENTRY, u"Main", 100},
                                              {ITEM_ARCHIVE_ENTRY, u"Main", 200},
                                              {ITEM_ARCHIVE_ENTRY, u"program", 100}};
    // Equal kinds come in any order.
    EXPECT_TRUE(std::is_permutation(records.begin(), records.end(), expected.begin(), expected.end()));
}

TEST(ItemMap, FindAllGivesTheHighestKindFirst)
{
    const std::shared_ptr<Feature> root = Feature::create();
    const std::shared_ptr<Feature> program = featureUnderRoot(root, u"Main");
    ItemMap map;
    map.addItem(*program, ITEM_DOWNLOAD, u"http://host/program.lzma", 10);
    map.addItem(*program, ITEM_ARCHIVE_ENTRY, u"Main", 10);
    map.addItem(*program, ITEM_PACKAGE_FILE, u"\\Temp\\program.lzma", 10);
    std::vector<ItemRecord> records;
    ASSERT_TRUE(map.findAll(*program, records));
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind, ITEM_ARCHIVE_ENTRY);
    EXPECT_EQ(records[1].kind, ITEM_PACKAGE_FILE);
    EXPECT_EQ(records[2].kind, ITEM_DOWNLOAD);

    map.addItem(*program, ITEM_SINGLE_FILE, u"\\Storage Card\\program.dll", 4);
    ASSERT_TRUE(map.findAll(*program, records));
    EXPECT_EQ(records.front(), (ItemRecord {ITEM_SINGLE_FILE, u"\\Storage Card\\program.dll", 4}));
}

TEST(ItemMap, EntriesAreKeyedByTheirArchiveNameWithCase)
{
    const std::shared_ptr<Feature> root = Feature::create();
    const std::shared_ptr<Feature> upper = featureUnderRoot(root, u"Help");
    const std::shared_ptr<Feature> otherRoot = Feature::create();
    const std::shared_ptr<Feature> lower = featureUnderRoot(otherRoot, u"help");
    ItemMap map;
    map.addItem(*upper, ITEM_ARCHIVE_ENTRY, u"Help", 1);
    EXPECT_TRUE(map.contains(*upper));
    EXPECT_FALSE(map.contains(*lower));

    std::vector<ItemRecord> records = {{ITEM_DOWNLOAD, u"stale", 0}};
    EXPECT_FALSE(map.findAll(*lower, records));
    EXPECT_TRUE(records.empty());

    map.addItem(*lower, ITEM_DOWNLOAD, u"http://host/help.lzma", 1);
    map.removeAll(*upper);
    EXPECT_FALSE(map.contains(*upper));
    EXPECT_TRUE(map.contains(*lower));
}
