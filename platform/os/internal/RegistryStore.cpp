/*
 * Keeps an in-memory registry tree in step with a text file that several processes share. Each use
 * first compares the lock file's generation and the store file's identity with those last seen,
 * and reloads only when they differ. Changes are callbacks run on the tree: normally they are
 * saved at once under the writers' lock, but while a hold is open they are queued and run again
 * over any reloaded tree until a flush saves them. Clearing loaded_ is how a failed change is
 * undone, since the next refresh then rebuilds the tree from the file. The private methods that
 * touch the tree expect mutex_ to be held already.
 */
#include "platform/os/internal/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/base/WinError.h"
#include "platform/os/internal/HostFile.h"
#include "platform/os/internal/RegistryFormat.h"

namespace platform {

RegistryStore::RegistryStore(std::filesystem::path folder, std::uintmax_t maxFileBytes)
    : folder_(std::move(folder)),
      storePath_(folder_ / "registry.reg"),
      lockPath_(folder_ / "registry.lock"),
      maxFileBytes_(maxFileBytes)
{
}

void RegistryStore::report(const std::string& text) const
{
    std::fprintf(stderr, "registry %s: %s\n", storePath_.c_str(), text.c_str());
}

// A short read counts as 0, so a newly created, empty lock file reads as generation 0 and the
// first save stores 1.
std::uint64_t RegistryStore::readGeneration(int lockFd) const
{
    std::uint64_t generation = 0;
    if (lockFd >= 0 && ::pread(lockFd, &generation, sizeof generation, 0) != sizeof generation)
        generation = 0;
    return generation;
}

void RegistryStore::refresh(int lockFd)
{
    const Version now {readGeneration(lockFd), fileVersion(storePath_)};
    if (!loaded_ || !(now == version_)) {
        load(lockFd);
        if (usable_)
            replayHeld();
    }
}

void RegistryStore::replayHeld()
{
    size_t lost = 0;
    std::vector<Change> kept;
    kept.reserve(held_.size());
    for (Change& change : held_) {
        // Success keeps the change even if it altered nothing this time, because the file may
        // differ again by the next reload.
        bool changed = false;
        const LONG result = change(roots_, changed);
        if (result == ERROR_SUCCESS)
            kept.push_back(std::move(change));
        else if (result == ERROR_KEY_DELETED)
            ++lost;
    }
    held_ = std::move(kept);
    if (lost != 0)
        report(std::to_string(lost) + " changes of this process were dropped: another process deleted their keys");
}

void RegistryStore::removeStaleTemporary(int lockFd, bool locked)
{
    if (staleChecked_ || lockFd < 0)
        return;
    staleChecked_ = true;
    // A reader must not wait for a writer, hence the non-blocking attempt; without the lock, the
    // temporary file could be one that a writer is about to rename.
    if (!locked && ::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        staleChecked_ = false;  // a writer is at work: ask again on the next use
        return;
    }
    std::filesystem::path temp = storePath_;
    temp += ".tmp";
    // unlink removes a link itself, never its target.
    ::unlink(temp.c_str());
    // Only a lock taken here is given back; a caller that came in with the lock still needs it for
    // its read and save.
    if (!locked)
        ::flock(lockFd, LOCK_UN);
}

void RegistryStore::load(int lockFd)
{
    for (RegistryNode& root : roots_)
        root.clear();
    loaded_ = true;
    usable_ = true;
    refusedText_.clear();
    version_ = Version {};
    // The generation is taken before the text. If a writer saves in between, the older number is
    // kept with the newer text, which costs one extra reload instead of hiding a change.
    version_.generation = readGeneration(lockFd);

    StateFileText file = readStateFile(storePath_, maxFileBytes_);
    // A missing file is a usable empty registry, so the first change can create it.
    if (file.status == StateFileText::Status::Missing)
        return;
    if (file.status == StateFileText::Status::Refused) {
        report(file.reason + "; the registry reads as empty and refuses changes");
        usable_ = false;
        version_.file = fileVersion(storePath_);
        return;
    }
    version_.file = fileVersion(file.info);
    std::string& text = file.text;

    RegistryTextProblems problems;
    readRegistryText(text, roots_, problems);
    for (const std::string& reason : problems.reasons)
        report(reason);
    // The count can exceed the stored reasons: with 25 problems and 20 reasons, this reports 5
    // more.
    if (problems.count > problems.reasons.size())
        report(std::to_string(problems.count - problems.reasons.size()) + " more lines refused");
    if (problems.count != 0)
        refusedText_ = std::move(text);
}

// Needs the writers' lock and a tree refreshed under it; otherwise the whole-file replacement
// would discard what another process wrote since the last load.
LONG RegistryStore::save(int lockFd)
{
    const std::string text = writeRegistryText(roots_);
    // The reader refuses a larger file as a whole: writing it would lose every value at once.
    if (text.size() > maxFileBytes_) {
        report("the change would make the file " + std::to_string(text.size()) + " bytes, more than " +
               std::to_string(maxFileBytes_) + "; the registry is full");
        return ERROR_OUTOFMEMORY;
    }
    std::string error;
    if (!refusedText_.empty()) {
        // Keep the file with the lines that the tree lost before it is replaced.
        if (!replaceFileAtomically(folder_ / "registry.reg.bad", refusedText_, error))
            report(error);
        refusedText_.clear();
    }
    if (!replaceFileAtomically(storePath_, text, error)) {
        report(error);
        return ERROR_CANTWRITE;
    }
    const std::uint64_t generation = readGeneration(lockFd) + 1;
    if (::pwrite(lockFd, &generation, sizeof generation, 0) != sizeof generation)
        report("cannot count the generation in " + lockPath_.string());
    // The generation is read back rather than assumed, so version_ matches the lock file even if
    // the count failed. Without this update the next refresh would reload this process's own save.
    version_ = Version {readGeneration(lockFd), fileVersion(storePath_)};
    return ERROR_SUCCESS;
}

void RegistryStore::refreshUnlocked()
{
    // Readers only look at the generation; a lock file that cannot be opened counts as generation
    // 0 (the file's identity still tells a change) and is reported by the next writer.
    std::string ignored;
    const UniqueFd lockFd = openStateFile(lockPath_, O_RDONLY, ignored);
    removeStaleTemporary(lockFd.get(), false);
    refresh(lockFd.get());
}

// The lock lasts as long as the returned descriptor, so the caller must keep it until its save is
// done.
UniqueFd RegistryStore::lockAndRefresh(const char* failure)
{
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string error;
    UniqueFd lockFd = lockStateFile(lockPath_, error);
    if (!lockFd.valid()) {
        report(error + failure);
        return lockFd;
    }
    removeStaleTemporary(lockFd.get(), true);
    refresh(lockFd.get());
    return lockFd;
}

// The query runs with mutex_ held, so it must not call back into the store, and references into
// the tree should not outlive it.
LONG RegistryStore::read(const std::function<LONG(const RegistryRoots&)>& query)
{
    std::lock_guard<std::mutex> lock(mutex_);
    refreshUnlocked();
    return query(roots_);
}

LONG RegistryStore::write(const Change& change)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_ > 0)
        return writeHeld(change);
    const UniqueFd lockFd = lockAndRefresh("; changes are refused");
    if (!lockFd.valid())
        return ERROR_CANTWRITE;
    if (!usable_)
        return ERROR_BADDB;
    bool changed = false;
    LONG result = change(roots_, changed);
    if (changed && result == ERROR_SUCCESS)
        result = save(lockFd.get());
    if (changed && result != ERROR_SUCCESS)
        loaded_ = false;  // the tree holds a change the file does not: read the file again
    return result;
}

