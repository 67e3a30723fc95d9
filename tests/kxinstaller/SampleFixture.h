// The bundled sample product ("Survey Pad", samples/survey-pad) on emulated handhelds, beside the
// sample's update support: a device with the installer placed on it, runs of that installer, and
// what a test reads back: the sample's files by feature, the registry store, the installed log.
// Several devices may live at once; each run and snapshot works on its own root.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/DeviceSnapshot.h"
#include "common/PeerProgram.h"
#include "common/TempDeviceRoot.h"
#include "kxinstaller/SampleUpdateSupport.h"

// One file of the sample as it is installed: its path below the program folder, its source below
// samples/survey-pad, and the feature that brings it.
struct SampleFile {
    const char* installed;
    const char* source;
    const char* feature;
};
// In the order the installer copies them.
const std::vector<SampleFile>& sampleFiles();
// The features a silent run installs: all but the English language.
const std::set<std::string>& silentFeatures();

class SampleDevice : public TempDeviceRoot {
public:
    SampleDevice();

    // Runs the installer on this device with the words given.
    PeerResult run(const std::vector<std::string>& words) const;
    // A plain silent install; a fatal failure when it does not end well.
    void install() const;
    // The device now, leaving out the installer and its log and whatever else is given.
    DeviceSnapshot snapshot(std::vector<std::u16string> ignore = {}) const;

    // "InstalledLog.xml" relative to the root, empty when there is none.
    std::string installedLog() const;
    // The feature names the installed log lists, in its order.
    std::vector<std::string> loggedFeatures() const;
    // The registry store by key ("HKEY_LOCAL_MACHINE\\Software\\..."), each key's value lines.
    std::map<std::string, std::vector<std::string>> registry() const;
};

// The administrative data of a run in Danish that installs the features named (the main feature
// comes with any) over the installation in the sample's folder, the lines given before its end.
std::string sampleConfig(const std::vector<std::string>& features, const std::string& more = "");
// The configuration that installs the sample (all but the English language) over what is there and
// restores the backup "\Temp\jobs.7z" with it.
extern const std::string kRestoreJobsConfig;

// The product record "data.xml" without its features' required space, and its device path. A
// repair carries the installed features' properties into the project, whose required space is
// then the bytes the installation wrote; a later run with nothing to repair writes the payload's
// figure. Whether a rerun after a failed or killed run repairs depends on where it stopped.
std::u16string productRecordPath();
std::vector<std::string> productRecordWithoutRequiredSpace(const SampleDevice& device);

// The sample's file at a path below samples/survey-pad.
std::string sampleBytes(const std::string& source);
// What differs between two snapshots apart from times, one line each: two devices, or a file
// written anew with its old bytes, compare by content.
std::vector<std::string> contentDifferences(const DeviceSnapshot& before, const DeviceSnapshot& after);

// A file of the folder whose name begins with `stem` (under its final name or a temporary one),
// or a file without a name that the process `writer` writes in that folder, holds at least `least`
// bytes and not yet `whole`.
bool fileBeingWritten(const std::filesystem::path& folder, const std::string& stem, std::uintmax_t least,
                      std::uintmax_t whole, pid_t writer);

// Polls the device every tenth of a millisecond and kills (SIGKILL) the started run the moment the
// condition holds; false when the run ended before it did. Not in a tight loop: on a machine of two
// busy cores that took a core from the run it watches, and the poller, its time slice spent, waited
// whole slices for its turn and missed the moments it looked for.
bool killWhen(pid_t child, const std::function<bool()>& condition);
// The same for a moment a loaded machine could pass over between two looks (the middle of one
// large file's write): the run is stopped while the condition is looked at and goes on in short
// steps between the looks.
bool killWhenInSteps(pid_t child, const std::function<bool()>& condition);
