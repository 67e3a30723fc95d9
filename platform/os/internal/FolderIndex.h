// The case-blind lookup of a name in a folder, answered from an index of the folder's names so
// that a name that is not there costs the same whatever the folder holds. A folder is listed once;
// the host's change notifications keep its index exact afterwards, whoever changes the folder
// (this process, another one, or the host itself), and a change completed before a lookup is
// always seen by it. The index is shared by the process's threads and bounded: the folders used
// least recently are dropped when too many names are held. A folder that cannot be watched is
// listed at every lookup, as it would be without the index.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The smallest name in the folder `folder` (a descriptor; `status` is its own) equal to `wanted`
// without regard to case; nothing when none is or the folder cannot be listed.
std::optional<std::string> findNameNoCase(int folder, const struct stat& status, std::u16string_view wanted);

// A folder's standing in the index when it was marked: which listing of it is held and how many
// changes to it have been seen since.
struct FolderMark {
    int watch = -1;
    std::uint64_t listing = 0;
    std::uint64_t changes = 0;
};

// Follows `folder` (a descriptor; `status` is its own) if it is not yet, without listing it, and
// gives its mark; nothing when it cannot be followed. What changes a folder: an entry made, removed or renamed in it, or
// its own attributes set.
std::optional<FolderMark> markFolder(int folder, const struct stat& status);

// True when every marked folder is still followed and none has changed since it was marked; a
// change completed before this call is seen by it.
bool unchangedSince(const std::vector<FolderMark>& marks);

// Forgets every folder (device root reset).
void resetFolderIndex();

// Tests only: how many folder listings the lookups have made in this process.
std::uint64_t folderListingsForTests();

}  // namespace platform
