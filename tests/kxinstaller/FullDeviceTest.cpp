// The sample's installer run silently on a handheld whose program storage is nearly full: the run
// ends with the failure line and a failing status, and nothing of the product stays behind (the
// emptied file where the copy ran out of space least of all). A folder it cannot write is the
// failure named.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/DeviceSnapshot.h"
#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "kxinstaller/SetupProgramFixture.h"

TEST(FullDevice, AnInstallationThatRunsOutOfSpaceLeavesNothingOfTheProduct)
{
    TempDeviceRoot device;
    for (const char* folder : {"Temp", "Installers", "Program Files", "Windows/Start Menu/Programs"})
        device.mkdir(folder);
    std::filesystem::copy_file(std::filesystem::path(KX_SAMPLE_OUTPUT) / "SurveyPad",
                               device.host("Installers/SurveyPad"));
    // Less free space than the program's files need.
    device.profile("[DiskSpace]\n\\Program Files=6000,2000000\n");
    // The runtime comes through the device's CAB installer before the copy and is a product of its
    // own; the installer keeps its maintenance copy in its own folder.
    const DeviceSnapshot before =
            DeviceSnapshot::take({.ignorePaths = {u"\\Installers", u"\\Temp", u"\\Windows\\SurveyRuntime",
                                                  u"\\Windows\\_OrvaneSuperInstaller"},
                                  .ignoreKeys = {}});

    const PeerResult result = runPeer({device.host("Installers/SurveyPad").string(), "silent_mode"});

    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("An error occurred during installation process."), std::string::npos) << result.out;
    EXPECT_FALSE(std::filesystem::exists(device.host("Program Files/Survey Pad")));
    EXPECT_DEVICE_UNCHANGED(before);
}

// A run that cannot write where it unpacks names that folder on standard error, the first failure
// of its log, not the decoding that the refused folder stopped.
TEST(FullDevice, AFolderTheRunCannotWriteIsTheFailureNamed)
{
    std::vector<std::string> command;
    std::string why;
    if (!unprivilegedRun(command, why))
        GTEST_SKIP() << why;
    TempDeviceRoot device;
    for (const char* folder : {"Temp", "Installers", "Windows/Start Menu/Programs"})
        device.mkdir(folder);
    std::filesystem::copy_file(std::filesystem::path(KX_SAMPLE_OUTPUT) / "SurveyPad",
                               device.host("Installers/SurveyPad"));
    giveToUnprivilegedUser(device.root());
    // The runtime is unpacked into "\Temp" before anything else of the product is written.
    std::filesystem::permissions(device.host("Temp"), std::filesystem::perms(0555));
    command.push_back(device.host("Installers/SurveyPad").string());
    command.push_back("silent_mode");
    const PeerResult result = runPeer(command);

    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err, "The folder \\Temp\\SurveyRuntime cannot be created (error 5)\nExit code 1 (0x00000001)\n");
    const std::string log = device.read("Installers/SurveyPad1.log.txt");
    EXPECT_NE(log.find("Failed to create folder \\Temp\\SurveyRuntime"), std::string::npos) << log;
    EXPECT_EQ(log.find("decoding failed"), std::string::npos) << log;
}
