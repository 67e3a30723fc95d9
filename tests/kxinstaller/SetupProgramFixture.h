// The real setup program run on fresh emulated devices. The installers of a small field product
// ("Field Notes", one feature of two files; tests/data/kxinstaller/fieldnotes) are made with the
// tests; each test places one on its device as "\Installers\fieldnotes" and starts it as a child.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"

// Where the installer lies on the device.
constexpr const char* kInstallerFolder = "Installers";
constexpr const char* kInstallerName = "fieldnotes";

// The installers made with the tests: setup with the product's payload appended; setup alone;
// a "setup.kxres" without the project description.
std::filesystem::path appendedInstaller();
std::filesystem::path plainSetup();
std::filesystem::path payloadWithoutProject();

// "Installers/fieldnotes", relative to the device root.
std::string installerPath();

// Places the installer with the product's payload on a device that has its temporary folder.
void placeInstaller(const TempDeviceRoot& device);
// Places setup alone with the payload beside it as "setup.kxres".
void placeInstallerBeside(const TempDeviceRoot& device, const std::filesystem::path& resources);

// Runs the installer on the device with the words given; its log stays beside it.
PeerResult runInstaller(const TempDeviceRoot& device, const std::vector<std::string>& words);

// The words before a program's that run it as a user without rights over what root owns (uid and
// gid 65534; none when this process is such a user already); false, with the reason, when this
// process is root and cannot drop its rights.
bool unprivilegedRun(std::vector<std::string>& prefix, std::string& why);
// Gives the folder and everything below it to that user, where the run drops its rights.
void giveToUnprivilegedUser(const std::filesystem::path& folder);
