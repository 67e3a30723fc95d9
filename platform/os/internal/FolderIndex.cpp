#include "platform/os/internal/FolderIndex.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/UniqueFd.h"

namespace platform {

namespace {

// Names held over all indexed folders, and folders, before the least recently used are dropped:
// a few tens of MiB at most. A folder of more names than this is held by the hashes of its names
// alone (see FoldKeys), up to kMaxKeys of them over all folders (32 MiB); a folder of more names
// than that is listed at every lookup.
constexpr size_t kMaxNames = 400000;
constexpr size_t kMaxKeys = 2000000;
// Folders followed at once: a product's folders in their first thousand are each watched and
// listed once. A watch pins about a kilobyte of the host's memory, and the host allows a user
// 8,192 watches at the least.
constexpr size_t kMaxFolders = 1024;

std::atomic<size_t> g_maxNames {kMaxNames};
std::atomic<size_t> g_maxKeys {kMaxKeys};
std::atomic<size_t> g_maxTextBlocks {FolderIndexLimits().textBlocks};

constexpr uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_ONLYDIR;
// A folder followed for its entries alone. Without IN_ATTRIB (which the host reports for the
// folder's entries too) the host need not flag every name it has cached in the folder when the
// watch is added: in a shared temporary folder of thousands of names that took 20 to 30 ms.
constexpr uint32_t kEntryEvents = kWatchedEvents & ~IN_ATTRIB;
// A state folder is also followed for writes to its files and for its own move.
constexpr uint32_t kStateEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_MOVE_SELF;

std::atomic<std::uint64_t> g_listings {0};
std::atomic<std::uint64_t> g_notificationReads {0};
std::atomic<std::uint64_t> g_kindChecks {0};

// This process's id, taken again in a forked child: the lookups ask for it without a system call.
std::atomic<pid_t> g_pid {0};

}  // namespace

pid_t currentProcessId()
{
    static const bool registered = [] {
        g_pid = ::getpid();
        return ::pthread_atfork(nullptr, nullptr, [] { g_pid = ::getpid(); }) == 0;
    }();
    return registered ? g_pid.load() : ::getpid();
}

namespace {

// The hash of a name's fold: equal for names equal without regard to case.
std::uint64_t foldKey(std::u16string_view wide)
{
    return std::hash<std::u16string> {}(foldCase(wide));
}

// Every name in `folder` but "." and ".."; false when it cannot be listed. The entries are read
// from the descriptor as the host hands them out: a folder listed costs its open, its reads and
// its close, none of the calls a directory stream adds to set itself up. When `unread`, `folder`
// is itself open for reading and has never been read, and is read as it is.
bool listFolder(int folder, const std::function<void(std::string_view)>& each, bool unread = false)
{
    ++g_listings;
    const UniqueFd own(unread ? -1 : ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!unread && !own.valid())
        return false;
    const int fd = unread ? folder : own.get();
    alignas(dirent64) char buffer[32768];
    for (;;) {
        const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        for (size_t at = 0; at + offsetof(dirent64, d_name) < static_cast<size_t>(n);) {
            dirent64 entry;
            std::memcpy(&entry, buffer + at, offsetof(dirent64, d_name));
            if (entry.d_reclen <= offsetof(dirent64, d_name) || at + entry.d_reclen > static_cast<size_t>(n))
                return false;
            const char* name = buffer + at + offsetof(dirent64, d_name);
            const std::string_view text(name, ::strnlen(name, entry.d_reclen - offsetof(dirent64, d_name)));
            at += entry.d_reclen;
            if (text != "." && text != "..")
                each(text);
        }
    }
}

// Keeps the smallest of the names equal to `wanted` without regard to case, so that the answer
// does not depend on the listing order.
void keepSmallest(std::string_view name, std::u16string_view wanted, std::optional<std::string>& best)
{
    std::u16string wide;
    if (best && name >= *best)
        return;
    if (utf8ToUtf16(name, wide) && equalNoCase(wide, wanted))
        best = std::string(name);
}

// What a folder of many names holds: for each name the hash of its fold and the hash of the name,
// 16 bytes a name. A name not found as given has no variant in the folder when no name of its fold
// is held; only when one is must the folder be listed to find it. Changes go to small lists
// beside the sorted keys and are merged in now and then.
class FoldKeys {
public:
    struct Key {
        std::uint64_t fold = 0;
        std::uint64_t name = 0;
        auto operator<=>(const Key&) const = default;
    };