// Refreshing first puts the earlier held changes back if the file was reloaded, so the new change
// builds on them.
LONG RegistryStore::writeHeld(const Change& change)
{
    refreshUnlocked();
    if (!usable_)
        return keepHoldFailure(ERROR_BADDB);
    bool changed = false;
    const LONG result = change(roots_, changed);
    if (changed && result == ERROR_SUCCESS)
        held_.push_back(change);
    else if (changed)
        loaded_ = false;
    return result;
}

void RegistryStore::hold()
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (holds_++ == 0)
        holdFailure_ = ERROR_SUCCESS;
}

LONG RegistryStore::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // With two holds open, the first release only lowers the count to 1; the second reaches 0 and
    // flushes.
    if (holds_ == 0 || --holds_ > 0)
        return ERROR_SUCCESS;
    // holds_ is already 0 here, so keepHoldFailure records nothing and an earlier failure takes
    // precedence over this result.
    const LONG result = flushLocked();
    return holdFailure_ != ERROR_SUCCESS ? holdFailure_ : result;
}

LONG RegistryStore::keepHoldFailure(LONG result)
{
    if (holds_ > 0 && holdFailure_ == ERROR_SUCCESS)
        holdFailure_ = result;
    return result;
}

LONG RegistryStore::flush()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return flushLocked();
}

void RegistryStore::flushAtExit()
{
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    // 2000 sleeps of 1 ms bound the wait to roughly two seconds, or more if the sleeps overrun.
    for (int tries = 0; !lock.try_lock(); ++tries) {
        if (tries == 2000) {
            report("the store stayed busy at exit; " + std::to_string(held_.size()) + " held changes are not written");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    flushLocked();
}

LONG RegistryStore::flushLocked()
{
    if (held_.empty())
        return ERROR_SUCCESS;
    // If another process wrote meanwhile, this reloads the file and replays held_ on it; otherwise
    // the tree already contains the held changes and is saved as it is.
    const UniqueFd lockFd = lockAndRefresh("; held changes are dropped");
    LONG result = ERROR_CANTWRITE;
    if (lockFd.valid())
        result = usable_ ? save(lockFd.get()) : ERROR_BADDB;
    held_.clear();
    if (result != ERROR_SUCCESS)
        loaded_ = false;  // the tree holds changes the file does not: read the file again
    return keepHoldFailure(result);
}

}  // namespace platform
