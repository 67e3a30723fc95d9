// Finds the trailer of a payload archive in an open file: inside the window before the
// certificate table of a signed program, or else in the last 48 bytes of the file.
#pragma once

#include <cstdint>

#include "source/kx/core/hal/HalInterface.h"
#include "source/kx/instlogic/archive/ArchiveFormat.h"

// Bytes before a signed program's certificate table in which the trailer is looked for.
constexpr std::uint32_t kSignedTrailerWindow = 1024;

// The trailer and its absolute position; false when neither place holds one. Moves the file's
// position.
bool locateArchiveTrailer(HalInterface& hal, HalFileHandle file, std::uint64_t fileSize, ArchiveTrailer& trailer,
                          std::uint64_t& position);
