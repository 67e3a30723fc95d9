/*
 * Feeds bulletin documents held in strings to parseBulletinXml and compares the UpdateBulletin it
 * fills, or its refusal, with the expected result. One large fixture document serves the field
 * checks, the ordering check and the queries for installers and versions. Small documents, many of
 * them one element wrapped in a minimal bulletin, show which forms the reader refuses and that a
 * refusal leaves a reason in the log. Resolving a location against the bulletin's folder also has
 * a test of its own, since the urls expected from the fixture depend on it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "source/kx/core/bulletin/BulletinXmlHandler.h"
#include "source/kx/core/model/InstallerType.h"
#include "tests/kxcore/model/LogTail.h"

namespace {

// Relative locations in the fixture resolve against this address without its last part, so
// `lang/de.lng` ends up as `demo/lang/de.lng` on the same host.
const CString kLocation = u"http://updates.example.invalid/demo/bulletin.xml";

// Three versions of a product with features, full installers, variables and a merge project, and
// what the installer fetches for itself.
const char kBulletin[] = R"xml(<?xml version="1.0" encoding="utf-8"?>
<Bulletin>
 <BulletinStatus>onlyplatformindependent</BulletinStatus>
 <Installer InstallerVersion="4.2.1"/>
 <EmptyInstaller revision="7" platform="K7WinCE" size="6000000000" digest="AB" timestamp="5000000000" url="empty\k7.exe" updateMask="3"/>
 <EmptyInstaller revision="8" platform="Wm6" size="10" digest="" timestamp="0" url="http://other.invalid/wm6.exe" updateMask="0"/>
 <EmptyInstaller revision="9" platform="Win32" size="10" digest="" timestamp="0" url="" updateMask="0"/>
 <InstallerLanguage localeID="1031" digest="CD" url="lang/de.lng"/>
 <InstallerLanguage localeID="0" digest="" url="lang/none.lng"/>
 <Version Ver="1.0" RevNum="100">
  <ReleaseNotes>First release</ReleaseNotes>
  <FullInstaller prog-platform-mask="K7WinCE,Mx71" inst-platform="Controller" inst-type="Full" url="full/v1.exe" size="4294967295"/>
  <Feature Name="b" Prompt="B" Platforms="Wm6" ReqSpace="5000000000" compressed-size="4294967296" url="pkg\b.kxf" Digest="B0" Timestamp="1700000000" Version="1.0" LocaleId="1049"/>
  <Feature Name="a" Prompt="A" ReqSpace="1" compressed-size="1" url="HTTP://Cdn.invalid/a.kxf" LocaleId="1031"/>
  <ComponentFeature>Shared</ComponentFeature>
  <Feature Name="C" Prompt="C" ReqSpace="1" compressed-size="1" url="https://cdn.invalid/c.kxf" LocaleId="1031"/>
  <UserFolder name="DATA" defWindows="\Data" defController="\Flash\Data"/>
  <UserFolder name="OLD" windef="\Old" cntrldef="\Flash\Old"/>
  <InstallerVariable name="PORT" persistent="yes">
   <Definition platform="Wm6">COM1</Definition>
   <Definition platform="Windows" user="current">COM3</Definition>
  </InstallerVariable>
  <MergeProject name="Addon">
   <Feature Name="AddonFeature" Prompt="" ReqSpace="0" LocaleId="1036"/>
   <InstallerVariable name="ADDON">
    <Definition platform="All">1</Definition>
   </InstallerVariable>
  </MergeProject>
  <Feature Name="after" Prompt="" ReqSpace="0"/>
 </Version>
 <Version Ver="2.0">
  <FullInstaller prog-platform-mask="K7WinCE,Wm6" inst-platform="Controller" inst-type="Full" url="v2/full.exe" size="1"/>
  <FullInstaller prog-platform-mask="K7WinCE" inst-platform="Controller" inst-type="Web" url="v2/web.exe" size="2"/>
  <FullInstaller inst-platform="PC" inst-type="Web" url="v2/none.exe" size="3"/>
 </Version>
 <Version Ver="3.0.1" RevNum="300">
  <FullInstaller prog-platform-mask="Win32" inst-platform="PC" inst-type="Full" url="v3/pc.exe" size="4"/>
 </Version>
</Bulletin>
)xml";

// Iterating over the string leaves out its terminating zero, so the reader gets exactly the
// characters of the document.
std::vector<BYTE> bulletinBytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// The fourth argument asks for features sorted by name; the fifth would admit the `InstallerVer`
// attribute. A failed parse is recorded with EXPECT_TRUE because the ASSERT macros cannot be used
// in a function that returns a value, so the caller then goes on with whatever was read.
UpdateBulletin parsedFixture()
{
    UpdateBulletin bulletin;
    EXPECT_TRUE(parseBulletinXml(bulletin, bulletinBytes(kBulletin), kLocation, true, false));
    return bulletin;
}

}  // namespace

TEST(UpdateBulletin, FixtureFillsTheBulletin)
{
    const UpdateBulletin bulletin = parsedFixture();
    EXPECT_EQ(bulletin.getStatus(), BULLETIN_STATUS_ONLY_PLATFORM_INDEPENDENT);
    EXPECT_EQ(bulletin.getInstallerVersionText(), CString(u"4.2.1"));
    ASSERT_EQ(bulletin.getEmptyInstallerCount(), 2);  // the one without a location is left out
    std::shared_ptr<BulletinEmptyInstaller> k7 = bulletin.findEmptyInstaller(PLATFORM_K7WINCE);
    ASSERT_TRUE(k7);
    // Above the unsigned 32-bit limit of 4294967295: cut to 32 bits, this size would come out as
    // 1705032704. The timestamp 5000000000 likewise exceeds what signed 32-bit seconds can hold.
    EXPECT_EQ(k7->size, 6000000000ULL);
    EXPECT_EQ(k7->timestamp.getSeconds(), 5000000000LL);
    // The backslash in the document's `empty\k7.exe` becomes a slash, and the bulletin's folder is
    // put in front.
    EXPECT_EQ(k7->url, CString(u"http://updates.example.invalid/demo/empty/k7.exe"));
    EXPECT_EQ(k7->updateMask, 3U);
    // The document gives timestamp 0, for which the reader fills in the current time. That differs
    // from run to run, so only a lower bound in the past can be checked.
    EXPECT_GT(bulletin.findEmptyInstaller(PLATFORM_WM6)->timestamp.getSeconds(), 1700000000LL);  // now
    EXPECT_FALSE(bulletin.findEmptyInstaller(PLATFORM_WIN32));
    // Of the two languages in the document, the one with localeID 0 and an empty digest is not
    // kept.
    EXPECT_EQ(bulletin.getInstallerLanguageCount(), 1);
    EXPECT_EQ(bulletin.getInstallerLanguageUrl(1031), CString(u"http://updates.example.invalid/demo/lang/de.lng"));
    // A language that is not listed gives an empty location.
    EXPECT_EQ(bulletin.getInstallerLanguageUrl(1036), CString());
    EXPECT_FALSE(bulletin.getInstallerLanguage(1));

    ASSERT_EQ(bulletin.getVersionCount(), 3);
    EXPECT_TRUE(bulletin.hasSeveralVersions());
    const std::shared_ptr<BulletinVersion> first = bulletin.getFirstVersion();
    // The revision is held in parsed form and turned back into text here. A RevNum that does not
    // parse, such as `x`, makes the reader refuse the document.
    EXPECT_EQ(versionToString(first->getRevision()), CString(u"100"));
    EXPECT_EQ(first->getReleaseNotes(), CString(u"First release"));
    EXPECT_EQ(first->getFullInstaller(0).size, 4294967295U);

    // Sorted by exact comparison: capitals first.
    ASSERT_EQ(first->getFeatureCount(), 4);
    // 'C' is 67 and 'a' is 97, so C leads, and "a" comes before "after" as its prefix; ignoring
    // case would put C last. AddonFeature is not among the four, because it was read inside the
    // merge project.
    const char16_t* order[] = {u"C", u"a", u"after", u"b"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(first->getFeature(i)->getName(), CString(order[i]));
    const std::shared_ptr<Feature>& b = first->getFeature(3);
    // Both sizes need more than 32 bits: 5000000000 would be cut to 705032704, and 4294967296,
    // which is 2^32, to 0.
    EXPECT_EQ(b->getRequiredSpace(), 5000000000ULL);
    EXPECT_EQ(b->getCompressedSize(), 4294967296ULL);
    EXPECT_EQ(b->getUrl(), CString(u"http://updates.example.invalid/demo/pkg/b.kxf"));
    EXPECT_EQ(first->getFeature(1)->getUrl(), CString(u"HTTP://Cdn.invalid/a.kxf"));
    EXPECT_EQ(first->getFeature(0)->getUrl(),
              CString(u"http://updates.example.invalid/demo/https://cdn.invalid/c.kxf"));
    EXPECT_EQ(first->getFeature(1)->getComponentFeatureCount(), 1);  // the feature just read, before sorting

    // The merge project's feature counts for the languages but stays with the merge project.
    ASSERT_EQ(first->getLanguageIdCount(), 3);
    // The ids come out ascending although 1049 is read first. 1031 stands at both a and C but
    // counts once, and the feature without a LocaleId adds nothing.
    EXPECT_EQ(first->getLanguageId(0), 1031);
    EXPECT_EQ(first->getLanguageId(1), 1036);
    EXPECT_EQ(first->getLanguageId(2), 1049);
    ASSERT_EQ(first->getMergeProjectCount(), 1);
    EXPECT_EQ(first->getMergeProject(0)->name, CString(u"Addon"));
    ASSERT_EQ(first->getMergeProject(0)->features.size(), 1U);

    // User folders take the bulletin's attribute names, not those of the project description.
    ASSERT_EQ(first->getInstallerVariableCount(), 4);
    // User folders become installer variables of the version: DATA and OLD take places 0 and 1,
    // PORT follows, and ADDON from the merge project comes last. So a merge project's variables
    // are listed with the version, unlike its features.
    EXPECT_EQ(first->getInstallerVariable(0)->getValue(PLATFORM_WINDOWS, false), CString(u"\\Data"));
    EXPECT_EQ(first->getInstallerVariable(0)->getValue(PLATFORM_CONTROLLERS, false), CString(u"\\Flash\\Data"));
    // OLD has its three attributes and a name, so it is still added, but `windef` and `cntrldef`
    // set no value and the lookup gives an empty text.
    EXPECT_EQ(first->getInstallerVariable(1)->getValue(PLATFORM_WINDOWS, false), CString());
    EXPECT_TRUE(first->getInstallerVariable(2)->isPersistent());
    // PORT has COM1 for Wm6 and COM3 for Windows under `user="current"`; passing true asks for the
    // current user's value.
    EXPECT_EQ(first->getInstallerVariable(2)->getValue(PLATFORM_WINDOWS, true), CString(u"COM3"));
    EXPECT_EQ(first->getInstallerVariable(3)->getName(), CString(u"ADDON"));

    EXPECT_EQ(bulletin.getVersion(1)->getFullInstallerCount(), 2);  // no target mask: not added
    // The second version has no features, and the language ids are collected from features.
    EXPECT_EQ(bulletin.getVersion(1)->getLanguageIdCount(), 0);
}

TEST(UpdateBulletin, FeaturesKeepTheirOrderWithoutSorting)
{
    UpdateBulletin bulletin;
    ASSERT_TRUE(parseBulletinXml(bulletin, bulletinBytes(kBulletin), kLocation, false, false));
    // b is the first feature in the document, whereas the sorted fixture begins with C.
    EXPECT_EQ(bulletin.getFirstVersion()->getFeature(0)->getName(), CString(u"b"));
}

TEST(UpdateBulletin, Queries)
{
    const UpdateBulletin bulletin = parsedFixture();
    // Its list holds two installers, both for the controller: entry 0 is Full for K7WinCE and Wm6,
    // entry 1 is Web for K7WinCE only. The indexes expected below refer to these.
    const BulletinVersion& second = *bulletin.getVersion(1);
    const auto controller = static_cast<std::int32_t>(InstallerPlat::Controller);
    const auto pc = static_cast<std::int32_t>(InstallerPlat::PC);
    const auto full = static_cast<std::int32_t>(InstallerType::Full);
    const auto web = static_cast<std::int32_t>(InstallerType::Web);
    // The rows show the order of preference among the entries that cover the target: platform and
    // type together, then platform alone, then type alone. `exact` says that the platform matched,
    // even if the type did not: controller with Both gives entry 0 and true, while PC with Web
    // gives entry 1 and false.
    struct Case {
        const char* name;
        std::int32_t platform, type;
        PlatformId target;
        bool found;
        int index;
        bool exact;
    } cases[] = {
            {"platform and type", controller, web, PLATFORM_K7WINCE, true, 1, true},
            {"platform only, first of equals", controller, static_cast<std::int32_t>(InstallerType::Both),
             PLATFORM_K7WINCE, true, 0, true},
            {"type only", pc, full, PLATFORM_K7WINCE, true, 0, false},
            {"type only, second entry", pc, web, PLATFORM_K7WINCE, true, 1, false},
            {"target narrows the entries", controller, web, PLATFORM_WM6, true, 0, true},
            {"no entry for the target", controller, full, PLATFORM_WIN32, false, 0, false},
            {"group All needs every bit", controller, full, PLATFORM_ALL, false, 0, false},
            {"a group without a bit takes every entry", controller, web, PLATFORM_WINDOWS, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with values that no row expects, so a call that leaves them untouched
        // fails. That includes the rows without a match, where index 0 and false must still be
        // written.
        int index = -1;
        bool exact = !c.exact;
        EXPECT_EQ(second.findInstaller(c.platform, c.type, c.target, index, exact), c.found);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(exact, c.exact);
    }

    // The first version is the one installed: its installer is never offered.
    EXPECT_FALSE(bulletin.findVersionWithInstaller(controller, full, PLATFORM_MX71));
    // Versions 1 and 2 both carry a full controller installer for K7WinCE; the search starts at
    // the second version and so finds that one.
    EXPECT_EQ(bulletin.findVersionWithInstaller(controller, full, PLATFORM_K7WINCE), bulletin.getVersion(1));
    // Version 2 has nothing for Win32, so the search goes on to version 3.
    EXPECT_EQ(bulletin.findVersionWithInstaller(pc, full, PLATFORM_WIN32), bulletin.getVersion(2));
    UpdateBulletin single;
    // With one version there is nothing after the installed one, so the query below finds nothing
    // although this version has a matching installer.
    single.addVersion(bulletin.getFirstVersion());
    EXPECT_FALSE(single.hasSeveralVersions());
    EXPECT_FALSE(single.findVersionWithInstaller(controller, full, PLATFORM_K7WINCE));

    std::shared_ptr<Feature> oneFeature = Feature::create(u"f");
    oneFeature->setPlatformMask(platformMaskFromId(PLATFORM_WM6));
    std::shared_ptr<Feature> everywhere = Feature::create(u"g");
    // Status 0 offers both features, 1 only the one that is not tied to a platform, 2 and 3
    // neither. `everywhere` keeps the mask it was created with, which counts as all platforms.
    struct Offer {
        std::int32_t status;
        bool onePlatform, allPlatforms;
    } offers[] = {{0, true, true}, {1, false, true}, {2, false, false}, {3, false, false}};
    for (const Offer& o : offers) {
        SCOPED_TRACE(o.status);
        EXPECT_EQ(isOfferedUnderStatus(o.status, *oneFeature), o.onePlatform);
        EXPECT_EQ(isOfferedUnderStatus(o.status, *everywhere), o.allPlatforms);
    }
}

TEST(UpdateBulletin, LocationsResolveAgainstTheBulletinFolder)
{
    struct Case {
        const char16_t* bulletin;
        const char16_t* url;
        const char16_t* resolved;
    } cases[] = {
            {u"http://h.invalid/a/b.xml", u"x\\y.kxf", u"http://h.invalid/a/x/y.kxf"},
            {u"http://h.invalid/a/b.xml", u"../y.kxf", u"http://h.invalid/y.kxf"},
            {u"http://h.invalid/a/b.xml", u"HtTp://other/z", u"HtTp://other/z"},
            {u"\\Storage\\upd\\b.xml", u"p\\q.kxf", u"/Storage/upd/p/q.kxf"},
            {u"b.xml", u"p\\q.kxf", u"p/q.kxf"},
            {u"http://h.invalid/a/b.xml", u"http:/", u"http://h.invalid/a/http:/"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // The rows have no names, so the trace gives the row number, counted from 0.
        SCOPED_TRACE(i);
        EXPECT_EQ(resolveBulletinUrl(c.bulletin, c.url), CString(c.resolved));
    }
}

namespace {

// With an empty body this is a document the reader accepts (the row "one version" below), so a
// refusal of a wrapped element comes from that element.
std::string inVersion(const std::string& body)
{
    return "<Bulletin><Version Ver=\"1\">" + body + "</Version></Bulletin>";
}

// Nests the features inside one another rather than side by side. Each carries three attributes,
// the fewest a Feature is accepted with, so that only the depth can decide; 1000 levels pass and
// 1001 do not.
std::string nestedFeatures(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<Feature Name=\"f\" Prompt=\"\" ReqSpace=\"0\">";
    for (int i = 0; i < depth; ++i)
        text += "</Feature>";
    return inVersion(text);
}

}  // namespace

TEST(UpdateBulletin, ReaderEdgeCases)
{
    // Feature, InstallerLanguage and UserFolder are refused with two attributes, while the fixture
    // has them accepted with three. Three are not enough by themselves: a Feature without `Name`
    // or a UserFolder with `nam` is refused too. The position also counts, since
    // `InstallerVersion` behind another attribute and a merge project's `name` in second place are
    // refused. Rows with an extra `<Version Ver="1"/>` carry it so that the lack of a version
    // cannot be the cause of the refusal.
    struct Case {
        const char* name;
        std::string document;
        // Decides only about the attribute `InstallerVer`: the two rows that use it have the same
        // document and differ in this flag and the result.
        bool acceptInstallerVer;
        bool accepted;
    } cases[] = {
            {"status only", "<Bulletin><BulletinStatus>Rejected</BulletinStatus></Bulletin>", false, false},
            {"one version", inVersion(""), false, true},
            {"version without attributes", "<Bulletin><Version></Version></Bulletin>", false, false},
            {"version without Ver", "<Bulletin><Version RevNum=\"1\"/></Bulletin>", false, false},
            {"version with a bad Ver", "<Bulletin><Version Ver=\"1.a\"/></Bulletin>", false, false},
            {"version with a bad RevNum", "<Bulletin><Version Ver=\"1\" RevNum=\"x\"/></Bulletin>", false, false},
            {"release notes outside a version", "<Bulletin><ReleaseNotes>x</ReleaseNotes></Bulletin>", false, false},
            {"full installer with two attributes", inVersion("<FullInstaller inst-platform=\"PC\" url=\"x\"/>"), false,
             false},
            {"full installer outside a version",
             "<Bulletin><FullInstaller prog-platform-mask=\"Wm6\" inst-platform=\"PC\" inst-type=\"Full\"/>"
             "<Version Ver=\"1\"/></Bulletin>",
             false, false},
            {"feature with two attributes", inVersion("<Feature Name=\"a\" Prompt=\"\"/>"), false, false},
            {"feature without a name", inVersion("<Feature Prompt=\"\" ReqSpace=\"0\" Digest=\"\"/>"), false, false},
            {"feature outside a version",
             "<Bulletin><Feature Name=\"a\" Prompt=\"\" ReqSpace=\"0\"/><Version Ver=\"1\"/></Bulletin>", false, false},
            {"component feature before any feature", inVersion("<ComponentFeature>x</ComponentFeature>"), false, false},
            {"empty installer inside a version",
             inVersion("<EmptyInstaller revision=\"1\" platform=\"Wm6\" size=\"1\" url=\"x\"/>"), false, false},
            {"empty installer without revision",
             "<Bulletin><EmptyInstaller platform=\"Wm6\" size=\"1\" url=\"x\"/><Version Ver=\"1\"/></Bulletin>", false,
             false},
            {"empty installer for no platform",
             "<Bulletin><EmptyInstaller revision=\"1\" platform=\"Amiga\"/><Version Ver=\"1\"/></Bulletin>", false,
             false},
            {"empty installer without a location",
             "<Bulletin><EmptyInstaller revision=\"1\" platform=\"Wm6\" url=\"\"/><Version Ver=\"1\"/></Bulletin>",
             false, true},
            {"installer language inside a version",
             inVersion("<InstallerLanguage localeID=\"1\" digest=\"\" url=\"x\"/>"), false, false},
            {"installer language with two attributes",
             "<Bulletin><InstallerLanguage localeID=\"1\" url=\"x\"/><Version Ver=\"1\"/></Bulletin>", false, false},
            {"InstallerVer refused", "<Bulletin><Installer InstallerVer=\"1.0\"/><Version Ver=\"1\"/></Bulletin>",
             false, false},
            {"InstallerVer accepted", "<Bulletin><Installer InstallerVer=\"1.0\"/><Version Ver=\"1\"/></Bulletin>",
             true, true},
            {"installer version not first", "<Bulletin><Installer a=\"\" InstallerVersion=\"1\"/></Bulletin>", false,
             false},
            {"installer version invalid", "<Bulletin><Installer InstallerVersion=\"one\"/></Bulletin>", false, false},
            {"user folder with two attributes", inVersion("<UserFolder name=\"a\" defWindows=\"b\"/>"), false, false},
            {"user folder outside a version",
             "<Bulletin><UserFolder name=\"a\" defWindows=\"b\" defController=\"c\"/></Bulletin>", false, false},
            {"user folder without a name", inVersion("<UserFolder nam=\"a\" defWindows=\"b\" defController=\"c\"/>"),
             false, false},
            {"installer variable without a name", inVersion("<InstallerVariable persistent=\"yes\"/>"), false, false},
            {"installer variable inside another",
             inVersion("<InstallerVariable name=\"a\"><InstallerVariable name=\"b\"/></InstallerVariable>"), false,
             false},
            {"installer variable open at the version's end",
             inVersion("<InstallerVariable name=\"v\"><Version Ver=\"2\"></Version></InstallerVariable>"), false,
             false},
            {"definition for no platform",
             inVersion("<InstallerVariable name=\"a\"><Definition platform=\"Amiga\">x</Definition>"
                       "</InstallerVariable>"),
             false, false},
            {"definition outside a variable", inVersion("<Definition platform=\"Wm6\">x</Definition>"), false, false},
            {"merge project without a name first", inVersion("<MergeProject title=\"a\" name=\"b\"/>"), false, false},
            {"merge project outside a version", "<Bulletin><MergeProject name=\"a\"/></Bulletin>", false, false},
            {"truncated", std::string(kBulletin).substr(0, 900), false, false},
            {"wrongly nested", "<Bulletin><Version Ver=\"1\"></Bulletin></Version>", false, false},
            {"features 1000 deep", nestedFeatures(1000), false, true},
            {"features 1001 deep", nestedFeatures(1001), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew before each parse, so that the check for a logged reason concerns this row
        // and not an earlier one.
        LogTail log;
        // A fresh object for each row is needed because a refused parse leaves behind what it had
        // read.
        UpdateBulletin bulletin;
        EXPECT_EQ(parseBulletinXml(bulletin, bulletinBytes(c.document), kLocation, true, c.acceptInstallerVer),
                  c.accepted);
        // Only a refusal must leave a text in the log; what an accepted document logs is not
        // checked.
        if (!c.accepted) {
            EXPECT_FALSE(log.text().empty()) << "no reason logged";
        }
    }
    UpdateBulletin bulletin;
    // Input without any bytes is refused as well. The same object is then used for the next
    // document, so the count of 2 at the end also shows that this call added no version.
    EXPECT_FALSE(parseBulletinXml(bulletin, {}, kLocation, true, false));

    // A refused bulletin keeps what was read before the refusal; callers discard it.
    EXPECT_FALSE(parseBulletinXml(bulletin,
                                  bulletinBytes("<Bulletin><Version Ver=\"1\"/><Version Ver=\"2\"><EmptyInstaller "
                                                "revision=\"1\" platform=\"Wm6\"/></Version></Bulletin>"),
                                  kLocation, true, false));
    // The second version was still open when the EmptyInstaller inside it stopped the reading, yet
    // it is counted: a version joins the bulletin before its end tag is reached.
    EXPECT_EQ(bulletin.getVersionCount(), 2);
}
