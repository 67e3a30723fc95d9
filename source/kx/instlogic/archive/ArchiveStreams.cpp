/*
 * Defines the destructors of the archive's read and write streams.
 */
#include "source/kx/instlogic/archive/ArchiveReadStream.h"
#include "source/kx/instlogic/archive/ArchiveWriteStream.h"

ArchiveReadStream::~ArchiveReadStream() = default;
ArchiveWriteStream::~ArchiveWriteStream() = default;
