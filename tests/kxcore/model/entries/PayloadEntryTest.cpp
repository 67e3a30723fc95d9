/*
 * Checks the archive name built for a payload entry, the path that name gives inside a folder, and
 * the defaults of the entry kinds. The name joins name, version and digest with underscores and
 * ends in .lzma, with a prefix that depends on the entry kind and the path flag. The path function
 * puts that name behind the folder, or returns an empty string and logs when a piece could lead
 * elsewhere. Both helpers build the entries the tables run over.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kxcore/model/LogTail.h"
#include "source/kx/core/model/entries/CustomAction.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/entries/PayloadArchiveName.h"
#include "source/kx/core/model/entries/Redistributable.h"
#include "source/kx/core/model/entries/Requirement.h"
#include "zellibs/zelutils/text/TextEncoding.h"

namespace {

std::shared_ptr<Feature> featureTree(const char16_t* name)
{
    static std::vector<std::shared_ptr<Feature>> keep;  // the tree outlives the call
    // The root gets no name and adds nothing to the archive name; the node below it supplies the
    // leading "Feature_".
    auto root = Feature::create();
    auto top = Feature::create(u"Feature");
    root->addSubFeature(top);
    auto feature = Feature::create(name);
    top->addSubFeature(feature);
    keep.push_back(root);
    return feature;
}

// Returns the same pointer with its own type, so an entry can be created and filled inside a table
// row.
template <class T>
std::shared_ptr<T> entry(std::shared_ptr<T> e, const char16_t* name, const char16_t* version, const char16_t* digest)
{
    e->setName(name);
    e->setVersion(version);
    e->setDigest(digest);
    return e;
}

}  // namespace

TEST(PayloadEntry, ArchiveEntryNames)
{
    // A redistributable carries its ExtraData_Redist_ prefix whatever the flag says, and only the
    // feature's name changes with it. An empty version keeps its place, which gives the two
    // underscores in Unpack__AB.lzma.
    struct Case {
        const char* label;
        std::shared_ptr<PayloadEntry> entry;
        bool usePath;
        const char16_t* expected;
    } cases[] = {
            {"feature by path", entry(featureTree(u"Program"), u"Program", u"2.1", u"D"), true,
             u"Feature_Program_2.1_D.lzma"},
            {"feature by name", entry(featureTree(u"Program"), u"Program", u"2.1", u"D"), false, u"Program_2.1_D.lzma"},
            {"redistributable", entry(Redistributable::create(), u"vcredist", u"1.0", u"D"), true,
             u"ExtraData_Redist_vcredist_1.0_D.lzma"},
            {"redistributable without path", entry(Redistributable::create(), u"vcredist", u"1.0", u"D"), false,
             u"ExtraData_Redist_vcredist_1.0_D.lzma"},
            {"custom action ignores the path flag", entry(CustomAction::create(), u"Unpack", u"", u"AB"), true,
             u"Unpack__AB.lzma"},
            {"every slash becomes an underscore", entry(Requirement::create(), u"a/b", u"1/2", u"c/d"), true,
             u"a_b_1_2_c_d.lzma"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(toUtf8(archiveEntryName(*c.entry, c.usePath)), toUtf8(c.expected));
    }
}

TEST(PayloadEntry, PathInFolderNeverLeavesTheFolder)
{
    const CString folder(u"\\Temp\\work");
    struct Case {
        const char* label;
        const char16_t* name;
        const char16_t* version;
        const char16_t* digest;
        // Empty means refused. Two dots are refused only as a whole piece between slashes, so
        // "a..b" passes and "../x" does not, and a backslash is refused in the name and the
        // version alike.
        const char16_t* expected;
    } cases[] = {
            {"plain", u"vcredist", u"1.0", u"D", u"\\Temp\\work/ExtraData_Redist_vcredist_1.0_D.lzma"},
            {"dots inside a piece", u"a..b", u"1..2", u"D", u"\\Temp\\work/ExtraData_Redist_a..b_1..2_D.lzma"},
            {"backslash in the name", u"..\\..\\x", u"1.0", u"D", u""},
            {"backslash in the version", u"v", u"\\evil", u"D", u""},
            {"parent piece in the version", u"v", u"../../x", u"D", u""},
            {"parent piece in the digest", u"v", u"1", u"..", u""},
            {"parent piece in the name", u"../x", u"1", u"D", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogTail log;
        auto redist = entry(Redistributable::create(), c.name, c.version, c.digest);
        EXPECT_EQ(toUtf8(getPayloadEntryPathIn(folder, *redist, true)), toUtf8(c.expected));
        // Only a refused entry has to leave this message in the log.
        if (*c.expected == u'\0') {
            EXPECT_TRUE(log.contains("would lead out of the folder"));
        }
    }
    // With the path flag on, the names along the feature tree go into the result too, so they fall
    // under the same rule.
    auto feature = entry(featureTree(u".."), u"..", u"1", u"D");
    EXPECT_EQ(getPayloadEntryPathIn(folder, *feature, true), u"") << "a tree path piece";
}

TEST(PayloadEntry, DefaultsAndDisplayName)
{
    auto requirement = Requirement::create();
    EXPECT_EQ(requirement->getEntryKind(), PayloadEntryKind::Requirement);
    EXPECT_EQ(requirement->getPlatformMask(), 48) << "desktop platforms";
    EXPECT_EQ(Redistributable::create()->getEntryKind(), PayloadEntryKind::Redistributable);
    auto action = CustomAction::create();
    EXPECT_EQ(action->getEntryKind(), PayloadEntryKind::CustomAction);
    // All bits are set, so no platform is excluded, unlike the requirement's 48.
    EXPECT_EQ(action->getPlatformMask(), -1);
    EXPECT_TRUE(action->setName(u"")) << "a custom action takes any name";
    action->setName(u"Unpack");
    // The name stands in until a prompt is set.
    EXPECT_EQ(action->getDisplayName(), u"Unpack");
    action->setPrompt(u"Unpacking");
    EXPECT_EQ(action->getDisplayName(), u"Unpacking");
}
