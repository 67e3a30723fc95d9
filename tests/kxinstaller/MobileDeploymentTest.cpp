// "formobile uninstall_mode" removes the deployment kept for a mobile device, and nothing that a
// link inside it, or a link in its place, leads to.
#include <filesystem>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "kxinstaller/SetupProgramFixture.h"

namespace {

const std::string kDeployment = "Windows/_OrvaneSuperInstaller/{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}-forMobile";

// What a deployment holds: the installer copy, kept packages, the saved settings.
void writeDeployment(const TempDeviceRoot& device, const std::string& folder)
{
    device.write(folder + "/setup.exe", "installer copy");
    device.write(folder + "/Packages/Feature_Notes_1.0.lzma", "package");
    device.write(folder + "/PreviousSettings.xml", "<AdminData/>");
}

}  // namespace

TEST(MobileDeployment, RemovalTakesTheDeploymentAndNothingALinkLeadsTo)
{
    enum class Layout { Deployment, DeploymentWithLinkInside, LinkInItsPlace, Nothing };
    struct Case {
        const char* what;
        Layout layout;
        std::vector<std::string> words;
        bool removed;  // the deployment is gone afterwards
    };
    const Case cases[] = {
            {"a deployment", Layout::Deployment, {"formobile", "uninstall_mode"}, true},
            {"a link inside the deployment", Layout::DeploymentWithLinkInside, {"formobile", "uninstall_mode"}, true},
            {"a link where the deployment lies", Layout::LinkInItsPlace, {"formobile", "uninstall_mode"}, false},
            {"no deployment", Layout::Nothing, {"formobile", "uninstall_mode"}, true},
            {"formobile alone removes nothing", Layout::Deployment, {"formobile"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDeviceRoot device;
        placeInstaller(device);
        // The user's data that links may lead to.
        device.write("My Documents/survey/points.csv", "1,2,3");
        switch (c.layout) {
        case Layout::Deployment:
            writeDeployment(device, kDeployment);
            break;
        case Layout::DeploymentWithLinkInside:
            writeDeployment(device, kDeployment);
            std::filesystem::create_directory_symlink(device.host("My Documents/survey"),
                                                      device.host(kDeployment + "/Packages/survey"));
            break;
        case Layout::LinkInItsPlace:
            device.mkdir("Windows/_OrvaneSuperInstaller");
            std::filesystem::create_directory_symlink(device.host("My Documents/survey"), device.host(kDeployment));
            break;
        case Layout::Nothing:
            break;
        }
        // Everything but the deployment's folder and the run's own log and temporary files.
        const auto before =
                DeviceSnapshot::take({.ignorePaths = {u"\\Windows", u"\\Installers", u"\\Temp"}, .ignoreKeys = {}});

        const PeerResult result = runInstaller(device, c.words);

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(device.host(kDeployment))), !c.removed);
        EXPECT_DEVICE_UNCHANGED(before);
    }
}
