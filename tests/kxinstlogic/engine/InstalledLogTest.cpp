// "InstalledLog.xml": the bytes a log writes, the model read back from them, the reading rules of
// older and hand-edited files, and documents that must be refused without harm.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/TestHelpers.h"
#include "kxinstlogic/LogCapture.h"
#include "platform/base/Utf8.h"
#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/core/model/content/FileComponent.h"
#include "source/kx/core/model/content/FileList.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/registry/RegistryKey.h"
#include "source/kx/core/model/registry/RegistryRoot.h"
#include "source/kx/core/model/registry/RegistryValue.h"
#include "source/kx/core/model/variables/InstallerVariable.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "zelutils/fs/TestDevice.h"

namespace {

// Fills an InstalledLog, writes it as XML bytes and checks those bytes, or a second log parsed
// from them. The round-trip, refusal, editing and file tests start from the same populated log, so
// their counts, indexes and names depend on the order in which fill() adds things. The tests
// driven by a table parse each row into a fresh log, so no row sees what another left behind. The
// last test writes through writeInstalledLogFile to an emulated device and compares the file there
// with what written() returns for the same log.
std::string text(const std::vector<BYTE>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Returns the exact bytes of writeXml, byte order mark included, so comparing two results compares
// whole documents.
std::string written(const InstalledLog& log)
{
    std::vector<BYTE> bytes;
    log.writeXml(bytes);
    return text(bytes);
}

std::string narrow(const CString& value)
{
    return platform::utf16ToUtf8Lossy(value.str());
}

// A log with every part filled: two features with trees and a registry, a licence, the log's own
// registry, pending paths and a variable.
void fill(InstalledLog& log)
{
    log.setProgramName(u"Field Maps");
    log.setProgramVersion(VersionNumber(std::vector<std::int32_t> {2, 4, 1}));
    log.setRevisionNumber(VersionNumber(std::vector<std::int32_t> {0, 0, 7}));
    log.setDailyBuild(true);
    // The ampersand and angle brackets make the writer escape text; the round-trip test looks for
    // the escaped form.
    log.setOwner(u"A & B <Surveys>");
    log.setInstalledForAllUsers(true);
    log.setTargetDir(u"\\Program Files\\Field Maps");
    log.setLanguage(1031, u"Deutsch");
    auto eula = Feature::create(u"EULA_de");
    // The digest must not be empty: parse drops a licence without one, and the round trip would
    // then lose the Eula element.
    eula->setDigest(u"0123456789ABCDEF");
    eula->setLocaleId(1031);
    log.setEula(eula);
    // Program becomes feature 0 and Maps feature 1; tests rely on these positions.
    for (const char16_t* name : {u"Program", u"Maps"}) {
        auto feature = Feature::create(name);
        feature->getContentTree()->clear();  // a new feature has an empty "<TARGETDIR>"
        auto target = FileList::create(u"<TARGETDIR>");
        auto bin = FileList::create(u"bin");
        auto file = FileComponent::create(u"maps.dll");
        file->setFlags(8);
        // bin goes in before readme.txt, so following child 0 three times from the content tree
        // passes <TARGETDIR> and bin and ends at maps.dll, whose flags are 8.
        target->addChild(bin);
        bin->addChild(file);
        target->addChild(FileComponent::create(u"readme.txt"));
        feature->addFile(target);
        auto key = RegistryKey::create(u"Software");
        feature->getRegistry()->getHive(2)->addChild(key);
        key->addChild(RegistryValue::create(u"Path", RegistryFormat::String, u"\\Program Files"));
        log.addFeature(feature);
    }
    // This key is in the log's own registry, apart from those of the features, and only in hive 1.
    // The test of addRegistryValue needs both facts: it finds Tarven under the current user and
    // misses it under the local machine.
    auto key = RegistryKey::create(u"Tarven");
    log.getRegistry()->getHive(1)->addChild(key);
    key->addChild(RegistryValue::create(u"Count", RegistryFormat::Dword, u"3"));
    // The order matters: removing index 0 later must leave b.dll.
    log.addPendingPath(u"\\Windows\\a.dll");
    log.addPendingPath(u"\\Windows\\b.dll");
    auto variable = std::make_shared<InstallerVariable>();
    variable->setName(u"DataFolder");
    variable->setValue(PLATFORM_ALL, false, u"<TARGETDIR>\\data");
    log.add(variable);
}

}  // namespace

TEST(InstalledLog, NewLogWritesItsDefaults)
{
    InstalledLog log;
    // The hex escapes for the byte order mark end at "<" because that is no hex digit; a digit or
    // a letter from A to F there would be taken into the last escape. Empty texts keep a pair of
    // tags, empty lists close themselves, and a new log writes neither a revision number nor a
    // licence.
    const std::string expected = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                 "<data>\n"
                                 " <InstallerInfo>\n"
                                 "  <Versions>\n"
                                 "   <Installer>5.1</Installer>\n"
                                 "   <MinAuto>3.0</MinAuto>\n"
                                 "  </Versions>\n"
                                 "  <Capabilities>1</Capabilities>\n"
                                 " </InstallerInfo>\n"
                                 " <InstalledProgramName></InstalledProgramName>\n"
                                 " <InstalledProgramVersion></InstalledProgramVersion>\n"
                                 " <InstalledProgramDailyBuild>No</InstalledProgramDailyBuild>\n"
                                 " <Owner></Owner>\n"
                                 " <InstalledForAllUsers>No</InstalledForAllUsers>\n"
                                 " <InstallationTargetDir></InstallationTargetDir>\n"
                                 " <Language>\n"
                                 "  <LocaleId>0</LocaleId>\n"
                                 "  <Name></Name>\n"
                                 " </Language>\n"
                                 " <Features/>\n"
                                 " <PendingRegistrations/>\n"
                                 " <InstallerVariables/>\n"
                                 "</data>\n";
    EXPECT_EQ(written(log), expected);
}

TEST(InstalledLog, WritesAWellFormedDocumentThatReadsBackTheSame)
{
    InstalledLog log;
    fill(log);
    const std::string document = written(log);
    EXPECT_NE(document.find("<InstalledProgramRevisionNumber>0.0.7</InstalledProgramRevisionNumber>"),
              std::string::npos);
    EXPECT_NE(document.find("<Eula Digest=\"0123456789ABCDEF\" LocaleId=\"1031\">EULA_de</Eula>"), std::string::npos);
    EXPECT_NE(document.find("<Owner>A &amp; B &lt;Surveys&gt;</Owner>"), std::string::npos);

    const std::string path = ::testing::TempDir() + "installed-log-peer.xml";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // xmllint opens the file. Binary mode keeps the line ends as written.
    std::ofstream(path, std::ios::binary) << document;
    // Needs xmllint on the search path; without it the command returns non-zero and the test
    // fails. EXPECT rather than ASSERT lets the file be removed either way.
    EXPECT_EQ(std::system(("xmllint --noout " + path + " 2>&1").c_str()), 0) << "xmllint refuses the document";
    std::remove(path.c_str());

    InstalledLog again;
    ASSERT_TRUE(again.parse(bytesOf(document)));
    // Equal text shows that parse lost nothing that was written. It can't show a value the writer
    // leaves out both times, so the checks below read the model itself.
    EXPECT_EQ(written(again), document);
    ASSERT_EQ(again.getFeatureCount(), 2);
    EXPECT_EQ(narrow(again.getFeature(1)->getName()), "Maps");
    const auto tree = again.getFeature(0)->getContentTree();
    ASSERT_EQ(tree->getChildCount(), 1) << document;
    EXPECT_EQ(tree->getChild(0)->getChild(0)->getChild(0)->getFlags(), 8u);
    EXPECT_EQ(again.getPendingPathCount(), 2);
    EXPECT_EQ(again.getLanguageId(), 1031);
    EXPECT_EQ(narrow(again.getEula()->getDigest()), "0123456789ABCDEF");
    EXPECT_EQ(again.count(), 1);
    EXPECT_TRUE(again.getRegistry()->hiveHasContent(1));
}

TEST(InstalledLog, KeepsTheReadingRulesOfOlderFiles)
{
    // Bodies go straight under <data>, so Installer and MinAuto are read here without the
    // InstallerInfo and Versions elements that the writer puts around them.
    const auto document = [](const std::string& body) {
        return bytesOf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<data>\n" + body + "</data>\n");
    };
    struct Case {
        const char* what;
        std::string body;
        std::function<void(const InstalledLog&)> check;
    } cases[] = {
            {"for all users only with exactly Yes", "<InstalledForAllUsers>yes</InstalledForAllUsers>",
             [](const InstalledLog& log) { EXPECT_FALSE(log.isInstalledForAllUsers()); }},
            {"for all users with Yes", "<InstalledForAllUsers>Yes</InstalledForAllUsers>",
             [](const InstalledLog& log) { EXPECT_TRUE(log.isInstalledForAllUsers()); }},
            {"daily build without case", "<InstalledProgramDailyBuild>yES</InstalledProgramDailyBuild>",
             [](const InstalledLog& log) { EXPECT_TRUE(log.isDailyBuild()); }},
            {"unreadable versions read as 5.1",
             "<Installer>5.x</Installer><MinAuto>abc</MinAuto><InstalledProgramVersion>2.-1</InstalledProgramVersion>",
             [](const InstalledLog& log) {
                 EXPECT_EQ(versionToString(log.getInstallerVersion()).str(), u"5.1");
                 // A new log has 3.0 here, so 5.1 shows that parse stored the fallback instead of
                 // leaving the field alone.
                 EXPECT_EQ(versionToString(log.getMinAutoVersion()).str(), u"5.1");
                 // One bad part spoils the whole version: "2.-1" gives 5.1, not 2.
                 EXPECT_EQ(versionToString(log.getProgramVersion()).str(), u"5.1");
             }},
            {"an unreadable revision keeps the field",
             "<InstalledProgramRevisionNumber>1.2</InstalledProgramRevisionNumber>"
             "<InstalledProgramRevisionNumber>r7</InstalledProgramRevisionNumber>",
             [](const InstalledLog& log) { EXPECT_EQ(versionToString(log.getRevisionNumber()).str(), u"1.2"); }},
            {"no capabilities read as 0", "", [](const InstalledLog& log) { EXPECT_EQ(log.getCapabilities(), 0); }},
            {"a language name before any locale takes 0", "<Language><Name>English</Name></Language>",
             [](const InstalledLog& log) {
                 EXPECT_EQ(log.getLanguageId(), 0);
                 EXPECT_EQ(narrow(log.getLanguageName()), "English");
             }},
            {"a licence without digest is not kept", "<Eula Digest=\"\" LocaleId=\"9\">E</Eula>",
             [](const InstalledLog& log) { EXPECT_EQ(log.getEula(), nullptr); }},
            {"a later feature of the same name replaces the earlier",
             "<Features><Feature Name=\"A\" Version=\"1\"/><Feature Name=\"B\"/><Feature Name=\"A\" Version=\"2\"/>"
             "</Features>",
             [](const InstalledLog& log) {
                 // Reading A, B, A gives B, A: the earlier A goes and the later one is added at
                 // the end, so it does not take over the old position.
                 ASSERT_EQ(log.getFeatureCount(), 2);
                 EXPECT_EQ(narrow(log.getFeature(0)->getName()), "B");
                 EXPECT_EQ(narrow(log.getFeature(1)->getName()), "A");
             }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledLog log;
        // A new log writes capabilities 1, so the 0 expected for an empty body comes from parse
        // and not from the constructor.
        ASSERT_TRUE(log.parse(document(c.body)));
        c.check(log);
    }
}

TEST(InstalledLog, RefusesHostileDocumentsCleanly)
{
    InstalledLog full;
    fill(full);
    const std::string good = written(full);
    std::string deep = "<data>";
    // With <data> this opens 1002 levels, and every one is closed again below, so the depth is the
    // only reason to refuse the document.
    for (int i = 0; i < 1001; ++i)
        deep += "<Features>";
    for (int i = 0; i < 1001; ++i)
        deep += "</Features>";
    deep += "</data>";
    // The 8u << 20 row holds a value of 8388608 characters and must be accepted: a long attribute
    // alone is no reason to refuse. The last row exceeds INSTALLED_LOG_MAX_BYTES by the 13 bytes
    // of its two tags.
    struct Case {
        const char* what;
        std::string document;
        bool accepted;
    } cases[] = {
            {"empty", "", false},
            {"truncated", good.substr(0, good.size() / 2), false},
            {"nested past the bound", deep, false},
            {"a file outside a folder",
             "<data><Features><Feature Name=\"A\"><Content><File Name=\"x\" "
             "Flags=\"0\"/></Content></Feature></Features>"
             "</data>",
             false},
            {"a shortcut outside a feature", "<data><Shortcut Name=\"s\" Target=\"t\"/></data>", false},
            {"a huge attribute value",
             "<data><Eula Digest=\"" + std::string(8u << 20, 'A') + "\" LocaleId=\"1\">E</Eula></data>", true},
            {"larger than any log", "<data>" + std::string(INSTALLED_LOG_MAX_BYTES, ' ') + "</data>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InstalledLog log;
        EXPECT_EQ(log.parse(bytesOf(c.document)), c.accepted);
    }
}

TEST(InstalledLog, KeepsFeaturesPendingPathsAndRegistryValues)
{
    InstalledLog log;
    fill(log);
    log.removeFeature(log.findFeature(u"Program"));
    // Removing null must change nothing; the count of 1 below covers both calls.
    log.removeFeature(nullptr);
    ASSERT_EQ(log.getFeatureCount(), 1);
    EXPECT_EQ(log.findFeature(u"Program"), nullptr);

    {
        LogCapture capture;
        // Only indexes 0 and 1 exist. The call must also leave both paths in place, which the
        // count of 1 after the next removal confirms.
        log.removePendingPath(5);
        EXPECT_TRUE(capture.has("DBGCHK")) << "an index past the end is reported";
    }
    log.removePendingPath(0);
    ASSERT_EQ(log.getPendingPathCount(), 1);
    EXPECT_EQ(narrow(log.getPendingPath(0)), "\\Windows\\b.dll");

    // Hides the function written() for the rest of this test.
    RegistryRoot written;
    auto source = RegistryKey::create(u"Tarven");
    written.getHive(1)->addChild(source);
    auto value = RegistryValue::create(u"Mode", RegistryFormat::String, u"fast");
    // The value has to hang below its key before it is passed on: addRegistryValue gets no key
    // name, so the path Tarven can only come from the value's parents.
    source->addChild(value);
    EXPECT_FALSE(log.addRegistryValue(0x80000003u, *value)) << "HKEY_USERS is no hive of the log";
    EXPECT_TRUE(log.addRegistryValue(HAL_HKEY_CURRENT_USER, *value));
    EXPECT_NE(log.getRegistry()->findKeyByPath(1, u"Tarven\\Mode"), nullptr);
    // True does not mean that something was stored. The hive is taken from the argument, not from
    // where the value hangs, and hive 2 of the log has no Tarven key, so the next check finds
    // none.
    EXPECT_TRUE(log.addRegistryValue(HAL_HKEY_LOCAL_MACHINE, *value)) << "a missing key adds nothing";
    EXPECT_EQ(log.getRegistry()->findKeyByPath(2, u"Tarven"), nullptr);
}

TEST(InstalledLog, FileIsReplacedWholeOrNotAtAll)
{
    TestDevice device("kx-installed-log");
    device.mkdir("App");
    InstalledLog log;
    fill(log);
    ASSERT_TRUE(writeInstalledLogFile(log, u"\\App\\InstalledLog.xml"));
    const std::string first = device.read("App/InstalledLog.xml");
    EXPECT_EQ(first, written(log));

    // A new owner makes the bytes differ from the first file, so the comparison below proves that
    // the file was replaced.
    log.setOwner(u"Someone else");
    ASSERT_TRUE(writeInstalledLogFile(log, u"\\App\\InstalledLog.xml"));
    EXPECT_EQ(device.read("App/InstalledLog.xml"), written(log));
    EXPECT_FALSE(device.exists("App/InstalledLog.xml.tmp"));

    // A folder in the temporary file's place makes the write fail: the old file stays whole.
    device.mkdir("App/InstalledLog.xml.tmp");
    const std::string before = device.read("App/InstalledLog.xml");
    // The log now differs from the file on the device, so a write that went through despite the
    // blocked temporary name would show up in the last comparison.
    log.setOwner(u"Third");
    EXPECT_FALSE(writeInstalledLogFile(log, u"\\App\\InstalledLog.xml"));
    EXPECT_EQ(device.read("App/InstalledLog.xml"), before);
}
