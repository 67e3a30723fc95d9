// Administrative data: written, judged by xmllint and read back to the same values; the reading
// rules of older files; damaged and hostile files and the start-up failure each one gives; a
// failed save that leaves the previous file as it was.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/PeerProgram.h"
#include "kxinstlogic/ArchiveTestSupport.h"
#include "source/kx/core/hal/LocalHal.h"
#include "source/kx/instlogic/controller/AdminData.h"

namespace {

// A UTF-8 byte-order mark followed by the XML declaration. It is the prefix of the hand-made
// documents and also the exact start that writeXml must produce, so a change to the writer's first
// line has to be repeated here. The escape \xBF ends at the '<' because that is no hex digit; a
// letter from a to f in its place would be taken into the escape.
const std::string kDeclaration = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

// Puts the body inside the root element, so that a case spells out only the elements it is about.
// The bytes are copied without a terminating zero, because parse gets its length from the vector.
std::vector<BYTE> documentBytes(const std::string& body)
{
    const std::string text = kDeclaration + "<AdministrativeData>\n" + body + "\n</AdministrativeData>\n";
    return std::vector<BYTE>(text.begin(), text.end());
}

// Added to the cases about other elements, so that a refusal there comes from the element under
// test and not from the revision check. Mode 3 and page 9 differ from the defaults 1 and 2, which
// lets the "revision 40" case prove that both attributes were read.
const std::string kRebootInfo = "<RebootInfo Revision=\"40\" WizardMode=\"3\" StartingPage=\"9\"/>";

// The variable comes back without a value; filledData adds the values for each platform itself.
std::shared_ptr<InstallerVariable> variable(const char16_t* name, bool persistent)
{
    auto v = std::make_shared<InstallerVariable>();
    v->setName(name);
    v->setPersistent(persistent);
    return v;
}

// Builds the object that the round-trip, truncation and save tests share. Language 1031, online
// features off and reboot info 4 and 9 differ from the defaults 1033, on, 1 and 2, so a value lost
// on the way shows up as a difference instead of being hidden by a default.
AdminData filledData(std::shared_ptr<HalInterface> hal)
{
    AdminData data(std::move(hal));
    data.setLanguage(1031);
    data.setTethered(true);
    data.setTargetPlatform(PLATFORM_K7WINCE);
    // The ampersand and angle brackets have to be escaped in XML. Written raw, they would fail
    // xmllint or come back as a different path.
    data.setTargetFolder(u"\\Storage Card\\Programs & <Field>");
    data.setWipeOldInstallation(true);
    data.setForAnyone(true);
    data.setUseOnlineFeature(false);
    data.setRevertToPreviousRevision(true);
    // The quotation marks in the path would end a quoted attribute value early if they were
    // written unescaped.
    data.setFullBackup(true, u"\\Storage Card\\Backup \"1\".7z");
    data.setRebootInfo(4, 9);
    data.addFeature(u"Main\\Maps");
    // Two characters outside ASCII, each of them two bytes in UTF-8, so a conversion that keeps
    // only single bytes breaks this name.
    data.addFeature(u"Main\\Ünits ©");
    auto first = variable(u"DataFolder", true);
    // Two values that differ in platform, flag and text: the file must keep them apart and bring
    // back the flag of each.
    first->setValue(PLATFORM_K7WINCE, false, u"\\Data");
    first->setValue(PLATFORM_WINDOWS, true, u"C:\\Users\\Data");
    data.add(first);
    // This variable is not persistent, yet expectSameValues compares the count and the flag, so
    // the file has to carry it too.
    auto second = variable(u"Scratch", false);
    second->setValue(PLATFORM_ALL, false, u"x");
    data.add(second);
    return data;
}

// Compares through the public getters. The ASSERT lines leave only this helper when they fail; the
// calling test carries on after it.
void expectSameValues(const AdminData& read, const AdminData& written)
{
    EXPECT_EQ(read.getLanguage(), written.getLanguage());
    EXPECT_EQ(read.isTethered(), written.isTethered());
    EXPECT_EQ(read.getTargetPlatform(), written.getTargetPlatform());
    EXPECT_EQ(read.getTargetFolder(), written.getTargetFolder());
    EXPECT_EQ(read.getWipeOldInstallation(), written.getWipeOldInstallation());
    EXPECT_EQ(read.isForAnyone(), written.isForAnyone());
    EXPECT_EQ(read.getUseOnlineFeature(), written.getUseOnlineFeature());
    EXPECT_EQ(read.getRevertToPreviousRevision(), written.getRevertToPreviousRevision());
    // Not a comparison with the written object: whatever is read back has to be not offline.
    EXPECT_FALSE(read.isOffline());
    bool restoreRead = false, restoreWritten = false;
    CString pathRead, pathWritten;
    read.getFullBackup(restoreRead, pathRead);
    written.getFullBackup(restoreWritten, pathWritten);
    EXPECT_EQ(restoreRead, restoreWritten);
    EXPECT_EQ(pathRead, pathWritten);
    int modeRead = 0, pageRead = 0, modeWritten = 0, pageWritten = 0;
    read.getRebootInfo(modeRead, pageRead);
    written.getRebootInfo(modeWritten, pageWritten);
    EXPECT_EQ(modeRead, modeWritten);
    EXPECT_EQ(pageRead, pageWritten);
    // Must be an ASSERT, since the loop below indexes both objects with the count of the first.
    // The same holds for the variable count.
    ASSERT_EQ(read.getFeatureCount(), written.getFeatureCount());
    for (int i = 0; i < read.getFeatureCount(); ++i)
        EXPECT_EQ(read.getFeature(i), written.getFeature(i));
    ASSERT_EQ(read.count(), written.count());
    for (int i = 0; i < read.count(); ++i) {
        EXPECT_EQ(read.at(i)->getName(), written.at(i)->getName());
        EXPECT_EQ(read.at(i)->isPersistent(), written.at(i)->isPersistent());
        // Compares the whole collection of values, so a missing, extra or changed platform value
        // fails here.
        EXPECT_EQ(read.at(i)->values(), written.at(i)->values());
    }
}

class AdminDataTest : public ::testing::Test {
protected:
    // Has to stay declared before hal, because members are initialised in order of declaration and
    // hal is copied from this one.
    ArchiveDevice device;
    std::shared_ptr<LocalHal> hal = device.hal;

