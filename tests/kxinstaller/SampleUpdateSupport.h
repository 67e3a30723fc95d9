// The bundled sample product ("Survey Pad") installed and updated by its real installer on
// emulated devices: where the installer and what its live-update location serves were made, the
// files each version puts into the program folder, and the checks of an installed version.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"

namespace sample {

// The program folder of the product, relative to the device root.
constexpr const char* kProgramFolder = "Program Files/Survey Pad";
// Where the device keeps the product's installed log and its installer, relative to the root.
constexpr const char* kRecordsFolder = "Windows/_OrvaneSuperInstaller/{37C2B262-D94A-48FD-ADAD-CDD3C3C5C1E6}";
// The installer on the device, relative to the root.
constexpr const char* kInstaller = "Installers/SurveyPad";

// What the live-update location serves: "bulletin.xml" and the new main feature's package.
std::filesystem::path updateFolder();

// Installed file (relative to the program folder) -> the sample's file it equals.
using FileTable = std::map<std::string, std::filesystem::path>;
// The main feature's files, which the update replaces.
FileTable mainFeatureFiles();
FileTable version100Files();
FileTable version110Files();

// Places the installer on a device that has a temporary folder and a start menu.
void placeInstaller(const TempDeviceRoot& device);
// Runs the installer on the device with the words given.
PeerResult runInstaller(const TempDeviceRoot& device, const std::vector<std::string>& words);
// Starts the installer on the device with its outputs thrown away; its process id, or -1.
pid_t startInstaller(const TempDeviceRoot& device, const std::vector<std::string>& words);
// Runs the maintenance copy the installation left beside the installed log, or starts it with its
// outputs thrown away (its process id, or -1).
PeerResult runMaintenanceCopy(const TempDeviceRoot& device, const std::vector<std::string>& words);
pid_t startMaintenanceCopy(const TempDeviceRoot& device, const std::vector<std::string>& words);
// What the runs of the maintenance copy leave besides the product, for snapshots to leave out:
// their logs ("setup1.log.txt" and on) and sequence file beside it, and the temporary folder.
std::vector<std::u16string> maintenanceCopyRunFiles();
// The logs of the maintenance copy's runs, one after the other.
std::string maintenanceCopyLogs(const TempDeviceRoot& device);
// The words of a silent update of the kind ("features" or "newversion") that takes the bulletin
// from the address.
std::vector<std::string> updateWords(const std::string& kind, const std::string& bulletinUrl);

// Every file of the table is in the program folder byte for byte.
::testing::AssertionResult hasVersionFiles(const TempDeviceRoot& device, const FileTable& files);
// The product's "Version" value in the registry store.
std::string registryVersion(const TempDeviceRoot& device);
// The line standard error holds just before the exit code's line (a failure's reason); empty
// without one.
std::string lineBeforeExitCode(const PeerResult& result);
// Every log the installer at kInstaller wrote on the device, one after the other.
std::string installerLogs(const TempDeviceRoot& device);
// The program version the product's records give: "InstalledLog.xml" and "data.xml", as
// "log <version>, data.xml <version>".
std::string recordedProgramVersions(const TempDeviceRoot& device);
// The product's "InstalledLog.xml": well-formed for xmllint, with the main feature's version.
::testing::AssertionResult installedLogNames(const TempDeviceRoot& device, const std::string& mainVersion);

}  // namespace sample
