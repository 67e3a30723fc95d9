// The update report: the newer version with its installer, one element per reported name with
// the latest node's data and the highest change kind, well-formed for xmllint; and the newer
// installer taken from the bulletin for the run's self-update.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "kxcore/DeviceFixture.h"
#include "source/kx/core/bulletin/BulletinVersion.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/core/model/entries/Feature.h"
#include "source/kx/core/model/project/InstallData.h"
#include "source/kx/instlogic/controller/InstallerController.h"
#include "source/kx/instlogic/controller/WizardPages.h"
#include "source/kx/instlogic/engine/InstalledLog.h"
#include "source/kx/instlogic/update/UpdateInfo.h"

namespace {

// Builds small projects and bulletins and checks the XML report made from them, the test for a
// newer version, and the switch of the wizard to a newer installer. SetUp gives the project a
// platform, a name, version 1.0 and English as the installed language; node() adds features and
// offerVersion() attaches a bulletin. Later calls on the controller are judged against that state,
// so a test that changes the version or the bulletin changes the answer of the calls after it.
class UpdateInfoTest : public ::testing::Test {
protected:
    // The & in the program name is there to show escaping in the report. The language in the
    // installed log, 1033, is the one a bulletin version must offer to count as newer.
    void SetUp() override
    {
        controller.setTargetPlatform(PLATFORM_WIN32);
        controller.getInstallData()->getProperties().setProgramName(u"My & Prog");
        controller.getInstallData()->getProperties().setProgramVersion(u"1.0");
        controller.getInstalledLog()->setLanguage(1033, u"English");
    }
    std::shared_ptr<Feature> node(const std::shared_ptr<Feature>& parent, const char16_t* name, const char16_t* prompt,
                                  int state, std::int64_t seconds, const char16_t* digest)
    {
        auto feature = Feature::create(name);
        feature->setPrompt(prompt);
        feature->setSelectionState(state);
        feature->setTimestamp(Timestamp(seconds));
        feature->setDigest(digest);
        // The description repeats the node's own name, so a report line shows which of several
        // merged nodes supplied its data.
        feature->setDescription(CString(u"about ") + name);
        EXPECT_TRUE(parent->addSubFeature(feature));
        return feature;
    }
    // A bulletin whose second version, 2.0, has an installer of this configuration.
    void offerVersion(const char* languages)
    {
        auto bulletin = std::make_shared<UpdateBulletin>();
        // Version 1.0 equals the program's own version and has no installer, so only 2.0 can be
        // the offer.
        bulletin->addVersion(std::make_shared<BulletinVersion>(VersionNumber(u"1.0"), VersionNumber()));
        auto next = std::make_shared<BulletinVersion>(VersionNumber(u"2.0"), VersionNumber());
        next->setReleaseNotes(u"Faster <and> better");
        BulletinFullInstaller installer;
        installer.url = u"http://127.0.0.1/updates/setup2.exe";
        installer.size = 123456;
        next->addFullInstaller(installer);
        // Only the exact text "de" leaves English out; any other argument offers both 1031 and
        // 1033.
        next->setLanguageIds(std::string(languages) == "de" ? std::vector<std::uint16_t> {1031}
                                                            : std::vector<std::uint16_t> {1031, 1033});
        bulletin->addVersion(next);
        controller.setUpdateBulletin(bulletin);
    }
    std::string report(bool updateManager)
    {
        std::vector<std::uint8_t> bytes;
        controller.buildUpdateInfoXml(updateManager, bytes);
        return std::string(bytes.begin(), bytes.end());
    }

