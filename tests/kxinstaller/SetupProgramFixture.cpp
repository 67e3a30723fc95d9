#include "kxinstaller/SetupProgramFixture.h"

std::filesystem::path appendedInstaller()
{
    return std::filesystem::path(KX_TEST_INSTALLERS) / "fieldnotes";
}

std::filesystem::path plainSetup()
{
    return std::filesystem::path(KX_TEST_INSTALLERS) / "setup";
}

std::filesystem::path payloadWithoutProject()
{
    return std::filesystem::path(KX_TEST_INSTALLERS) / "noproject.kxres";
}

std::string installerPath()
{
    return std::string(kInstallerFolder) + "/" + kInstallerName;
}

void placeInstaller(const TempDeviceRoot& device)
{
    device.mkdir("Temp");
    device.mkdir(kInstallerFolder);
    std::filesystem::copy_file(appendedInstaller(), device.host(installerPath()));
}

void placeInstallerBeside(const TempDeviceRoot& device, const std::filesystem::path& resources)
{
    device.mkdir("Temp");
    device.mkdir(kInstallerFolder);
    std::filesystem::copy_file(plainSetup(), device.host(installerPath()));
    std::filesystem::copy_file(resources, device.host(std::string(kInstallerFolder) + "/setup.kxres"));
}

PeerResult runInstaller(const TempDeviceRoot& device, const std::vector<std::string>& words)
{
    std::vector<std::string> command {device.host(installerPath()).string()};
    command.insert(command.end(), words.begin(), words.end());
    return runPeer(command);
}
