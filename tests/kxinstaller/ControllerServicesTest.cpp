// The services the setup program gives the controller, seen through what the controller does with
// them: the target's earlier CAB installation or another program's installation planned for
// removal while the wizard mode is decided, and the bulletin kept for a relaunch taken back with
// its downloads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kxinstlogic/controller/ControllerTestSupport.h"
#include "source/kx/core/bulletin/UpdateBulletin.h"
#include "source/kx/installer/ControllerServices.h"
#include "source/kx/instlogic/archive/ItemMap.h"
#include "source/kx/instlogic/maintenance/AppsCabUninstaller.h"
#include "source/kx/instlogic/maintenance/UninstallProgramOperation.h"

namespace {

// The ".unload" file the device's CAB installer leaves for a program; its file list is UTF-16.
void writeUnloadFile(const ControllerDevice& device, const char16_t* name)
{
    // The content is the same in every case; only the file's name ties it to a provider and
    // program.
    const std::u16string list = u"[Files]\n0\n \\Program Files\\Field Maps\n maps.exe\n";
    std::string bytes;
    // Low byte first and no byte order mark: '[' becomes 5B 00.
    for (const char16_t c : list) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    device.write((std::u16string(u"\\Windows\\") + name).c_str(), bytes);
}

// Gives the project its CAB provider and program name, and a former provider only when one is
// passed; with an empty string that property is never set. A failed ASSERT here leaves just this
// helper, and the calling test goes on.
void setCabNames(InstallerController& controller, const char16_t* oldProvider)
{
    auto& properties = controller.getInstallData()->getProperties();
    ASSERT_TRUE(properties.setValue(ProjectProperty::CabProvider, u"Tarven"));
    ASSERT_TRUE(properties.setValue(ProjectProperty::CabProgramName, u"Field Maps"));
    if (*oldProvider != u'\0') {
        ASSERT_TRUE(properties.setValue(ProjectProperty::OldMobileCabProvider, oldProvider));
    }
}

}  // namespace