    static std::optional<Key> of(std::string_view name)
    {
        std::u16string wide;
        if (!utf8ToUtf16(name, wide))
            return std::nullopt;  // never equal to a device name
        return Key {foldKey(wide), std::hash<std::string_view> {}(name)};
    }

    // Takes the keys of a listing (in any order, repeats allowed).
    void assign(std::vector<Key> keys)
    {
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        sorted_ = std::move(keys);
        added_.clear();
        removed_.clear();
    }

    size_t size() const { return sorted_.size() + added_.size() - removed_.size(); }

    // Adding a key held already changes nothing: an event may repeat what a listing saw.
    void add(const Key& key)
    {
        if (erase(removed_, key) || inSorted(key) || contains(added_, key))
            return;
        added_.push_back(key);
        mergeWhenLong();
    }

    void remove(const Key& key)
    {
        if (erase(added_, key) || !inSorted(key) || contains(removed_, key))
            return;
        removed_.push_back(key);
        mergeWhenLong();
    }

    bool holdsFold(std::uint64_t fold) const
    {
        for (auto it = std::lower_bound(sorted_.begin(), sorted_.end(), Key {fold, 0});
             it != sorted_.end() && it->fold == fold; ++it) {
            if (!contains(removed_, *it))
                return true;
        }
        return std::any_of(added_.begin(), added_.end(), [&](const Key& key) { return key.fold == fold; });
    }

private:
    static constexpr size_t kMaxPending = 1024;

    static bool contains(const std::vector<Key>& keys, const Key& key)
    {
        return std::find(keys.begin(), keys.end(), key) != keys.end();
    }

    static bool erase(std::vector<Key>& keys, const Key& key)
    {
        const auto it = std::find(keys.begin(), keys.end(), key);
        if (it == keys.end())
            return false;
        *it = keys.back();
        keys.pop_back();
        return true;
    }

    bool inSorted(const Key& key) const { return std::binary_search(sorted_.begin(), sorted_.end(), key); }

    void mergeWhenLong()
    {
        if (added_.size() + removed_.size() < kMaxPending)
            return;
        std::vector<Key> keys;
        keys.reserve(size());
        std::sort(removed_.begin(), removed_.end());
        std::set_difference(sorted_.begin(), sorted_.end(), removed_.begin(), removed_.end(), std::back_inserter(keys));
        keys.insert(keys.end(), added_.begin(), added_.end());
        assign(std::move(keys));
    }

    std::vector<Key> sorted_;
    std::vector<Key> added_;    // not in sorted_
    std::vector<Key> removed_;  // in sorted_
};

// The texts of a folder's names, each followed by a NUL (which no name holds), in blocks that
// never move: a folder of many names grows without copying what it holds, and a place lasts until
// the texts are dropped. Blocks double from kFirstBlock bytes up to kLargestBlock; a place is its
// block above kOffsetBits and its start in the block below, 24 bits in all: at most kMaxBlocks
// blocks (16 MiB of names; a folder of more is held by its keys, see FoldKeys). Names are at most
// NAME_MAX bytes.
class NameText {
public:
    static constexpr std::uint32_t kPlaceBits = 24;

    // The place of the name's text; nothing when the blocks are full.
    std::optional<std::uint32_t> add(std::string_view name)
    {
        const size_t bytes = name.size() + 1;
        if (blocks_.empty() || lastUsed_ + bytes > lastSize_) {
            if (blocks_.size() >= std::min(kMaxBlocks, g_maxTextBlocks.load()) || bytes > kLargestBlock)
                return std::nullopt;
            lastSize_ = blocks_.empty() ? kFirstBlock : std::min(lastSize_ * 2, kLargestBlock);
            while (lastSize_ < bytes)
                lastSize_ *= 2;
            blocks_.push_back(std::make_unique_for_overwrite<char[]>(lastSize_));
            lastUsed_ = 0;
        }
        char* at = blocks_.back().get() + lastUsed_;
        std::memcpy(at, name.data(), name.size());
        at[name.size()] = '\0';
        const auto place = static_cast<std::uint32_t>(((blocks_.size() - 1) << kOffsetBits) | lastUsed_);
        lastUsed_ += bytes;
        bytes_ += bytes;
        return place;
    }