    DeviceFixture device;
    std::shared_ptr<LocalHal> hal = std::make_shared<LocalHal>();
    InstallerController controller {hal, hal};
};

TEST_F(UpdateInfoTest, ReportsEachNameOnceWithTheLatestDataAndTheHighestKind)
{
    const auto root = controller.getInstallData()->getFeatureRoot();
    const auto program = node(root, u"Program", u"Program", 1, 100, u"A");
    // Selecting Program gives its name the kind newinstalled. Help shares the prompt, is not
    // selected but is later, 200 against 100, so the single element takes Help's text and digest
    // and keeps Program's kind.
    controller.getSelectedFeatures().insert(program);
    node(root, u"Help", u"Program", 1, 200, u"B");  // same prompt, later, not selected
    const auto added = node(root, u"Added", u"Added", 2, 50, u"C");
    // With a platform mask and no prompt, Arm counts towards Added. Its time 60 beats 50, so Added
    // appears with Arm's description and digest.
    node(added, u"Arm", u"", 1, 60, u"D")->setPlatformMask(1);  // reported under its parent
    // A feature that is not visible is reported under the program's name, which is why "about
    // Hidden" appears beside My &amp; Prog.
    node(root, u"Hidden", u"Hidden", 1, 10, u"E")->setDisplayMode(FEATURE_NOT_VISIBLE);
    // State 0 keeps the feature out of the report, even though 300 is the latest time of all.
    node(root, u"Off", u"Off", 0, 300, u"F");
    // Without a prompt and without a platform mask the feature stands for itself and is reported
    // by its own name.
    node(root, u"NoPrompt", u"", 1, 70, u"G");

    const std::string xml = report(false);
    // The report begins with the UTF-8 byte order mark. rfind with position 0 can only match at
    // the very start.
    EXPECT_EQ(xml.rfind("\xEF\xBB\xBF", 0), 0u);
    const auto has = [&](const std::string& text) { return xml.find(text) != std::string::npos; };
    EXPECT_TRUE(
            has(R"(<feature name="Program" desc="about Help" digest="B" timestamp="200" change-type="newinstalled")"))
            << xml;
    EXPECT_TRUE(has(R"(<feature name="Added" desc="about Arm" digest="D" timestamp="60" change-type="newknown")"))
            << xml;
    EXPECT_TRUE(has(
            R"(<feature name="My &amp; Prog" desc="about Hidden" digest="E" timestamp="10" change-type="newknown")"))
            << xml;
    EXPECT_TRUE(has(R"(<feature name="NoPrompt" desc="about NoPrompt" digest="G" timestamp="70")")) << xml;
    EXPECT_FALSE(has("about Off"));
    // No bulletin has been set, so there is no newer version to report.
    EXPECT_FALSE(has("newversion"));
    EXPECT_FALSE(has("Update manager"));
    // The extra element for the update manager depends only on the flag, as the same project
    // without it has none.
    EXPECT_TRUE(report(true).find(R"(name="Update manager" desc="" digest="1")") != std::string::npos);
}

TEST_F(UpdateInfoTest, NewerVersionInTheInstalledLanguageIsReportedAndWellFormed)
{
    offerVersion("de,en");
    EXPECT_TRUE(hasNewerVersion(controller.getUpdateBulletin().get(), controller));
    device.makeFolder(u"\\out");
    EXPECT_TRUE(controller.writeUpdateInfo(true, u"\\out"));
    const std::string xml = device.read(u"\\out\\update_info.xml");
    EXPECT_NE(xml.find(R"(<newversion ver="2.0")"), std::string::npos) << xml;
    // The release notes hold <and>, which would open an element if it were written without
    // escaping.
    EXPECT_NE(xml.find("Faster &lt;and&gt; better"), std::string::npos) << xml;
    // xmllint works on the host's copy of the file and returns 0 only for a well-formed document.
    // It has to be installed, or this check fails.
    const std::string command = "xmllint --noout '" + device.host(u"\\out\\update_info.xml").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    // The version is still 2.0, newer than 1.0, but its only language is 1031 while 1033 is
    // installed.
    offerVersion("de");  // not in the installed language
    EXPECT_FALSE(hasNewerVersion(controller.getUpdateBulletin().get(), controller));
    // The language fits again in this offer, so the equal version 2.0 is the sole reason for the
    // refusal.
    controller.getInstallData()->getProperties().setProgramVersion(u"2.0");
    offerVersion("de,en");  // not newer
    EXPECT_FALSE(hasNewerVersion(controller.getUpdateBulletin().get(), controller));
}

TEST_F(UpdateInfoTest, SelfUpdateTakesTheOfferedInstaller)
{
    CString name;
    std::uint64_t size = 0;
    EXPECT_FALSE(controller.getNewInstallerNameAndSize(name, size));
    // Without a bulletin the call must leave the wizard mode alone; the same call after the offer
    // switches it.
    controller.prepareInstallerUpdate(u"\\Temp\\setup.exe");
    EXPECT_NE(controller.getWizardMode(), WIZARD_MODE_NEWER_INSTALLER);

    offerVersion("de,en");
    EXPECT_TRUE(controller.getNewInstallerNameAndSize(name, size));
    // The name is the last part of the installer's address.
    EXPECT_EQ(name, CString(u"setup2.exe"));
    EXPECT_EQ(size, 123456u);
    controller.prepareInstallerUpdate(u"\\Temp\\setup.exe");
    EXPECT_EQ(controller.getWizardMode(), WIZARD_MODE_NEWER_INSTALLER);
    CString url, path;
    std::uint32_t stored = 0;
    // The download hands back the address and size from the bulletin together with the local path
    // given to prepareInstallerUpdate. The size is 32 bits wide here and 64 bits in
    // getNewInstallerNameAndSize.
    controller.getInstallerUpdateDownload(url, stored, path);
    EXPECT_EQ(url, CString(u"http://127.0.0.1/updates/setup2.exe"));
    EXPECT_EQ(stored, 123456u);
    EXPECT_EQ(path, CString(u"\\Temp\\setup.exe"));
}

}  // namespace
