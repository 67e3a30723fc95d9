// Features of the bulletin merged into the project: new ones added below the node their path
// names and marked 2, changed ones taking the bulletin's properties and marked 1; the change test
// compares version texts as text, then digests and timestamps.
#include <gtest/gtest.h>

#include <memory>

#include "kxcore/DeviceFixture.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/update/UpdatePatcher.h"

namespace {

// Compares pairs of features for a change, merges a bulletin's features into a project, and parses
// bulletins from XML text. The helper feature() builds both the project's and the bulletin's side,
// so two features differ just in version, digest and time. The merge tests change one project step
// by step: first only additions are allowed, then updates too, and the later checks rely on the
// earlier merge. In the parsing test the patcher's bulletin is replaced or dropped by each parse.
std::shared_ptr<Feature> feature(const char16_t* name, const char16_t* version, const char16_t* digest,
                                 std::int64_t seconds)
{
    auto f = Feature::create(name);
    f->setVersion(version);
    f->setDigest(digest);
    f->setTimestamp(Timestamp(seconds));
    return f;
}

TEST(UpdatePatcher, ChangeTestComparesVersionsAsTextThenDigestsAndTimes)
{
    // mode0 is the result of the plain test and mode3 that with FEATURE_CHANGE_ANY_DIGEST. They
    // part only in the last row: a different digest with an earlier time, 1 against 9, counts as a
    // change only when the time is ignored.
    struct Case {
        const char* what;
        std::shared_ptr<Feature> current, other;
        bool mode0, mode3;
    } cases[] = {
            {"versions differ as text", feature(u"A", u"3.4", u"d", 1), feature(u"A", u"3.40", u"d", 1), true, true},
            {"current without version", feature(u"A", u"", u"d", 1), feature(u"A", u"3.4", u"d", 1), true, true},
            {"bulletin without version", feature(u"A", u"3.4", u"d", 1), feature(u"A", u"", u"d", 1), false, false},
            {"same digest", feature(u"A", u"1", u"d", 1), feature(u"A", u"1", u"d", 9), false, false},
            {"other digest, later", feature(u"A", u"1", u"d", 1), feature(u"A", u"1", u"e", 9), true, true},
            {"other digest, earlier", feature(u"A", u"1", u"d", 9), feature(u"A", u"1", u"e", 1), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isFeatureChanged(0, *c.current, *c.other), c.mode0);
        EXPECT_EQ(isFeatureChanged(FEATURE_CHANGE_ANY_DIGEST, *c.current, *c.other), c.mode3);
    }
    // Version, digest and time are all equal here, so the failed flag alone makes the feature
    // count as changed.
    auto failed = feature(u"A", u"1", u"d", 1);
    failed->setFailed(true);
    EXPECT_TRUE(isFeatureChanged(0, *failed, *feature(u"A", u"1", u"d", 1)));
    // Digest e with time 9 against d with time 1 would be a change by the table above; the install
    // state on the second feature turns the answer to false.
    auto installed = feature(u"A", u"1", u"e", 9);
    installed->setInstallState(1);
    EXPECT_FALSE(isFeatureChanged(0, *feature(u"A", u"1", u"d", 1), *installed));
}

TEST(UpdatePatcher, AddsNewFeaturesBelowTheirParentAndTakesOverChangedOnes)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    InstallerController controller(hal, hal);
    const auto root = controller.getInstallData()->getFeatureRoot();
    auto program = feature(u"Program", u"1.0", u"old", 10);
    root->addSubFeature(program);

    auto bulletin = std::make_shared<UpdateBulletin>();
    auto version = std::make_shared<BulletinVersion>(VersionNumber(u"2.0"), VersionNumber());
    // The name is a full path from the root, which is called Feature. Help finds its parent
    // Program and is added; Child has no parent Missing, and no node is made up for it.
    version->features().push_back(feature(u"Feature/Program/Help", u"1.0", u"h", 5));
    version->features().push_back(feature(u"Feature/Missing/Child", u"1.0", u"m", 5));
    // The digest differs and 20 is later than 10, so this one passes the change test against the
    // project's Program.
    auto changed = feature(u"Feature/Program", u"1.0", u"new", 20);
    changed->setPrompt(u"Program 2");
    changed->setUrl(u"http://updates.invalid/program-2.kxf");
    version->features().push_back(changed);
    bulletin->addVersion(version);

