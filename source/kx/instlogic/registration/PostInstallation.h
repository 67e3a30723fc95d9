// What an installation leaves on the target after its features are registered: the installed log
// "InstalledLog.xml" and the project "data.xml" in the program's installation folder, and at the
// end of a new installation the device's display settings, "_config.xml" and "_install.xml" in
// the destination folder and the installer's own CAB handed to the device's CAB installer.
#pragma once

#include <vector>

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"
#include "source/kx/core/model/VersionNumber.h"
#include "source/kx/instlogic/services/InstallerServices.h"
#include "source/kx/instlogic/services/Offers.h"

class HalInterface;
class PayloadArchive;

// The project's revision raised to the one the installed log records (the run's highest known
// version without its online data).
VersionNumber highestKnownVersion(const FeatureServices& features);

// Fills the run's installed log with this run's program, version, language and persistent
// variables and writes it whole as "InstalledLog.xml" into the program's installation folder
// (made with its parents). True without writing in the repair modes; false with a log line when
// the folder or the file cannot be written.
bool writeInstalledLogFor(InstallerServices& run);
// Writes the project as "data.xml" into the installation folder, whole, unless the file already
// holds the same bytes. False with a log line when it cannot be written.
bool writeProjectDataFor(DeviceServices& device, FolderServices& folders, FeatureServices& features);
template <Offers<DeviceServices, FolderServices, FeatureServices> Run> bool writeProjectDataFor(Run& run)
{
    return writeProjectDataFor(run, run, run);
}

// Scroll-bar sizes, animation and system colours under "System\GWE" for the connected device;
// nothing on a device without that key or with another operating system build.
void applyDisplaySettings(HalInterface& hal);
// "_install.xml": root "data" holding the path of the installed "Setup.exe".
void buildInstallPathXml(const CString& installFolder, std::vector<BYTE>& bytes);
// The payload's CAB for the device's platform, placed in the installation folder and handed to the
// device's CAB installer, which is not waited for. False when there is none or it cannot start.
bool installSystemCab(DeviceServices& device, FolderServices& folders, PayloadArchive& archive, HalInterface& hal);
// Display settings, "_config.xml" (when a language is set), "_install.xml" and the system CAB, in
// the wizard modes of a new installation and in any run that finds the end of an installation
// still due; nothing in the others. Clears that record when done.
void finishInstallationFor(InstallerServices& run, PayloadArchive& archive, HalInterface& hal);

// Records of steps a kill may cut short, each a file in the installation folder from just before
// its step begins until the step ends; a later run that finds one does the step again. The lines
// name what the step is for (feature paths), one a line.
// The features whose registrations are due: a repair's, and those of a run whose registry changes
// reached no registry store (the record stays after that run).
extern const CString kRegistrationDue;
extern const CString kFinishDue;  // the end of a new installation
// False with a log line when the record cannot be written. A record of lines replaces the old one
// through a synced temporary file; one without lines is made empty in one step and not synced:
// its caller flushes the file system before anything that relies on it.
bool writeDueRecord(DeviceServices& device, FolderServices& folders, const CString& name,
                    const std::vector<CString>& lines);
// False when there is no such record; `lines` are its lines then, empty ones left out. A folder
// standing under the record's name is no record: it is removed, with a log line, here and before
// a record is written.
bool readDueRecord(DeviceServices& device, FolderServices& folders, const CString& name, std::vector<CString>& lines);
void clearDueRecord(DeviceServices& device, FolderServices& folders, const CString& name);
// The same on a run that offers both services.
template <Offers<DeviceServices, FolderServices> Run>
bool writeDueRecord(Run& run, const CString& name, const std::vector<CString>& lines)
{
    return writeDueRecord(run, run, name, lines);
}
template <Offers<DeviceServices, FolderServices> Run>
bool readDueRecord(Run& run, const CString& name, std::vector<CString>& lines)
{
    return readDueRecord(run, run, name, lines);
}
template <Offers<DeviceServices, FolderServices> Run> void clearDueRecord(Run& run, const CString& name)
{
    clearDueRecord(run, run, name);
}