    std::string_view at(std::uint32_t place) const
    {
        return blocks_[place >> kOffsetBits].get() + (place & ((std::uint32_t(1) << kOffsetBits) - 1));
    }

    // The bytes the texts take, the NULs among them.
    size_t bytes() const { return bytes_; }

private:
    static constexpr unsigned kOffsetBits = 16;
    static constexpr size_t kFirstBlock = 256;
    static constexpr size_t kLargestBlock = size_t(1) << kOffsetBits;
    // The last block's places are left to the table's marks (NameTable's kEmpty and kGone).
    static constexpr size_t kMaxBlocks = (size_t(1) << (kPlaceBits - kOffsetBits)) - 1;
    static_assert(kMaxBlocks == FolderIndexLimits().textBlocks);

    std::vector<std::unique_ptr<char[]>> blocks_;
    size_t lastSize_ = 0;
    size_t lastUsed_ = 0;
    size_t bytes_ = 0;
};

// The names of a folder held whole, each once: their texts (NameText), found through an open
// table of 4-byte slots, each the top byte of the hash of its name's fold and the place of its
// text. About 20 bytes a short name, where a node of a hash map took 56. A name's run of the table
// starts where its fold's hash says, so names of one fold are searched in one run; the byte of
// the hash each slot keeps spares a look at most texts of other folds. The table doubles without
// moving the texts, each held name's fold hashed again from its text; the texts are copied only
// when removed names have left half of them unused.
class NameTable {
public:
    size_t size() const { return live_; }

    // Calls `each` with every held name whose fold hashes as `fold` (names of other folds among
    // them, when their hashes meet) until it answers false.
    template <class Each>
    void eachOfFold(std::uint64_t fold, Each&& each) const
    {
        if (slots_.empty())
            return;
        const std::uint32_t tag = tagOf(fold);
        for (size_t i = fold & mask(); slots_[i] != kEmpty; i = (i + 1) & mask()) {
            if (slots_[i] != kGone && (slots_[i] & kTagMask) == tag && !each(text_.at(slots_[i] & kPlaceMask)))
                return;
        }
    }

    // Calls `each` with every held name.
    template <class Each>
    void eachName(Each&& each) const
    {
        for (const std::uint32_t slot : slots_) {
            if (slot < kGone)
                each(text_.at(slot & kPlaceMask));
        }
    }

    // Adding a name held already changes nothing. False when the texts are full: the name is not held.
    bool add(std::uint64_t fold, std::string_view name)
    {
        if (findSlot(fold, name) != kNone)
            return true;
        const std::optional<std::uint32_t> at = text_.add(name);
        if (!at)
            return false;
        if ((used_ + 1) * 4 > slots_.size() * 3)
            rebuild(false);
        put(fold, *at);
        ++live_;
        return true;
    }

    void remove(std::uint64_t fold, std::string_view name)
    {
        const size_t i = findSlot(fold, name);
        if (i == kNone)
            return;
        slots_[i] = kGone;
        --live_;
        goneText_ += name.size() + 1;
        if (goneText_ > kMinGoneText && goneText_ * 2 > text_.bytes())
            rebuild(true);
    }

private:
    static constexpr std::uint32_t kPlaceMask = (std::uint32_t(1) << NameText::kPlaceBits) - 1;
    static constexpr std::uint32_t kTagMask = ~kPlaceMask;
    // No text has a place in the last block of NameText's places: these are never held names.
    static constexpr std::uint32_t kEmpty = UINT32_MAX;
    static constexpr std::uint32_t kGone = UINT32_MAX - 1;  // a removed name: the search goes on past it
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr size_t kMinSlots = 8;
    static constexpr size_t kMinGoneText = 4096;

    static std::uint32_t tagOf(std::uint64_t fold)
    {
        return static_cast<std::uint32_t>(fold >> 56) << NameText::kPlaceBits;
    }

    size_t mask() const { return slots_.size() - 1; }