// Puts each case's traces of earlier installations on a fresh device, lets the controller
// initialize and prepare for its target, then checks the wizard mode together with the pending
// operations. Both are checked because one does not settle the other: WIZARD_MODE_CHANGE appears
// once with a CAB removal and once with nothing planned, and WIZARD_MODE_NEW_INSTALL once with a
// program removal.
TEST(ControllerServices, EarlierInstallationsOfTheTargetArePlannedForRemoval)
{
    enum class Planned { Nothing, CabRemoval, ProgramRemoval };
    struct Case {
        const char* what;
        PlatformId platform;
        const char16_t* oldProvider;  // the project's former CAB provider, or empty
        const char16_t* unloadFile;   // in "\Windows", or empty
        // Null, not empty, means that no installed log is written; the version is used only when a
        // program is given.
        const char16_t* installed;    // the installed log's program and version, or none
        const char16_t* version;
        int mode;
        Planned planned;
    };
    // Several rows differ in one input to pin down a rule. The first and fourth have the same
    // unload file, but only the device platform plans its removal. The second and sixth both have
    // the project's own CAB name: on an empty target it counts as an earlier installation, beside
    // an installed older version it does not.
    const Case cases[] = {
            {"an earlier CAB installation on an empty target", PLATFORM_MX71, u"Old Maker",
             u"Old Maker Field Maps.unload", nullptr, nullptr, WIZARD_MODE_CHANGE_DEVICE_INSTALL, Planned::CabRemoval},
            {"the project's own CAB names on an empty target", PLATFORM_MX71, u"", u"Tarven Field Maps.unload", nullptr,
             nullptr, WIZARD_MODE_CHANGE_DEVICE_INSTALL, Planned::CabRemoval},
            {"nothing on the target", PLATFORM_MX71, u"Old Maker", u"", nullptr, nullptr, WIZARD_MODE_NEW_INSTALL,
             Planned::Nothing},
            {"a desktop has no CAB installations", PLATFORM_WIN32, u"Old Maker", u"Old Maker Field Maps.unload",
             nullptr, nullptr, WIZARD_MODE_NEW_INSTALL, Planned::Nothing},
            {"an older version beside an earlier CAB installation", PLATFORM_MX71, u"Old Maker",
             u"Old Maker Field Maps.unload", u"Field Maps", u"1.0", WIZARD_MODE_CHANGE, Planned::CabRemoval},
            {"an older version's own CAB registration is not an earlier installation", PLATFORM_MX71, u"",
             u"Tarven Field Maps.unload", u"Field Maps", u"1.0", WIZARD_MODE_CHANGE, Planned::Nothing},
            {"another program in the installation folder", PLATFORM_MX71, u"Old Maker", u"", u"Other Tool", u"2.0",
             WIZARD_MODE_NEW_INSTALL, Planned::ProgramRemoval},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        if (*c.unloadFile != u'\0')
            writeUnloadFile(device, c.unloadFile);
        if (c.installed)
            device.writeInstalledLog({.program = c.installed, .version = c.version});
        auto controller = device.makeController();
        ControllerDevice::setTargetMask(*controller, platformMaskFromId(c.platform));
        // The names, the target mask and the services are all in place before initialize, and the
        // files are already on the device.
        setCabNames(*controller, c.oldProvider);
        installControllerServices(*controller);
        // Needed only as the output argument; its value is not checked.
        int code = -1;
        ASSERT_TRUE(controller->initialize(code));
        ASSERT_EQ(controller->getTargetPlatform(), c.platform);
        // A device target is read once it answers, as the prerequisites page does.
        controller->prepareForTarget(false);

        EXPECT_EQ(controller->getWizardMode(), c.mode);
        const auto& operations = controller->getPendingOperations();
        // Each branch also fixes the number of operations, so a second removal planned beside the
        // expected one fails the case.
        switch (c.planned) {
        case Planned::Nothing:
            EXPECT_TRUE(operations.empty());
            break;
        case Planned::CabRemoval: {
            ASSERT_EQ(operations.size(), 1u);
            const auto removal = std::dynamic_pointer_cast<AppsCabUninstaller>(operations.front());
            ASSERT_NE(removal, nullptr);
            // The path must lead to the very file written above, for example "\Windows\Old Maker
            // Field Maps.unload", which shows which provider name was matched.
            EXPECT_EQ(removal->getUnloadPath(), CString(u"\\Windows\\") + c.unloadFile);
            break;
        }
        case Planned::ProgramRemoval:
            ASSERT_EQ(operations.size(), 1u);
            EXPECT_NE(std::dynamic_pointer_cast<UninstallProgramOperation>(operations.front()), nullptr);
            break;
        }
    }
}

namespace {

// A bulletin for installer version `installer` whose first version changes "Main" (a package
// beside the bulletin), adds "Charts" (a package elsewhere) and offers "Extras" without a package.
std::string keptBulletin(const char* installer)
{
    // The three features differ in their url: relative, absolute and absent. Each compressed-size
    // differs from its ReqSpace, 4096 against 2048 and 700 against 512, so the test can tell which
    // of them ends up as the download's size.
    return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Bulletin>\n <Installer InstallerVersion=\"") +
           installer +
           "\"/>\n <Version Ver=\"2.1\">\n"
           "  <Feature Name=\"Feature/Main\" Prompt=\"Main\" FullInst=\"Yes\" ReqSpace=\"2048\" "
           "compressed-size=\"4096\" url=\"Main_2.1.kxf\" Digest=\"0A1B\" Timestamp=\"0\" Version=\"2.1\" Desc=\"\" "
           "Presel=\"Required\" Mode=\"Expanded\"/>\n"
           "  <Feature Name=\"Feature/Charts\" Prompt=\"Charts\" FullInst=\"Yes\" ReqSpace=\"512\" "
           "compressed-size=\"700\" url=\"http://mirror.example.invalid/Charts.kxf\" Digest=\"2C3D\" Timestamp=\"0\" "
           "Version=\"2.1\" Desc=\"\" Presel=\"Default\" Mode=\"Expanded\"/>\n"
           "  <Feature Name=\"Feature/Extras\" Prompt=\"Extras\" FullInst=\"Yes\" ReqSpace=\"64\" Digest=\"\" "
           "Timestamp=\"0\" Version=\"2.0\" Desc=\"\" Presel=\"Default\" Mode=\"Expanded\"/>\n"
           " </Version>\n</Bulletin>\n";
}

