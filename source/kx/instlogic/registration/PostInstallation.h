// What an installation leaves on the target after its features are registered: the installed log
// "InstalledLog.xml" and the project "data.xml" in the program's installation folder, and at the
// end of a new installation the device's display settings, "_config.xml" and "_install.xml" in
// the destination folder and the installer's own CAB handed to the device's CAB installer.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/model/VersionNumber.h"

class HalInterface;
class InstallerController;
class PayloadArchive;

// The project's revision raised to the one the installed log records (the controller's highest
// known version without the online data of the run).
VersionNumber highestKnownVersion(const InstallerController& controller);

// Fills the controller's installed log with this run's program, version, language and persistent
// variables and writes it whole as "InstalledLog.xml" into the program's installation folder
// (made with its parents). True without writing in the repair modes; false with a log line when
// the folder or the file cannot be written.
bool writeInstalledLogFor(InstallerController& controller);
// Writes the project as "data.xml" into the installation folder, whole, unless the file already
// holds the same bytes. False with a log line when it cannot be written.
bool writeProjectDataFor(InstallerController& controller);

// Scroll-bar sizes, animation and system colours under "System\GWE" for the connected device;
// nothing on a device without that key or with another operating system build.
void applyDisplaySettings(HalInterface& hal);
// "_install.xml": root "data" holding the path of the installed "Setup.exe".
void buildInstallPathXml(const CString& installFolder, std::vector<BYTE>& bytes);
// The payload's CAB for the device's platform, placed in the installation folder and handed to the
// device's CAB installer, which is not waited for. False when there is none or it cannot start.
bool installSystemCab(InstallerController& controller, PayloadArchive& archive, HalInterface& hal);
// Display settings, "_config.xml" (when a language is set), "_install.xml" and the system CAB, in
// the wizard modes of a new installation; nothing in the others.
void finishInstallationFor(InstallerController& controller, PayloadArchive& archive, HalInterface& hal);