    size_t findSlot(std::uint64_t fold, std::string_view name) const
    {
        if (slots_.empty())
            return kNone;
        const std::uint32_t tag = tagOf(fold);
        for (size_t i = fold & mask(); slots_[i] != kEmpty; i = (i + 1) & mask()) {
            if (slots_[i] != kGone && (slots_[i] & kTagMask) == tag && text_.at(slots_[i] & kPlaceMask) == name)
                return i;
        }
        return kNone;
    }

    // Places a name's text in the first free slot of its fold's run.
    void put(std::uint64_t fold, std::uint32_t at)
    {
        size_t i = fold & mask();
        while (slots_[i] < kGone)
            i = (i + 1) & mask();
        used_ += slots_[i] == kEmpty ? 1 : 0;
        slots_[i] = tagOf(fold) | at;
    }

    // Takes a table of room for twice the names held (one name more at least), so that removed
    // names leave no slot used; with `compact`, the texts of the names held alone as well. Every
    // held name was added from a name of the device's encoding, so its fold is found again.
    void rebuild(bool compact)
    {
        size_t size = kMinSlots;
        while (size < (live_ + 1) * 2)
            size *= 2;
        // The held texts copied in the table's order, when they fit (they take no more room than
        // the texts they are copied from, so they do).
        NameText text;
        std::vector<std::uint32_t> copied;
        for (size_t i = 0; compact && i < slots_.size(); ++i) {
            if (slots_[i] >= kGone)
                continue;
            const std::optional<std::uint32_t> at = text.add(text_.at(slots_[i] & kPlaceMask));
            if (!at)
                break;
            copied.push_back(*at);
        }
        compact = compact && copied.size() == live_;
        std::vector<std::uint32_t> old = std::exchange(slots_, std::vector<std::uint32_t>(size, kEmpty));
        std::u16string wide;
        used_ = 0;
        size_t next = 0;
        for (const std::uint32_t slot : old) {
            if (slot >= kGone)
                continue;
            utf8ToUtf16(text_.at(slot & kPlaceMask), wide);
            put(foldKey(wide), compact ? copied[next++] : slot & kPlaceMask);
        }
        if (compact) {
            text_ = std::move(text);
            goneText_ = 0;
        }
    }

    std::vector<std::uint32_t> slots_;  // a power of two of them, at most three quarters used
    NameText text_;
    size_t live_ = 0;
    size_t used_ = 0;  // slots of held or removed names
    size_t goneText_ = 0;
};

// The names of one folder, found by the hash of their fold.
struct FolderNames {
    dev_t device = 0;
    ino_t inode = 0;
    std::uint64_t lastUse = 0;
    std::uint64_t listing = 0;  // which listing of the index this is: a folder listed again is new
    std::uint64_t changes = 0;  // entries made, removed or renamed, and its own attributes set
    bool listed = false;        // false: only followed for its marks, its names not held
    bool told = false;          // the host tells of every change (not a network file system)
    bool state = false;         // a state folder: every event changes it (see markStateFolder)
    bool large = false;         // more names than the index holds whole: `keys` holds them
    NameTable names;
    FoldKeys keys;

    // Adding a name held already changes nothing: an event may repeat what a listing saw.
    void add(std::string_view name)
    {
        if (!large && addWhole(name))
            return;
        if (!large)
            keys.assign(becomeLarge());
        if (const std::optional<FoldKeys::Key> key = FoldKeys::of(name))
            keys.add(*key);
    }

    // From now on the folder is held by its keys: the keys of the names held whole, which go.
    std::vector<FoldKeys::Key> becomeLarge()
    {
        std::vector<FoldKeys::Key> held;
        names.eachName([&](std::string_view text) {
            if (const std::optional<FoldKeys::Key> key = FoldKeys::of(text))
                held.push_back(*key);
        });
        names = NameTable();
        large = true;
        return held;
    }

    // Adds the name to those held whole; false when they take no more text (the folder is then to
    // be held by its keys).
    bool addWhole(std::string_view name)
    {
        std::u16string wide;
        if (!utf8ToUtf16(name, wide))
            return true;  // never equal to a device name
        return names.add(foldKey(wide), name);
    }

    void remove(std::string_view name)
    {
        if (large) {
            if (const std::optional<FoldKeys::Key> key = FoldKeys::of(name))
                keys.remove(*key);
            return;
        }
        std::u16string wide;
        if (!utf8ToUtf16(name, wide))
            return;
        names.remove(foldKey(wide), name);
    }

