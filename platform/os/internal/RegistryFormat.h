// The text of the registry store file: writing the tree and reading it back. The format itself
// is described in platform/os/internal/RegistryStore.h.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/os/internal/RegistryNode.h"

namespace platform {

// The root's name in the store file ("HKEY_LOCAL_MACHINE"), for an index below kRegistryRootCount.
const char* registryRootName(size_t rootIndex);

// The whole store text of the tree. The same tree always gives the same text.
std::string writeRegistryText(const RegistryRoots& roots);

// Lines the reader refused: the first few reasons ("line 12: bad hex digit") and how many in all.
struct RegistryTextProblems {
    static constexpr size_t kKeptReasons = 20;
    std::vector<std::string> reasons;
    size_t count = 0;
    void add(size_t line, std::string reason);
};

// Reads store text into the (empty) roots. A line that is malformed or breaks a limit is refused
// with its reason and the rest is read; a refused section header drops the values under it.
void readRegistryText(std::string_view text, RegistryRoots& roots, RegistryTextProblems& problems);

}  // namespace platform