// Returns every record found for the entry, so comparing the whole vector also catches an extra or
// doubled download.
std::vector<ItemRecord> recordsOf(const InstallerController& controller, const PayloadEntry& entry)
{
    std::vector<ItemRecord> records;
    controller.getItemMap().findAll(entry, records);
    return records;
}

}  // namespace

// Leaves a bulletin in the target's installation folder, has the controller load it and checks
// both sides of the result: the bulletin it holds and the features of the project. In the refused
// cases neither may change, so there is no bulletin and no "Feature/Charts" node.
TEST(ControllerServices, AKeptBulletinComesBackWithItsDownloads)
{
    struct Case {
        const char* what;
        std::string kept;  // "last_bulletin.xml", or nothing
        bool accepted;
    };
    const Case cases[] = {
            {"a bulletin of this installer", keptBulletin("5.1"), true},
            {"a bulletin of another installer version", keptBulletin("5.0"), false},
            {"bytes that are no bulletin", "<Bulletin><Version", false},
            {"no kept bulletin", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControllerDevice device;
        auto controller = device.makeController();
        // The base for relative package addresses: its last part, "bulletin.xml", gives way to
        // "Main_2.1.kxf".
        ASSERT_TRUE(controller->getInstallData()->getProperties().setLiveUpdateUrl(
                u"http://updates.example.invalid/fieldmaps/bulletin.xml"));
        installControllerServices(*controller);
        int code = -1;
        ASSERT_TRUE(controller->initialize(code));
        // Written only after initialize, since the path is built from the installation folder the
        // controller reports. With empty text no file is made at all, which is the last case.
        if (!c.kept.empty())
            device.write(
                    (std::u16string(controller->getTargetInstallFolder().GetString()) + u"\\last_bulletin.xml").c_str(),
                    c.kept);
        controller->loadLastBulletin();

        // Looked up after the load, because this node gets into the project only through an
        // accepted bulletin.
        const auto charts = controller->getInstallData()->findNode(u"Feature/Charts");
        if (!c.accepted) {
            EXPECT_EQ(controller->getUpdateBulletin(), nullptr);
            EXPECT_EQ(charts, nullptr);
            continue;
        }
        ASSERT_NE(controller->getUpdateBulletin(), nullptr);
        const auto version = controller->getUpdateBulletin()->getFirstVersion();
        ASSERT_NE(version, nullptr);
        ASSERT_EQ(version->getFeatureCount(), 3);
        // Each offered package is a download at its resolved address with its size; the added
        // feature of the project finds the same record.
        const std::vector<ItemRecord> main = {
                {ITEM_DOWNLOAD, u"http://updates.example.invalid/fieldmaps/Main_2.1.kxf", 4096}};
        // Used twice below, for the bulletin's feature and for the project's node. The absolute
        // address must come through unchanged, not joined to the update address.
        const std::vector<ItemRecord> chartsRecords = {
                {ITEM_DOWNLOAD, u"http://mirror.example.invalid/Charts.kxf", 700}};
        // Finds a feature by name, so the test does not depend on their order in the bulletin; an
        // unknown name gives a null pointer.
        const auto offered = [&version](const char16_t* name) {
            for (int i = 0; i < version->getFeatureCount(); ++i) {
                if (version->getFeature(i)->getName() == name)
                    return version->getFeature(i);
            }
            return std::shared_ptr<Feature>();
        };
        // Must come before the lines below, which dereference these results.
        ASSERT_TRUE(offered(u"Feature/Main") && offered(u"Feature/Charts") && offered(u"Feature/Extras"));
        EXPECT_EQ(recordsOf(*controller, *offered(u"Feature/Main")), main);
        EXPECT_EQ(recordsOf(*controller, *offered(u"Feature/Charts")), chartsRecords);
        ASSERT_NE(charts, nullptr);
        EXPECT_EQ(recordsOf(*controller, *charts), chartsRecords);
        // Nothing to fetch for a feature without a package.
        EXPECT_TRUE(recordsOf(*controller, *offered(u"Feature/Extras")).empty());
    }
}