    std::optional<std::string> find(std::u16string_view wanted) const { return find(wanted, foldKey(wanted)); }

    // The name as given when it is held, else the smallest variant of it.
    std::optional<std::string> findGiven(std::u16string_view wanted, std::string_view given) const
    {
        const std::uint64_t fold = foldKey(wanted);
        bool held = false;
        names.eachOfFold(fold, [&](std::string_view name) {
            held = name == given;
            return !held;
        });
        return held ? std::optional<std::string>(given) : find(wanted, fold);
    }

private:
    std::optional<std::string> find(std::u16string_view wanted, std::uint64_t fold) const
    {
        std::optional<std::string> best;
        names.eachOfFold(fold, [&](std::string_view name) {
            keepSmallest(name, wanted, best);
            return true;
        });
        return best;
    }
};

// A folder newly followed: listed (its names held) or followed for its marks alone.
FolderNames newFolder(const struct stat& status, std::uint64_t listing, bool listed)
{
    FolderNames names;
    names.device = status.st_dev;
    names.inode = status.st_ino;
    names.listing = listing;
    names.listed = listed;
    return names;
}

struct Index {
    std::mutex mutex;
    pid_t owner = 0;  // the process the notifications are read by; a forked child starts anew
    UniqueFd notify;
    std::unordered_map<int, FolderNames> byWatch;
    std::map<std::pair<dev_t, ino_t>, int> watchOf;
    size_t names = 0;
    size_t keys = 0;
    std::uint64_t clock = 0;
    std::uint64_t listings = 0;
    int newestWatch = 0;  // the highest watch number the host has given this process's notifications
};

// Never destroyed: writes at exit (the registry's held changes) still walk device paths after
// the static destructors have begun.
Index& index()
{
    alignas(Index) static unsigned char storage[sizeof(Index)];
    static Index* const x = new (storage) Index();
    return *x;
}

void forget(Index& x, std::unordered_map<int, FolderNames>::iterator it, bool unwatch)
{
    if (unwatch)
        ::inotify_rm_watch(x.notify.get(), it->first);
    x.names -= it->second.names.size();
    x.keys -= it->second.keys.size();
    x.watchOf.erase({it->second.device, it->second.inode});
    x.byWatch.erase(it);
}

void forgetAll(Index& x, bool unwatch)
{
    while (!x.byWatch.empty())
        forget(x, x.byWatch.begin(), unwatch);
}

// The notifications of this process, opened on first use and again in a forked child, which must
// neither read nor change its parent's.
bool ready(Index& x)
{
    const pid_t self = currentProcessId();
    if (x.owner != self) {
        forgetAll(x, false);
        x.notify.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        x.owner = self;
        x.newestWatch = 0;
    }
    return x.notify.valid();
}

void apply(Index& x, const inotify_event& event, std::string_view name)
{
    if (event.mask & IN_Q_OVERFLOW) {
        forgetAll(x, true);  // changes were lost: every folder is listed again
        return;
    }
    const auto it = x.byWatch.find(event.wd);
    if (it == x.byWatch.end())
        return;
    if (event.mask & IN_IGNORED) {
        forget(x, it, false);  // the folder is gone, or the watch was removed
        return;
    }
    FolderNames& folder = it->second;
    if (folder.state || (event.mask & (IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM)) ||
        ((event.mask & IN_ATTRIB) && name.empty()))
        ++folder.changes;
    const size_t names = folder.names.size();
    const size_t keys = folder.keys.size();
    if (!folder.listed)
        return;
    if (event.mask & (IN_CREATE | IN_MOVED_TO))
        folder.add(name);
    else if (event.mask & (IN_DELETE | IN_MOVED_FROM))
        folder.remove(name);
    x.names = x.names + folder.names.size() - names;
    x.keys = x.keys + folder.keys.size() - keys;
}

// Applies every change notified so far. A change completed before this call is among them: a
// read that leaves room for another event of the longest name has emptied the queue.
void catchUp(Index& x)
{
    alignas(inotify_event) char buffer[16384];
    constexpr size_t kLongestEvent = sizeof(inotify_event) + NAME_MAX + 1;
    for (;;) {
        ++g_notificationReads;
        const ssize_t n = ::read(x.notify.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            forgetAll(x, true);  // what was missed is unknown
        if (n <= 0)
            return;
        for (size_t at = 0; at + sizeof(inotify_event) <= static_cast<size_t>(n);) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof event;
            at += sizeof event + event.len;
            if (at > static_cast<size_t>(n))
                break;
            apply(x, event, std::string_view(name, ::strnlen(name, event.len)));
        }
        if (static_cast<size_t>(n) + kLongestEvent <= sizeof buffer)
            return;
    }
}

// The same before a lookup or a check, once in a batch of checks (see CheckBatch.h).
void catchUpForLookup(Index& x)
{
    CheckBatch::Checks* const batch = CheckBatch::current();
    if (batch && batch->notificationsRead)
        return;
    catchUp(x);
    if (batch)
        batch->notificationsRead = true;
}

// Whether the host tells of every change in the folder's file system: not so on a network one,
// where another machine's changes go unnoticed.
bool toldOfEveryChange(int folder)
{
    ++g_kindChecks;
    constexpr long kNetworkTypes[] = {0x6969 /* NFS */,        0x517B /* SMB */,         0xFF534D42 /* CIFS */,
                                      0xFE534D42 /* SMB2 */,   0x65735546 /* FUSE */,    0x01021997 /* 9P */,
                                      0x00C36400 /* Ceph */,   0x5346414F /* AFS */,     0x73757245 /* Coda */,
                                      0x564C /* NCP */,        0x47504653 /* GPFS */,    0x0BD00BD0 /* Lustre */};
    struct statfs info { };
    if (::fstatfs(folder, &info) != 0)
        return false;
    for (const long type : kNetworkTypes) {
        if (static_cast<long>(info.f_type) == type)
            return false;
    }
    return true;
}

// The same for a folder on the device `device`, taken from a folder of that device the index
// follows when there is one: a file system unmounted has ended every watch on it, so a device
// still followed is the same file system it was when that folder was checked.
bool toldOfEveryChange(const Index& x, int folder, dev_t device)
{
    for (auto it = x.watchOf.lower_bound({device, 0}); it != x.watchOf.end() && it->first.first == device; ++it) {
        const auto other = x.byWatch.find(it->second);
        if (other != x.byWatch.end() && other->second.listed)
            return other->second.told;
    }
    return toldOfEveryChange(folder);
}

// Adds a watch of `events` on `folder`: its number, or -1. `fresh` tells whether the number is
// above every one given before, so that no notification read yet can carry it: the host numbers
// new watches upwards, and one given again (an inode followed already, or numbers wrapping round)
// may have notifications of its earlier use still queued.
int addWatch(Index& x, int folder, std::uint32_t events, bool& fresh)
{
    const std::string path = "/proc/self/fd/" + std::to_string(folder);
    const int watch = ::inotify_add_watch(x.notify.get(), path.c_str(), events);
    fresh = watch > x.newestWatch;
    x.newestWatch = std::max(x.newestWatch, watch);
    return watch;
}

void makeRoom(Index& x, size_t names, size_t keys = 0)
{
    while (!x.byWatch.empty() && (x.names + names > g_maxNames || x.keys + keys > g_maxKeys ||
                                  x.byWatch.size() >= kMaxFolders)) {
        auto oldest = x.byWatch.begin();
        for (auto it = x.byWatch.begin(); it != x.byWatch.end(); ++it) {
            if (it->second.lastUse < oldest->second.lastUse)
                oldest = it;
        }
        forget(x, oldest, true);
    }
}

// The names of a listing as a folder holds them: whole while they are few, else by their keys
// (see FoldKeys); false once there are too many for either.
class ListedNames {
public:
    explicit ListedNames(FolderNames& folder) : folder_(folder) { }

