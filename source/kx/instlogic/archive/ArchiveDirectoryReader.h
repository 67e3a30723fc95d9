// Reads the directory records of a payload archive whose trailer has been found and checked.
#pragma once

#include <vector>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/archive/ArchiveFormat.h"

// The trailer's entryCount records from its directoryOffset. False, the list empty, when a record
// runs past the directory, the records do not fill it exactly, or an entry's data does not lie
// between the archive start and the directory. The trailer's own fields must already be known to
// lie inside the file.
bool readArchiveDirectory(HalInterface& hal, HalFileHandle file, const ArchiveTrailer& trailer,
                          std::vector<ArchiveEntry>& entries);
