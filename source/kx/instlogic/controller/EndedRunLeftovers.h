// What a run that ended without tidying up (killed, crashed, powered off) leaves behind, and its
// removal by a later run.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class HalInterface;

// Removes each "<prefix><process id>" folder of `parent` whose process no longer runs; the
// folder of `ownId` and those of running processes stay. Before an ended run's folder goes, the
// folders of `parent` it recorded as staged (recordStagedFolder) go; while another run is at work
// (it may be staging under the same names) an ended run's folder that records any stays for a
// later run. True when a folder of another running process was seen there.
bool removeEndedRunFolders(const std::shared_ptr<HalInterface>& hal, const CString& parent, const CString& prefix,
                           std::uint32_t ownId);

// Records in a run's work folder that the run makes the folder `name` of the temporary folder
// (the work folder's parent) for its own use: "<workFolder>\Staged\<name>", an empty file,
// written before the folder is made. False with a log line when `name` is not a plain folder name
// or the record cannot be written. dropStagedFolder takes the record away once the folder is gone.
bool recordStagedFolder(HalInterface& hal, const CString& workFolder, const CString& name);
void dropStagedFolder(HalInterface& hal, const CString& workFolder, const CString& name);

// Removes the temporaries ("<name>.tmp") that a writer of the installation folder's records left
// when it was stopped before its rename. Only while no other run is at work: a running one may be
// writing them.
void removeRecordTemporaries(HalInterface& hal, const CString& installFolder);

// Removes the timing files ("_kx_tme_<n>.mte") that a run stopped during its measurement of the
// copy speed left in "<baseFolder>\\_kx_tm", then the folder when nothing else is in it; any
// other entry there, and a "_kx_tm" that is a file, stay. Only while no other run is at work: a
// running one may be measuring.
void removeCopyTimingFiles(const std::shared_ptr<HalInterface>& hal, const CString& baseFolder);