    bool add(std::string_view name)
    {
        if (!folder_.large && folder_.names.size() < g_maxNames && folder_.addWhole(name))
            return true;
        if (!folder_.large)
            keys_ = folder_.becomeLarge();
        keep(name);
        return keys_.size() <= g_maxKeys;
    }

    // Hands the keys to the folder when it holds its names by them.
    void finish()
    {
        if (folder_.large)
            folder_.keys.assign(std::move(keys_));
    }

private:
    void keep(std::string_view name)
    {
        if (const std::optional<FoldKeys::Key> key = FoldKeys::of(name))
            keys_.push_back(*key);
    }

    FolderNames& folder_;
    std::vector<FoldKeys::Key> keys_;
};

// Watches and lists a folder not indexed yet (through `folder` itself when `unread`, see
// listFolder); nothing when it cannot be watched, listed, or holds too many names, and then the
// answer for `wanted` comes from the listing in `answer`.
FolderNames* indexFolder(Index& x, int folder, const struct stat& status, std::u16string_view wanted,
                         std::optional<std::string>& answer, bool unread = false)
{
    bool fresh = false;
    const int watch = addWatch(x, folder, kWatchedEvents, fresh);
    // Changes from now on are applied after the listing, which may hold them already; those
    // queued before under the same number are not this folder's.
    if (watch >= 0 && !fresh)
        catchUp(x);
    FolderNames names = newFolder(status, ++x.listings, true);
    ListedNames listedNames(names);
    bool held = watch >= 0;
    const bool listed = listFolder(
            folder,
            [&](std::string_view name) {
                keepSmallest(name, wanted, answer);
                held = held && listedNames.add(name);
            },
            unread);
    if (watch < 0 || x.byWatch.count(watch))
        return nullptr;
    if (!listed || !held) {
        ::inotify_rm_watch(x.notify.get(), watch);
        return nullptr;
    }
    listedNames.finish();
    names.told = toldOfEveryChange(x, folder, status.st_dev);
    makeRoom(x, names.names.size(), names.keys.size());
    x.names += names.names.size();
    x.keys += names.keys.size();
    x.watchOf[{status.st_dev, status.st_ino}] = watch;
    return &(x.byWatch[watch] = std::move(names));
}

// Follows a folder not indexed yet without listing it, for its marks alone, with the events of
// `events`; nothing when it cannot be watched.
FolderNames* watchFolder(Index& x, int folder, const struct stat& status, uint32_t events)
{
    bool fresh = false;
    const int watch = addWatch(x, folder, events, fresh);
    if (watch < 0 || x.byWatch.count(watch))
        return nullptr;
    if (!fresh)
        catchUp(x);  // what was notified before the watch is not counted against it
    makeRoom(x, 0);
    x.watchOf[{status.st_dev, status.st_ino}] = watch;
    return &(x.byWatch[watch] = newFolder(status, ++x.listings, false));
}

// The names of a folder as the index holds them, listed now when they are not held yet (see
// indexFolder); the notifications are read already.
FolderNames* listedFolder(Index& x, int folder, const struct stat& status, std::u16string_view wanted,
                          std::optional<std::string>& answer, bool unread = false)
{
    FolderNames* names = nullptr;
    if (const auto known = x.watchOf.find({status.st_dev, status.st_ino}); known != x.watchOf.end()) {
        const auto followed = x.byWatch.find(known->second);
        if (followed->second.listed)
            names = &followed->second;
        else
            forget(x, followed, true);  // followed for its marks alone: indexed anew below
    }
    if (!names && !(names = indexFolder(x, folder, status, wanted, answer, unread)))
        return nullptr;
    names->lastUse = ++x.clock;
    return names;
}

// What the index answers for a name in a folder it holds whole: the name as `given` when it is
// there, else the smallest variant; unknown where the host does not tell of every change.
IndexedName answerOf(const FolderNames& names, std::u16string_view wanted, std::string_view given)
{
    if (!names.listed || names.large || !names.told)
        return {};
    return {true, names.findGiven(wanted, given)};
}

}  // namespace

std::optional<std::string> findNameNoCase(int folder, const struct stat& status, std::u16string_view wanted)
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    std::optional<std::string> answer;
    if (!ready(x)) {
        listFolder(folder, [&](std::string_view name) { keepSmallest(name, wanted, answer); });
        return answer;
    }
    catchUpForLookup(x);
    FolderNames* const names = listedFolder(x, folder, status, wanted, answer);
    if (!names)
        return answer;
    if (!names->large)
        return names->find(wanted);
    // A folder held by its keys is listed only when a name of the wanted fold is there.
    if (answer || !names->keys.holdsFold(foldKey(wanted)))
        return answer;
    listFolder(folder, [&](std::string_view name) { keepSmallest(name, wanted, answer); });
    return answer;
}