    UpdatePatcher patcher(controller, bulletin);
    // True even without updates, because Help was added.
    EXPECT_TRUE(patcher.applyBulletinFeatures(false));
    const auto help = controller.getInstallData()->findNode(u"Feature/Program/Help");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->getSelectionState(), FEATURE_MARK_ADDED);
    EXPECT_FALSE(controller.getInstallData()->findNode(u"Feature/Missing"));
    EXPECT_EQ(program->getDigest(), CString(u"old"));  // not updated without alsoUpdate

    // Help is already in the project and unchanged by now, so this run succeeds through the update
    // of Program.
    EXPECT_TRUE(patcher.applyBulletinFeatures(true));
    EXPECT_EQ(program->getDigest(), CString(u"new"));
    EXPECT_EQ(program->getPrompt(), CString(u"Program 2"));
    EXPECT_EQ(program->getUrl(), CString(u"http://updates.invalid/program-2.kxf")) << "fetched from its new place";
    // The bulletin calls it Feature/Program, but the path must not overwrite the node's own name
    // when the other properties are taken over.
    EXPECT_EQ(program->getName(), CString(u"Program"));
    EXPECT_EQ(program->getSelectionState(), FEATURE_MARK_CHANGED);

    // Without a bulletin there is nothing to merge, and the call reports false.
    EXPECT_FALSE(UpdatePatcher(controller, nullptr).applyBulletinFeatures(true));
}

TEST(UpdatePatcher, ParsesABulletinAgainstTheLiveUpdateLocationAndDropsARefusedOne)
{
    DeviceFixture device;
    auto hal = std::make_shared<LocalHal>();
    InstallerController controller(hal, hal);
    // Has to be set before parsing, since relative package addresses are resolved against it:
    // pkg/b.kxf beside app/bulletin.xml becomes app/pkg/b.kxf on the same host.
    ASSERT_TRUE(
            controller.getInstallData()->getProperties().setLiveUpdateUrl(u"http://updates.invalid/app/bulletin.xml"));
    UpdatePatcher patcher(controller, nullptr);
    EXPECT_FALSE(patcher.hasBulletin());

    // b stands before a on purpose, so that the order found below can only come from sorting.
    const std::string good = "<Bulletin><Version Ver=\"2.0\">"
                             "<Feature Name=\"b\" url=\"pkg/b.kxf\" ReqSpace=\"1\"/>"
                             "<Feature Name=\"a\" url=\"http://cdn.invalid/a.kxf\" ReqSpace=\"1\"/>"
                             "</Version></Bulletin>";
    ASSERT_TRUE(patcher.parseBulletin(std::vector<std::uint8_t>(good.begin(), good.end())));
    ASSERT_TRUE(patcher.hasBulletin());
    const auto version = patcher.getBulletin()->getFirstVersion();
    ASSERT_EQ(version->getFeatureCount(), 2);
    EXPECT_EQ(version->getFeature(0)->getName(), CString(u"a")) << "features are sorted by name";
    EXPECT_EQ(version->getFeature(1)->getUrl(), CString(u"http://updates.invalid/app/pkg/b.kxf"));
    // The patcher's own change test gets a different digest with a later time, a change under
    // either mode.
    EXPECT_TRUE(patcher.isFeatureChanged(*feature(u"A", u"1", u"d", 1), *feature(u"A", u"1", u"e", 2)));

    // A document cut short after its first version was read: refused, and none of it is kept.
    const std::string cut = "<Bulletin><Version Ver=\"3.0\"><Feature Name=\"c\"/></Version><Version";
    EXPECT_FALSE(patcher.parseBulletin(std::vector<std::uint8_t>(cut.begin(), cut.end())));
    // The good bulletin parsed before is gone as well: a refused document leaves the patcher
    // empty, not with its former state.
    EXPECT_FALSE(patcher.hasBulletin());
    // Empty input is refused too, and with no bulletin held the merge reports false.
    EXPECT_FALSE(patcher.parseBulletin({}));
    EXPECT_FALSE(patcher.applyBulletinFeatures(true));
}

}  // namespace
