/*
 * Copies one of the prebuilt installers onto an emulated device and starts it there as a child
 * process. The placing functions go first, since the run starts whatever lies at the installer's
 * path. For tests that need file permissions to bind, two more functions work as a pair: one
 * supplies the command prefix that drops root, the other hands a folder to the same uid and gid.
 */
#include "kxinstaller/SetupProgramFixture.h"

#include <unistd.h>

#include <gtest/gtest.h>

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
    // An existing target makes this copy throw, so a device takes one installer only.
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

bool unprivilegedRun(std::vector<std::string>& prefix, std::string& why)
{
    if (::geteuid() != 0)
        return true;
    if (runPeer({"setpriv", "--version"}).exitCode != 0) {
        why = "running as root without setpriv, which drops the rights";
        return false;
    }
    // Set only on this path; in the other cases the caller's prefix stays as it was.
    prefix = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    return true;
}

void giveToUnprivilegedUser(const std::filesystem::path& folder)
{
    if (::geteuid() != 0)
        return;
    // The iterator below does not yield the folder itself.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0) << folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
}