IndexedName indexedName(const struct stat& status, std::u16string_view wanted, std::string_view given)
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    if (!ready(x))
        return {};
    const auto known = x.watchOf.find({status.st_dev, status.st_ino});
    if (known == x.watchOf.end())
        return {};
    const int watch = known->second;
    catchUpForLookup(x);
    // The folder may have been dropped by what was read, and its watch number given to another.
    const auto it = x.byWatch.find(watch);
    if (it == x.byWatch.end() || it->second.device != status.st_dev || it->second.inode != status.st_ino)
        return {};
    const IndexedName answer = answerOf(it->second, wanted, given);
    if (answer.known)
        it->second.lastUse = ++x.clock;
    return answer;
}

IndexedName indexUnreadFolder(int folder, const struct stat& status, std::u16string_view wanted, std::string_view given)
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    if (!ready(x))
        return {};
    catchUpForLookup(x);
    std::optional<std::string> listed;
    const FolderNames* const names = listedFolder(x, folder, status, wanted, listed, true);
    return names ? answerOf(*names, wanted, given) : IndexedName {};
}

namespace {

std::optional<FolderMark> markWith(int folder, const struct stat& status, uint32_t events)
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    if (!ready(x))
        return std::nullopt;
    catchUpForLookup(x);
    int watch = -1;
    if (const auto known = x.watchOf.find({status.st_dev, status.st_ino}); known != x.watchOf.end()) {
        watch = known->second;
    } else {
        if (!watchFolder(x, folder, status, events))
            return std::nullopt;
        watch = x.watchOf.at({status.st_dev, status.st_ino});
    }
    FolderNames& names = x.byWatch.at(watch);
    names.lastUse = ++x.clock;
    return FolderMark {watch, names.listing, names.changes};
}

}  // namespace

