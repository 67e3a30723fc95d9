// Where each payload entry's package can be had: records kept per entry, duplicates dropped, the
// highest kind first, entries keyed by their archive names, and a deep tree of long names.
#include <chrono>

#include <gtest/gtest.h>

#include "platform/base/Utf8.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/entries/PayloadArchiveName.h"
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

// Entries whose archive names are equal share their records, whichever tree path led to the name;
// names of equal length are told apart.
TEST(ItemMap, EqualArchiveNamesShareRecordsAndEqualLengthsDoNot)
{
    const std::shared_ptr<Feature> root = Feature::create();
    const std::shared_ptr<Feature> parent = featureUnderRoot(root, u"A");
    const std::shared_ptr<Feature> nested = featureUnderRoot(parent, u"B");
    const std::shared_ptr<Feature> otherRoot = Feature::create();
    const std::shared_ptr<Feature> flat = featureUnderRoot(otherRoot, u"A_B");  // "A/B" and "A_B": one name
    const std::shared_ptr<Feature> sameLength = featureUnderRoot(otherRoot, u"A_C");
    for (const auto& feature : {root, parent, nested, flat, sameLength}) {
        SCOPED_TRACE(platform::utf16ToUtf8Lossy(archiveEntryName(*feature, true).GetString()));
        EXPECT_EQ(archiveEntryNameLength(*feature, true), archiveEntryName(*feature, true).str().size());
        EXPECT_EQ(archiveEntryNameLength(*feature, false), archiveEntryName(*feature, false).str().size());
    }
    ItemMap map;
    map.addItem(*nested, ITEM_ARCHIVE_ENTRY, u"AB", 1);
    EXPECT_TRUE(map.contains(*flat));
    EXPECT_FALSE(map.contains(*sameLength));
    EXPECT_FALSE(map.contains(*parent));
    map.addItem(*sameLength, ITEM_DOWNLOAD, u"http://host/a_c.lzma", 1);
    map.removeAll(*flat);
    EXPECT_FALSE(map.contains(*nested));
    EXPECT_TRUE(map.contains(*sameLength));
    map.removeAll(*sameLength);
    map.addItem(*flat, ITEM_ARCHIVE_ENTRY, u"AB", 2);
    std::vector<ItemRecord> records;
    ASSERT_TRUE(map.findAll(*nested, records));
    EXPECT_EQ(records, (std::vector<ItemRecord> {{ITEM_ARCHIVE_ENTRY, u"AB", 2}}));
}

// A chain 200 deep with names of 10,000 characters at every level: asking for each feature of it
// stays quick (the names of a chain are not joined over and over), and only the stored one is found.
TEST(ItemMap, AnswersQuicklyForADeepTreeOfLongNames)
{
    std::vector<std::shared_ptr<Feature>> chain {Feature::create()};
    for (int depth = 0; depth < 200; ++depth) {
        CString name;
        name.Format(u"f%d_", depth);
        chain.push_back(featureUnderRoot(chain.back(), name + CString(u'n', 10000)));
    }
    ItemMap map;
    map.addItem(*chain.back(), ITEM_ARCHIVE_ENTRY, chain.back()->getEntryPath(), 1);
    const auto start = std::chrono::steady_clock::now();
    int found = 0;
    std::vector<ItemRecord> records;
    for (const auto& feature : chain)
        found += map.contains(*feature) + map.findAll(*feature, records);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(found, 2);
    // Joining the chain's names anew for every level takes minutes.
    EXPECT_LT(took, std::chrono::seconds(3));
}
