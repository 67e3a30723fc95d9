// The persisted registry of the device: "<root>/.device/registry.reg", shared by every process
// that uses the same device root.
//
// The file is UTF-8 text, one section per key, the key's values below its header:
//
//   ; Device registry: one section per key, typed values, UTF-8.
//   [HKEY_LOCAL_MACHINE\Software\Vendor]
//   @=sz:"the key's default value"
//   "Name"=sz:"text with \"quotes\", a \\ and a line break\u000a"
//   "Path"=expand:"%windir%\\startup"
//   "Count"=dword:0000002a
//   "Big"=qword:000000010000002a
//   "List"=multi:"first","second"
//   "Blob"=hex:01,02,ff
//   "Odd"=hex(1):41,00,42
//   [HKEY_LOCAL_MACHINE\Software\Vendor\Empty key]
//
//  - Lines end with LF (CR LF is read as well); blank lines and lines beginning with ";" are
//    comments. Trailing blanks of a line are ignored.
//  - A section header is "[", the root (HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE
//    or HKEY_USERS), then "\" and a key name for each level, then "]" as the line's last
//    character. In key names "%" and four hex digits stand for one UTF-16 unit; the writer uses
//    it for "%", control characters and unpaired surrogates. A section creates the keys on its
//    path; every key is written as a section, so empty keys are kept. A root has a section of its
//    own only when it holds values.
//  - A value line is the name, "=", a type tag and the data. The name is "@" for the default
//    (empty) name, otherwise a quoted text. In a quoted text "\\" is a backslash, "\"" a quote
//    and "\u" with four hex digits one UTF-16 unit (used for control characters, zero units and
//    unpaired surrogates); every other character stands for itself.
//  - Type tags and their data:
//      sz:"text"         REG_SZ, the text's UTF-16LE units followed by one zero unit
//      expand:"text"     REG_EXPAND_SZ, the same
//      multi:"a","b"     REG_MULTI_SZ, each text with its zero unit, then one more zero unit
//      dword:8 hex digits    REG_DWORD of 4 bytes, the number (stored little-endian)
//      qword:16 hex digits   REG_QWORD of 8 bytes, the same
//      hex:hh,hh,...     REG_BINARY, the bytes (possibly none)
//      hex(T):hh,...     type T (1 to 8 hex digits) with these bytes
//    The writer takes the first form that gives back the stored bytes exactly and falls back to
//    hex(T) (a string without its zero unit, an odd size, a dword of another size, other types).
//  - Keys and values are written sorted by their upper-case names, so the same tree always gives
//    the same file.
//  - Limits: a key name has at most 255 units, a key path at most 16 levels, a value name at
//    most 16383 units, value data at most 16 MiB, the file at most 256 MiB. Names hold no zero
//    unit (no call could name such a key or value).
//
// A line that breaks the format or a limit is refused with its reason on stderr and the rest of
// the file is read. Before the first change is written over a file that had refused lines, that
// file is kept as "registry.reg.bad". A file that cannot be read at all (too large, a link, a
// pipe or anything else that is not a regular file) reads as an empty registry and refuses
// changes, so that it is never overwritten. No state file is ever waited on: a pipe in place of
// the store or of its lock file is refused at once.
//
// Writing: the whole text goes to "registry.reg.tmp", is synced and renamed over the store and
// the folder is synced, so the store is always either the old or the new text. The first use of a
// store removes a "registry.reg.tmp" that a killed writer left, while no writer is at work. A
// change whose text would be larger than the reader accepts is refused and the file keeps its
// text: the registry is full. Writers of all processes take an exclusive flock on "registry.lock" for the
// read-modify-write and count a generation number in that file; readers reload when the
// generation or the file's identity (inode, size, times) changed. A mutex serialises the
// threads of one process.
//
// Held changes: while the process holds its changes back (hold), each change is made at once in
// the tree this process reads and kept in order, and the file is written once when the last hold
// ends or on flush: under the lock, the kept changes are made again over the file as it is then,
// so that what other processes wrote meanwhile stays, and a key or value this process deleted is
// gone whatever the file says. A change that no longer applies there (its key was deleted by
// another process) is dropped. A flush that fails drops the kept changes; what this process reads
// is the file again, and the last release reports the failure. A kill loses the kept changes and
// nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/os/internal/HostFile.h"
#include "platform/os/internal/RegistryNode.h"