    // Loads the device file; the start-up failure it gives, 0 when it loaded.
    int loadCode(const CString& path, AdminData& data)
    {
        // When load fails, this flag decides between the two codes: ADMIN_DATA_NOT_READABLE for a
        // missing, empty or folder path, ADMIN_DATA_INCOMPATIBLE for content that is not a
        // complete document of ours.
        bool invalid = true;
        if (data.load(path, invalid))
            return 0;
        return adminDataFailureCode(invalid);
    }
};

TEST_F(AdminDataTest, WrittenFileIsWellFormedAndReadsBackToTheSameValues)
{
    const AdminData written = filledData(hal);
    const CString path = getPreviousSettingsPath(u"\\Program Files\\Deploy");
    // The file name is joined with a forward slash although the folder uses backslashes. Both
    // spellings lead to the same device file, as the xmllint call below depends on it.
    EXPECT_EQ(path, CString(u"\\Program Files\\Deploy/PreviousSettings.xml"));
    // The folder is made first because save does not create it; the last test pins that a missing
    // folder makes save fail.
    device.mkdir("Program Files/Deploy");
    ASSERT_TRUE(written.save(path));

    // A parser independent of our own. If writer and reader shared the same mistake, the round
    // trip below would still pass, but this check would not.
    const PeerResult lint =
            runPeer({"xmllint", "--noout", device.host("Program Files/Deploy/PreviousSettings.xml").string()});
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    // The content goes through a ".tmp" file beside the target, which must be gone after a
    // successful save.
    EXPECT_FALSE(device.exists("Program Files/Deploy/PreviousSettings.xml.tmp"));

    AdminData read(hal);
    ASSERT_EQ(loadCode(path, read), 0);
    expectSameValues(read, written);
}

TEST_F(AdminDataTest, DefaultObjectWritesItsDefaultsAndReadsThemBack)
{
    const AdminData written(hal);
    std::vector<BYTE> bytes;
    written.writeXml(bytes);
    const std::string text(bytes.begin(), bytes.end());
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test.
    EXPECT_EQ(text.rfind(kDeclaration, 0), 0u);
    // The defaults are spelled out as text, because the comparison below would also pass if writer
    // and reader changed a default together.
    for (const char* piece : {"<Language>1033</Language>", "UseOnlineFeature=\"Yes\"", "Revision=\"40\"",
                              "WizardMode=\"1\"", "StartingPage=\"2\"", "TargetPlatform=\"Unknown\""})
        EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;

    AdminData read(hal);
    ASSERT_TRUE(read.parse(bytes));
    expectSameValues(read, written);
    // "Unknown" is accepted as a platform here and gives PLATFORM_UNKNOWN, whereas the name "Mars"
    // in a variable's definition makes the document invalid.
    EXPECT_EQ(read.getTargetPlatform(), PLATFORM_UNKNOWN);
}

// The rules by which files of earlier runs are read, each pinned on the smallest document.
TEST_F(AdminDataTest, ReadingRules)
{
    // The check is left null where only acceptance or refusal matters.
    struct Case {
        const char* name;
        std::string body;
        bool valid;
        std::function<void(const AdminData&)> check;
    };
    // Makes the check for the platform cases. A destination of "Unknown" gives way to the platform
    // in RebootInfo, while a known one such as "Win32" wins over "Wm6" whichever element comes
    // first.
    const auto platform = [](PlatformId expected) {
        return [expected](const AdminData& d) { EXPECT_EQ(d.getTargetPlatform(), expected); };
    };
    // In the language case 66567 is 65536 + 1031, so keeping the low 16 bits leaves 1031.
    const Case cases[] = {
            {"revision 40", kRebootInfo, true,
             [](const AdminData& d) {
                 // Both start at 0, a value that neither the document nor the defaults give, so
                 // the getter must really fill them in.
                 int mode = 0, page = 0;
                 d.getRebootInfo(mode, page);
                 EXPECT_EQ(mode, 3);
                 EXPECT_EQ(page, 9);
             }},
            {"revision 39", "<RebootInfo Revision=\"39\"/>", false, nullptr},
            {"revision 41", "<RebootInfo Revision=\"41\"/>", false, nullptr},
            {"no revision", "<RebootInfo WizardMode=\"3\"/>", false, nullptr},
            {"reboot info without attributes", "<RebootInfo/>", false, nullptr},
            {"reboot info defaults", "<RebootInfo Revision=\"40\"/>", true,
             [](const AdminData& d) {
                 // The same 1 and 2 that a default object writes as WizardMode and StartingPage.
                 int mode = 0, page = 0;
                 d.getRebootInfo(mode, page);
                 EXPECT_EQ(mode, 1);
                 EXPECT_EQ(page, 2);
             }},
            {"destination with two attributes", "<Destination IsTethered=\"Yes\" TargetDir=\"\\a\"/>" + kRebootInfo,
             false, nullptr},
            {"destination with three attributes: the rest take defaults",
             "<Destination IsTethered=\"Yes\" TargetDir=\"\\a\" Other=\"1\"/>" + kRebootInfo, true,
             [](const AdminData& d) {
                 // The number of attributes counts, not their names: two are refused, but a third
                 // one called "Other" makes the element acceptable. The other Destination cases
                 // therefore carry three attributes as well.
                 EXPECT_TRUE(d.isTethered());
                 EXPECT_EQ(d.getTargetFolder(), CString(u"\\a"));
                 EXPECT_FALSE(d.getWipeOldInstallation());
                 EXPECT_FALSE(d.isForAnyone());
                 EXPECT_EQ(d.getTargetPlatform(), PLATFORM_UNKNOWN);
             }},
            {"destination flags need \"Yes\" exactly",
             "<Destination IsTethered=\"yes\" WipeOldInst=\"yes\" IsForAnyone=\"YES\"/>" + kRebootInfo, true,
             [](const AdminData& d) {
                 // These three flags respect case: "yes" and "YES" both read as false.
                 EXPECT_FALSE(d.isTethered());
                 EXPECT_FALSE(d.getWipeOldInstallation());
                 EXPECT_FALSE(d.isForAnyone());
             }},
            {"misc without UseOnlineFeature", "<Misc RevertToPreviousRevision=\"YES\"/>" + kRebootInfo, true,
             [](const AdminData& d) {
                 // A missing UseOnlineFeature means true, and "YES" counts as yes: unlike the
                 // Destination flags, those of Misc ignore case.
                 EXPECT_TRUE(d.getUseOnlineFeature());
                 EXPECT_TRUE(d.getRevertToPreviousRevision());
             }},
            {"misc in lower case", "<Misc UseOnlineFeature=\"yes\"/>" + kRebootInfo, true,
             [](const AdminData& d) {
                 EXPECT_TRUE(d.getUseOnlineFeature());
                 EXPECT_FALSE(d.getRevertToPreviousRevision());
             }},
            {"misc \"No\"", "<Misc UseOnlineFeature=\"No\"/>" + kRebootInfo, true,
             [](const AdminData& d) { EXPECT_FALSE(d.getUseOnlineFeature()); }},
            {"reboot info platform fills in",
             "<Destination IsTethered=\"No\" TargetPlatform=\"Unknown\" TargetDir=\"\"/>"
             "<RebootInfo Revision=\"40\" TargetPlatform=\"Wm6\"/>",
             true, platform(PLATFORM_WM6)},
            {"destination platform wins",
             "<Destination IsTethered=\"No\" TargetPlatform=\"Win32\" TargetDir=\"\"/>"
             "<RebootInfo Revision=\"40\" TargetPlatform=\"Wm6\"/>",
             true, platform(PLATFORM_WIN32)},
            {"order does not matter: reboot info first",
             "<RebootInfo Revision=\"40\" TargetPlatform=\"Wm6\"/>"
             "<Destination IsTethered=\"No\" TargetPlatform=\"Win32\" TargetDir=\"\"/>",
             true, platform(PLATFORM_WIN32)},
            {"full backup", "<FullBackup Restore=\"yes\"/>" + kRebootInfo, true,
             [](const AdminData& d) {
                 // Both start with the opposite of what is expected, so the getter has to
                 // overwrite them; without a path in the element, the path comes back empty.
                 bool restore = false;
                 CString path(u"x");
                 d.getFullBackup(restore, path);
                 EXPECT_TRUE(restore);
                 EXPECT_TRUE(path.IsEmpty());
             }},
            {"language keeps 16 bits", "<Language>66567</Language>" + kRebootInfo, true,
             [](const AdminData& d) { EXPECT_EQ(d.getLanguage(), 1031); }},
            {"unknown elements are ignored", "<Extra a=\"1\"><Deeper/></Extra>" + kRebootInfo, true, nullptr},
            {"variable without a name", "<InstallerVariable persistent=\"yes\"></InstallerVariable>" + kRebootInfo,
             false, nullptr},
            {"definition for no platform",
             "<InstallerVariable name=\"A\"><Definition platform=\"Mars\">1</Definition></InstallerVariable>" +
                     kRebootInfo,
             false, nullptr},
            {"definition outside a variable", "<Definition platform=\"Wm6\">1</Definition>" + kRebootInfo, false,
             nullptr},
            {"variable inside a variable",
             "<InstallerVariable name=\"A\"><InstallerVariable name=\"B\"></InstallerVariable></InstallerVariable>" +
                     kRebootInfo,
             false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, so that no value of an earlier document can satisfy a later
        // check.
        AdminData data(hal);
        EXPECT_EQ(data.parse(documentBytes(c.body)), c.valid);
        // After a refusal the values are not looked at; the table makes no promise about what a
        // refused document leaves behind.
        if (c.valid && c.check)
            c.check(data);
    }

    // Another program's XML with the same elements is no administrative data.
    const std::string foreign = kDeclaration + "<data><Language>1031</Language>" + kRebootInfo + "</data>\n";
    // The elements inside are ones that are accepted elsewhere, so the refusal can come only from
    // the root's name.
    AdminData data(hal);
    EXPECT_FALSE(data.parse(std::vector<BYTE>(foreign.begin(), foreign.end())));
}

// Every file a start-up may meet, with the failure it must end with.
TEST_F(AdminDataTest, DamagedAndHostileFilesGiveTheirStartupFailures)
{
    std::vector<BYTE> good;
    filledData(hal).writeXml(good);
    const std::string goodText(good.begin(), good.end());
    // Position of the final '>' that completes the root's end tag; the truncation loop uses it as
    // its longest length.
    const size_t lastTag = goodText.rfind('>');

    // Each case lays down its own file, or none at all, and names the code expected from loadCode,
    // where 0 means loaded.
    struct Case {
        const char* name;
        std::function<void()> lay;
        int code;
    };
    const Case cases[] = {
            {"missing", [] {}, ADMIN_DATA_NOT_READABLE},
            {"empty", [&] { device.write("s.xml", ""); }, ADMIN_DATA_NOT_READABLE},
            {"a folder", [&] { device.mkdir("s.xml"); }, ADMIN_DATA_NOT_READABLE},
            {"only a byte-order mark", [&] { device.write("s.xml", "\xEF\xBB\xBF"); }, ADMIN_DATA_INCOMPATIBLE},
            {"not XML", [&] { device.write("s.xml", "PK\x03\x04 garbage"); }, ADMIN_DATA_INCOMPATIBLE},
            {"blanks only", [&] { device.write("s.xml", "\xEF\xBB\xBF \r\n"); }, ADMIN_DATA_INCOMPATIBLE},
            {"unclosed root", [&] { device.write("s.xml", "<AdministrativeData>"); }, ADMIN_DATA_INCOMPATIBLE},
            {"deep nesting",
             [&] {
                 // 20000 elements opened and none closed: the load has to come back with a failure
                 // code instead of running out of stack.
                 std::string deep;
                 for (int i = 0; i < 20000; ++i)
                     deep += "<a>";
                 device.write("s.xml", deep);
             },
             ADMIN_DATA_INCOMPATIBLE},
            {"a huge attribute count on RebootInfo",
             [&] {
                 // Revision follows 5000 unknown attributes and must still be found, so the file
                 // loads.
                 std::string tag = "<AdministrativeData><RebootInfo";
                 for (int i = 0; i < 5000; ++i)
                     tag += " a" + std::to_string(i) + "=\"1\"";
                 device.write("s.xml", tag + " Revision=\"40\"/></AdministrativeData>");
             },
             0},
            {"complete", [&] { device.write("s.xml", goodText); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left a file, a folder or nothing under this name; remove_all
        // copes with all three.
        std::filesystem::remove_all(device.host("s.xml"));
        c.lay();
        AdminData data(hal);
        EXPECT_EQ(loadCode(u"\\s.xml", data), c.code);
    }

    // Cut anywhere before the root's end tag is complete, the file is refused as not ours.
    for (size_t length = 1; length <= lastTag; length += 7) {
        SCOPED_TRACE(length);
        device.write("s.xml", goodText.substr(0, length));
        AdminData data(hal);
        EXPECT_EQ(loadCode(u"\\s.xml", data), ADMIN_DATA_INCOMPATIBLE);
    }
}

TEST_F(AdminDataTest, SaveReplacesAWholeFileOrLeavesTheOldOne)
{
    AdminData data = filledData(hal);
    // Something has to be there already, so that this save goes through replacing a file and not
    // only creating one.
    device.write("Deploy/PreviousSettings.xml", "old content");
    ASSERT_TRUE(data.save(u"\\Deploy\\PreviousSettings.xml"));
    AdminData read(hal);
    ASSERT_EQ(loadCode(u"\\Deploy\\PreviousSettings.xml", read), 0);
    expectSameValues(read, data);
    // Neither the new content's temporary file nor an ".old" copy of the replaced file may remain.
    EXPECT_FALSE(device.exists("Deploy/PreviousSettings.xml.tmp"));
    EXPECT_FALSE(device.exists("Deploy/PreviousSettings.xml.old"));

    // The new content cannot be written: the file keeps what it had.
    const std::string before = device.read("Deploy/PreviousSettings.xml");
    // A folder under the temporary name keeps save from writing its new content there.
    device.mkdir("Deploy/PreviousSettings.xml.tmp");
    // Without a changed value a wrongly successful write would produce the same bytes, and the
    // comparison below would not notice it.
    data.setLanguage(1036);
    EXPECT_FALSE(data.save(u"\\Deploy\\PreviousSettings.xml"));
    EXPECT_EQ(device.read("Deploy/PreviousSettings.xml"), before);

    // A folder in the file's place is never replaced.
    std::filesystem::remove_all(device.host("Deploy"));
    // The remove_all above also took away the ".tmp" folder. Had it stayed, save would fail
    // because of it and this case would prove nothing about the folder in the file's place.
    device.mkdir("Deploy/PreviousSettings.xml");
    EXPECT_FALSE(data.save(u"\\Deploy\\PreviousSettings.xml"));
    EXPECT_TRUE(std::filesystem::is_directory(device.host("Deploy/PreviousSettings.xml")));
    // The failed replacement has to clean up its temporary file too.
    EXPECT_FALSE(device.exists("Deploy/PreviousSettings.xml.tmp"));

    // No folder to write into.
    EXPECT_FALSE(data.save(u"\\Missing\\PreviousSettings.xml"));
}

}  // namespace