std::optional<FolderMark> markFolder(int folder, const struct stat& status)
{
    return markWith(folder, status, kWatchedEvents);
}

std::optional<FolderMark> markFolderAbove(int folder, const struct stat& status)
{
    return markWith(folder, status, kEntryEvents);
}

std::optional<FolderMark> markStateFolder(int folder, const struct stat& status)
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    if (!ready(x))
        return std::nullopt;
    catchUpForLookup(x);
    bool fresh = false;
    const int watch = addWatch(x, folder, kWatchedEvents | kStateEvents | IN_MASK_ADD, fresh);
    if (watch < 0)
        return std::nullopt;
    if (!fresh)
        catchUp(x);  // what was notified before the watch is not counted against it
    auto it = x.byWatch.find(watch);
    if (it == x.byWatch.end()) {
        makeRoom(x, 0);
        x.watchOf[{status.st_dev, status.st_ino}] = watch;
        it = x.byWatch.emplace(watch, newFolder(status, ++x.listings, false)).first;
    }
    it->second.state = true;
    it->second.lastUse = ++x.clock;
    return FolderMark {watch, it->second.listing, it->second.changes};
}

bool unchangedSince(const std::vector<FolderMark>& marks)
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    if (!ready(x))
        return false;
    catchUpForLookup(x);
    for (const FolderMark& mark : marks) {
        const auto it = x.byWatch.find(mark.watch);
        if (it == x.byWatch.end() || it->second.listing != mark.listing || it->second.changes != mark.changes)
            return false;
        it->second.lastUse = ++x.clock;
    }
    return true;
}

void resetFolderIndex()
{
    Index& x = index();
    std::lock_guard lock(x.mutex);
    if (x.owner == ::getpid())
        forgetAll(x, true);
}

FolderIndexLimits setFolderIndexLimitsForTests(FolderIndexLimits limits)
{
    return {g_maxNames.exchange(limits.names), g_maxKeys.exchange(limits.keys),
            g_maxTextBlocks.exchange(limits.textBlocks)};
}

std::uint64_t folderListingsForTests()
{
    return g_listings.load();
}

std::uint64_t notificationReadsForTests()
{
    return g_notificationReads.load();
}

std::uint64_t fileSystemKindChecksForTests()
{
    return g_kindChecks.load();
}

}  // namespace platform
