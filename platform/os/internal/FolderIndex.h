// The case-blind lookup of a name in a folder, answered from an index of the folder's names so
// that a name that is not there costs the same whatever the folder holds. A folder is listed once;
// the host's change notifications keep its index exact afterwards, whoever changes the folder
// (this process, another one, or the host itself), and a change completed before a lookup is
// always seen by it (before the call that looks, when the call batches its checks: CheckBatch.h). The index is shared by the process's threads and bounded: the folders used
// least recently are dropped when too many names are held. A folder of very many names is held
// by the hashes of its names alone, and listed again only for a name that has a variant there.
// A folder that cannot be watched, or of more names still, is listed at every lookup, as it would
// be without the index.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The smallest name in the folder `folder` (a descriptor; `status` is its own) equal to `wanted`
// without regard to case; nothing when none is or the folder cannot be listed.
std::optional<std::string> findNameNoCase(int folder, const struct stat& status, std::u16string_view wanted);

// What the index holds of a name in a folder it follows (see indexedName).
struct IndexedName {
    bool known = false;               // false: the index cannot say; look on disk
    std::optional<std::string> name;  // when known: the name there, or nothing
};

// The entry of `wanted` in the folder whose status is `status`, answered without looking on disk
// when the folder was listed and has been followed since on a file system whose changes the host
// tells of (not a network one): the name as `given` when it is there, else the smallest name
// equal to it without regard to case, else nothing. A change completed before this call is seen.
IndexedName indexedName(const struct stat& status, std::u16string_view wanted, std::string_view given);

// As indexedName, for a folder the index may not follow yet: one not followed is followed and
// listed through `folder`, a descriptor of it open for reading and never read (a folder this
// process has just made, where a look for the name as given could find nothing yet). Unknown when
// the folder cannot be followed or listed; `folder` may then have been read.
IndexedName indexUnreadFolder(int folder, const struct stat& status, std::u16string_view wanted,
                              std::string_view given);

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
// As markFolder, for a folder above the device root, whose changes are its entries made, removed
// or renamed alone: what shows that the folder below it on the root's path is still at its place.
// Its own attributes are not followed, which spares the host a pass over every name it holds (a
// shared temporary folder holds thousands) at every start.
std::optional<FolderMark> markFolderAbove(int folder, const struct stat& status);

// Follows `folder` as markFolder does, and for writes to the files in it and its own move as
// well: a folder of state files that other processes replace or edit in place, or the folder
// where such a folder would appear. Any event in it counts as a change.
std::optional<FolderMark> markStateFolder(int folder, const struct stat& status);

// True when every marked folder is still followed and none has changed since it was marked; a
// change completed before this call is seen by it.
bool unchangedSince(const std::vector<FolderMark>& marks);

// This process's id, known without a system call and taken anew in a forked child (which shares
// its parent's descriptors, and their offsets).
pid_t currentProcessId();

// Forgets every folder (device root reset).
void resetFolderIndex();

// Tests only: the names held whole over all folders, the names held by their hashes alone (16
// bytes each) by folders of more names than that, and the blocks of text a folder's names held
// whole take at most; the limits before are returned.
struct FolderIndexLimits {
    size_t names = 0;
    size_t keys = 0;
    size_t textBlocks = 255;  // blocks of a folder's names held whole (256 bytes doubling to 64 KiB)
};
FolderIndexLimits setFolderIndexLimitsForTests(FolderIndexLimits limits);

// Tests only: how many folder listings the lookups have made in this process.
std::uint64_t folderListingsForTests();
// Tests only: how many reads of the host's change notifications this process has made.
std::uint64_t notificationReadsForTests();
// Tests only: how many times this process has asked the host of what kind a folder's file system is.
std::uint64_t fileSystemKindChecksForTests();

}  // namespace platform
