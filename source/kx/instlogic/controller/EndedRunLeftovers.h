// What a run that ended without tidying up (killed, crashed, powered off) leaves behind, and its
// removal by a later run.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/base/CString.h"

class HalInterface;

// Removes each "<prefix><process id>" folder of `parent` whose process no longer runs; the
// folder of `ownId` and those of running processes stay. True when a folder of another running
// process was seen there (another run is at work).
bool removeEndedRunFolders(const std::shared_ptr<HalInterface>& hal, const CString& parent, const CString& prefix,
                           std::uint32_t ownId);

// Removes the temporaries ("<name>.tmp") that a writer of the installation folder's records left
// when it was stopped before its rename. Only while no other run is at work: a running one may be
// writing them.
void removeRecordTemporaries(HalInterface& hal, const CString& installFolder);

// Removes the timing files ("_kx_tme_<n>.mte") that a run stopped during its measurement of the
// copy speed left in "<baseFolder>\\_kx_tm", then the folder when nothing else is in it; any
// other entry there, and a "_kx_tm" that is a file, stay. Only while no other run is at work: a
// running one may be measuring.
void removeCopyTimingFiles(const std::shared_ptr<HalInterface>& hal, const CString& baseFolder);