namespace platform {

class RegistryStore {
public:
    static constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t {256} << 20;

    // The store in that folder (the device's state folder). Nothing is read until first use.
    // Files larger than maxFileBytes are neither read nor written (a smaller bound serves tests).
    explicit RegistryStore(std::filesystem::path folder, std::uintmax_t maxFileBytes = kMaxFileBytes);

    // A change of the tree: sets `changed` when there is something to write. A held change is
    // run again over the file's tree when it is written, so it keeps what it needs by value.
    using Change = std::function<LONG(RegistryRoots&, bool& changed)>;

    // Runs `query` over the tree as the file holds it now; gives back what `query` returns.
    LONG read(const std::function<LONG(const RegistryRoots&)>& query);

    // Runs `change` over the current tree under the cross-process lock. When `change` returns
    // ERROR_SUCCESS and sets its flag, the tree is written. A change is dropped (the next use
    // reads the file again) and the file left as it was when the text would be larger than the
    // reader accepts (ERROR_OUTOFMEMORY: the registry is full) or when the write fails
    // (ERROR_CANTWRITE; also when the lock file cannot be opened or locked). A store that could
    // not be read gives ERROR_BADDB without running `change`. While changes are held, the change
    // is made in this process's tree only and kept for the next flush.
    LONG write(const Change& change);

    // Holds changes back until as many releases. The last release flushes and gives
    // ERROR_SUCCESS only when every change made while changes were held reached the file: else
    // the first failure met since the first hold (a change refused because the file could not be
    // read, a flush in between that failed) or the flush's own.
    void hold();
    LONG release();
    // Writes the held changes now (ERROR_SUCCESS when there are none), or fails as write() does:
    // ERROR_OUTOFMEMORY, ERROR_CANTWRITE, ERROR_BADDB; the held changes are dropped either way.
    LONG flush();
    // flush() at the process's exit: gives up after a while when another thread holds the store,
    // since that thread may be one that crashed in the middle of a call.
    void flushAtExit();

private:
    // What identifies one version of the file: its generation in the lock file and its stat data.
    struct Version {
        std::uint64_t generation = 0;
        FileVersion file;
        bool operator==(const Version&) const = default;
    };

    void refresh(int lockFd);
    // Removes the temporary file of a writer that was stopped before its rename, once per store;
    // `locked` when the caller holds the lock, else only when no writer holds it now.
    void removeStaleTemporary(int lockFd, bool locked);
    void load(int lockFd);
    LONG save(int lockFd);
    // refresh() without the lock, as readers do.
    void refreshUnlocked();
    // Takes the writers' lock and refreshes; an invalid descriptor (reported with `failure`
    // appended) when the lock cannot be had.
    UniqueFd lockAndRefresh(const char* failure);
    LONG writeHeld(const Change& change);
    LONG flushLocked();
    // Keeps the first store failure met while changes are held, for the last release; gives it back.
    LONG keepHoldFailure(LONG result);
    // Makes the held changes again over a freshly loaded tree.
    void replayHeld();
    std::uint64_t readGeneration(int lockFd) const;
    void report(const std::string& text) const;

    std::mutex mutex_;
    std::filesystem::path folder_;
    std::filesystem::path storePath_;
    std::filesystem::path lockPath_;
    std::uintmax_t maxFileBytes_;
    RegistryRoots roots_;
    bool loaded_ = false;
    bool staleChecked_ = false;
    bool usable_ = true;  // false: the file could not be read; changes are refused
    Version version_;
    std::string refusedText_;  // the text last read when it had refused lines, until saved
    unsigned holds_ = 0;
    std::vector<Change> held_;  // in the order they were made
    LONG holdFailure_ = ERROR_SUCCESS;
};

}  // namespace platform
