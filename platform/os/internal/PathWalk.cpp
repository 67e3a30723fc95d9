#include "platform/os/internal/PathWalk.h"
#include "platform/base/PathSeparators.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>

#include "platform/base/WinError.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/DevicePathInternal.h"
#include "platform/os/internal/CheckBatch.h"
#include "platform/os/internal/DevicePathParts.h"
#include "platform/os/internal/FolderIndex.h"
#include "platform/os/internal/OsText.h"
#include "platform/os/internal/PosixError.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Symbolic links followed in one walk before the path is refused.
constexpr int kMaxLinkHops = 40;
// The longest link target read (the host's own limit is 4095 bytes).
constexpr size_t kMaxLinkBytes = 8192;

struct HookSlot {
    std::mutex mutex;
    std::function<void(const fs::path&)> hook;
};

HookSlot& hookSlot()
{
    static HookSlot slot;
    return slot;
}

void runHook(const fs::path& host)
{
    std::function<void(const fs::path&)> hook;
    {
        std::lock_guard lock(hookSlot().mutex);
        hook = hookSlot().hook;
    }
    if (hook)
        hook(host);
}

bool refuse(DWORD error)
{
    SetLastError(error);
    return false;
}

// The parts of a host path or link target between its "/" separators.
std::vector<std::string> splitHostPath(std::string_view text)
{
    std::vector<std::string> parts;
    size_t i = 0;
    while (i < text.size()) {
        const size_t end = std::min(text.find('/', i), text.size());
        if (end > i)
            parts.emplace_back(text.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A link target as text; false when it cannot be read or is unreasonably long.
bool readLinkTarget(int link, std::string& target)
{
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlinkat(link, "", buffer.data(), buffer.size());
        if (n <= 0)
            return false;
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            target = std::move(buffer);
            return true;
        }
        if (buffer.size() >= kMaxLinkBytes)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

std::atomic<std::uint64_t> g_diskLooks {0};

// One component still to walk: from the device path (its index there) or from a link's target.
struct Step {
    std::string name;
    std::u16string wide;  // for the case-blind lookup; empty when the name is not valid UTF-8
    int deviceIndex = -1;
    bool linkTarget = false;  // `name` is the whole target of a link, still to be split
};

Step linkStep(std::string name)
{
    Step step;
    if (!utf8ToUtf16(name, step.wide))
        step.wide.clear();
    step.name = std::move(name);
    return step;
}

// A step's descriptor: O_PATH, or open for reading for a folder this process has just made (see
// MadeFolders). Such a descriptor is unread until the index lists the folder through it or it is
// handed out: `unreadIn` is then the process it was opened in, as a forked child shares it and its
// offset with its parent and must not read it.
struct WalkFd : UniqueFd {
    std::atomic<pid_t> unreadIn {0};

    // True once, in the process that opened it, while it is unread; it is read from then on.
    bool takeUnread() { return unreadIn.exchange(0) == currentProcessId(); }
};

// A folder on the way, or the entry a step opened. The descriptor is shared with the folders kept
// for the next walk (see FolderChain).
struct Folder {
    std::shared_ptr<WalkFd> fd = std::make_shared<WalkFd>();
    std::string name;
    struct stat status { };
    bool looked = false;  // a plain file at the end of the walk, looked at and not opened

    int get() const { return fd->get(); }
    bool valid() const { return looked || fd->valid(); }
    // The descriptor of the entry a walk ended on: taken when nothing else holds it, else a
    // second one.
    UniqueFd take()
    {
        fd->unreadIn = 0;  // a second descriptor shares its offset
        return fd.use_count() == 1 ? UniqueFd(fd->release()) : fd->duplicate();
    }
};

struct WalkState {
    std::vector<Folder> stack;  // stack[0] is the base; the back is where the next step looks
    std::deque<Step> steps;
    std::vector<std::string> baseParts;
    std::vector<std::string> names;  // per device component: the host name found, or as given
    struct stat root { };
    int lastDevice = -1;
    int hops = 0;
    bool ended = false;  // something on the way is missing
    WalkEntry target;
    WalkEntry link;
    bool followedLink = false;
    bool marking = false;  // the folders on the way are marked to be kept for the next walk
    std::vector<FolderMark> marks;  // per folder on the way, before the step in it was taken
    bool lookAtEnd = false;         // the last component is looked at when it is a plain file
};

// Queues the components of a link's target in front of the steps left. False with the error set
// when the link is refused.
bool queueLinkTarget(WalkState& s, const std::string& target)
{
    if (++s.hops > kMaxLinkHops || target.empty())
        return refuse(ERROR_ACCESS_DENIED);
    std::vector<std::string> parts = splitHostPath(target);
    if (target.front() == '/') {
        // An absolute target counts only when it names a place under the base, as written.
        if (parts.size() < s.baseParts.size() || !std::equal(s.baseParts.begin(), s.baseParts.end(), parts.begin()))
            return refuse(ERROR_ACCESS_DENIED);
        parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(s.baseParts.size()));
        s.stack.resize(1);
    }
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        s.steps.push_front(linkStep(std::move(*it)));
    return true;
}

// The folders this process made last, each by the identity of the folder it was made in and its
// name there. A walk through one opens it for reading, so that the index lists it through that
// descriptor without a look for a name first: the files a product writes into a folder it has
// just made are not there yet. Only a hint: the listing answers exactly whatever was put there.
class MadeFolders {
public:
    void note(dev_t device, ino_t inode, std::string_view name)
    {
        std::lock_guard lock(mutex_);
        recent_[next_] = Made {device, inode, std::string(name)};
        next_ = (next_ + 1) % recent_.size();
        any_ = true;
    }

    bool holds(const struct stat& folder, std::string_view name)
    {
        if (!any_)
            return false;
        std::lock_guard lock(mutex_);
        return std::any_of(recent_.begin(), recent_.end(), [&](const Made& made) {
            return made.device == folder.st_dev && made.inode == folder.st_ino && made.name == name;
        });
    }

private:
    struct Made {
        dev_t device = 0;
        ino_t inode = 0;
        std::string name;
    };

    std::mutex mutex_;
    std::array<Made, 8> recent_;
    size_t next_ = 0;
    std::atomic<bool> any_ {false};
};

// Never destroyed, as walks go on while the static destructors run (writes at exit).
MadeFolders& madeFolders()
{
    alignas(MadeFolders) static unsigned char storage[sizeof(MadeFolders)];
    static MadeFolders* const made = new (storage) MadeFolders();
    return *made;
}

// Opens the entry `name` of the folder `here` for a step with more to come: for reading when it is
// a folder this process has just made (see MadeFolders), else, or when it cannot be opened so,
// O_PATH. A link is never followed.
void openOnTheWay(const Folder& here, const std::string& name, Folder& entry)
{
    if (madeFolders().holds(here.status, name)) {
        entry.fd->reset(::openat(here.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        entry.fd->unreadIn = entry.fd->valid() ? currentProcessId() : 0;
        if (entry.fd->valid())
            return;
    }
    entry.fd->reset(::openat(here.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Opens the entry `step` names in the folder on top of the stack (O_PATH, a link not followed):
// by the name as given, else by the smallest name there equal to it without regard to case.
// `entry` stays invalid when nothing of that name is there; false with the error set when the
// path is refused.
bool openStep(WalkState& s, const Step& step, Folder& entry)
{
    const Folder& here = s.stack.back();
    const bool atRoot = sameFile(here.status, s.root);
    if (atRoot && equalNoCase(step.wide, u".device"))
        return refuse(ERROR_ACCESS_DENIED);
    const bool look = s.lookAtEnd && s.steps.empty() && step.deviceIndex == s.lastDevice;
    const auto open = [&](const std::string& name) {
        ++g_diskLooks;
        entry.name = name;
        if (look) {
            if (::fstatat(here.get(), name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) != 0)
                return errno == ENOENT;
            entry.looked = S_ISREG(entry.status.st_mode);
            if (entry.looked)
                return true;
        }
        if (s.steps.empty())
            entry.fd->reset(::openat(here.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        else
            openOnTheWay(here, name, entry);
        return entry.valid() || errno == ENOENT;
    };
    // In a folder the index follows, a name that is not there costs no look on disk (the look
    // for a new file's name would search the whole folder), and a variant is opened directly. A
    // folder just made is followed and listed at once, through the descriptor the walk holds.
    IndexedName indexed = step.wide.empty() ? IndexedName {} : indexedName(here.status, step.wide, step.name);
    if (!indexed.known && !step.wide.empty() && here.fd->takeUnread())
        indexed = indexUnreadFolder(here.get(), here.status, step.wide, step.name);
    if (indexed.known) {
        // A name removed since the index saw it is missing like one never there.
        if (indexed.name && !open(*indexed.name))
            return refuse(errorFromErrno(errno, ERROR_ACCESS_DENIED));
    } else if (!open(step.name)) {
        return refuse(errorFromErrno(errno, ERROR_ACCESS_DENIED));
    }
    if (!entry.valid() && !indexed.known) {
        const std::optional<std::string> found =
                step.wide.empty() ? std::nullopt : findNameNoCase(here.get(), here.status, step.wide);
        // A name removed since the listing is missing like one never there.
        if (found && !open(*found))
            return refuse(errorFromErrno(errno, ERROR_ACCESS_DENIED));
    }
    if (!entry.valid())
        return true;
    if (atRoot && entry.name == kStateFolderName)
        return refuse(ERROR_ACCESS_DENIED);
    if (!entry.looked && ::fstat(entry.get(), &entry.status) != 0)
        return refuse(errorFromErrno(errno, ERROR_ACCESS_DENIED));
    return true;
}

void endMissing(WalkState& s, const Step& step)
{
    if (s.steps.empty()) {
        s.target.folder = SharedFd(s.stack.back().fd);  // the walk ends here
        s.target.folderDevice = s.stack.back().status.st_dev;
        s.target.folderInode = s.stack.back().status.st_ino;
        s.target.name = step.name;
    }
    s.ended = true;  // a folder on the way is missing when steps are left
}

// Walks one component; false with the error set when the path is refused.
bool takeStep(WalkState& s)
{
    const Step step = std::move(s.steps.front());
    s.steps.pop_front();
    if (step.linkTarget)
        return queueLinkTarget(s, step.name);
    if (step.deviceIndex < 0 && (step.name.empty() || step.name == "."))
        return true;
    if (step.deviceIndex < 0 && step.name == "..") {
        if (s.stack.size() == 1)
            return refuse(ERROR_ACCESS_DENIED);
        s.stack.pop_back();
        return true;
    }
    // A folder on the way is marked before its entry is looked up: any change after the lookup
    // shows in its mark.
    if (s.marking && step.deviceIndex >= 0 && step.deviceIndex < s.lastDevice &&
        static_cast<size_t>(step.deviceIndex) == s.marks.size()) {
        const Folder& here = s.stack.back();
        const std::optional<FolderMark> mark = markFolder(here.get(), here.status);
        if (mark)
            s.marks.push_back(*mark);
        else
            s.marking = false;
    }
    Folder entry;
    if (!openStep(s, step, entry))
        return false;
    if (!entry.valid()) {
        endMissing(s, step);
        return true;
    }
    if (step.deviceIndex >= 0)
        s.names[static_cast<size_t>(step.deviceIndex)] = entry.name;
    if (S_ISLNK(entry.status.st_mode)) {
        if (step.deviceIndex == s.lastDevice) {
            const Folder& here = s.stack.back();
            s.link = WalkEntry {SharedFd(here.fd),  entry.name,        entry.fd->duplicate(), entry.status, true,
                                here.status.st_dev, here.status.st_ino};
            s.followedLink = true;
        }
        std::string target;
        if (!readLinkTarget(entry.get(), target))
            return refuse(ERROR_ACCESS_DENIED);
        return queueLinkTarget(s, target);
    }
    const bool folder = S_ISDIR(entry.status.st_mode);
    s.stack.push_back(std::move(entry));
    if (!s.steps.empty() && !folder)
        s.ended = true;  // a file where a folder should be
    return true;
}

// The entry the walk ended on when nothing was missing: the top of the stack.
void finish(WalkState& s)
{
    if (s.ended)
        return;
    Folder& top = s.stack.back();
    if (s.stack.size() > 1) {
        const Folder& folder = s.stack[s.stack.size() - 2];
        s.target.folder = SharedFd(folder.fd);
        s.target.folderDevice = folder.status.st_dev;
        s.target.folderInode = folder.status.st_ino;
    }
    s.target.name = top.name;
    s.target.status = top.status;
    s.target.found = true;
    if (!top.looked)
        s.target.self = top.take();
}

// The folders of the last walk up to the folder of its last component, kept for the next walk
// into the same folder (the files of a folder are written one after another). They are used
// again only while no folder on the way has changed since: the device root is still the folder
// at its path, and the host has notified no change in it or a folder below it up to the last one
// since each was marked, before the walk looked up its entry there (see FolderIndex.h), so no
// entry on the way was renamed, removed, replaced or made in a case variant. The last folder
// itself needs no check: its entry in the folder above it is unchanged, and its own names are
// looked up afresh. Folders the index cannot follow are not kept.
struct FolderChain {
    std::string root;
    std::vector<std::u16string> components;  // the device components of the last folder
    std::vector<Folder> stack;               // the base first, the last folder last
    std::vector<std::string> names;          // the host names found for `components`
    std::vector<FolderMark> marks;           // of the folders in `stack` but the last
};

// The folders above the device root, followed so that the root is known to be still at its path
// without a look at it while none of them has changed: from "/" down to the root's parent, each
// opened in the one before without following a link, and marked before the root was last looked
// at in the last one. A folder is still the one at its place while the folder above it is
// unchanged; a root path through a link, or one the index cannot follow, is looked at every time.
struct RootPath {
    std::string root;               // the root's host path these folders lead to
    std::vector<Folder> folders;    // "/" first, the root's parent last
    std::vector<FolderMark> marks;  // one per folder
    struct stat status { };         // the root's, at its last look
    bool unfollowed = false;        // the root's path could not be followed: look every time
};

struct ChainSlot {
    std::mutex mutex;
    FolderChain chain;
    RootPath rootPath;
};

// Never destroyed, as walks go on while the static destructors run (writes at exit).
ChainSlot& chainSlot()
{
    alignas(ChainSlot) static unsigned char storage[sizeof(ChainSlot)];
    static ChainSlot* const slot = new (storage) ChainSlot();
    return *slot;
}

std::atomic<std::uint64_t> g_chainedWalks {0};

// How many of the kept folders below the base lead the walk of `steps` too: the device components
// the chain and the walk's folders share from the start (the walk's last component is its own).
size_t sharedFolders(const FolderChain& chain, const fs::path& root, const std::deque<Step>& steps)
{
    if (chain.stack.empty() || chain.root != root.native())
        return 0;
    const size_t most = std::min(chain.components.size(), steps.size() - 1);
    size_t shared = 0;
    while (shared < most && chain.components[shared] == steps[shared].wide)
        ++shared;
    return shared;
}

// Remembers that the root at `root` is the folder of `status`, for the rest of the batch.
void noteRoot(const fs::path& root, const struct stat& status)
{
    if (CheckBatch::Checks* const batch = CheckBatch::current()) {
        batch->root = root.native();
        batch->rootDevice = status.st_dev;
        batch->rootInode = status.st_ino;
    }
}

std::atomic<std::uint64_t> g_rootLooks {0};

// Follows the folders above the root at `root` into `path` (see RootPath): the ones from "/" down
// to the first that changed are kept, that one is marked again and the ones below it are opened
// again. `path.marks` is left empty when a folder cannot be opened that way or followed.
void followRootPath(RootPath& path, const fs::path& root)
{
    std::vector<std::string> names = root.is_absolute() ? splitHostPath(root.native()) : std::vector<std::string> {};
    if (names.empty()) {
        path = RootPath {};
        return;
    }
    names.pop_back();  // the root's own name
    size_t keep = 0;   // folders[keep] is still at its place: the folder above it is unchanged
    if (path.root == root.native() && path.marks.size() == names.size() + 1) {
        while (keep + 1 < path.marks.size() && unchangedSince({path.marks[keep]}))
            ++keep;
    } else {
        path = RootPath {};
        path.root = root.native();
        path.folders.emplace_back();
        path.folders[0].fd->reset(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!path.folders[0].valid() || ::fstat(path.folders[0].get(), &path.folders[0].status) != 0) {
            path = RootPath {};
            return;
        }
    }
    path.folders.resize(keep + 1);
    path.marks.resize(keep);
    for (size_t i = keep;; ++i) {
        const std::optional<FolderMark> mark = markFolderAbove(path.folders[i].get(), path.folders[i].status);
        if (!mark) {
            path = RootPath {};
            return;
        }
        path.marks.push_back(*mark);
        if (i == names.size())
            return;
        Folder next;
        next.fd->reset(::openat(path.folders[i].get(), names[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid() || ::fstat(next.get(), &next.status) != 0) {
            path = RootPath {};
            return;
        }
        path.folders.push_back(std::move(next));
    }
}

// True when the folder at the path `root` is still the one of `status`: checked once a batch,
// and by a look at the root only after a folder above it changed.
bool rootStillAt(RootPath& path, const fs::path& root, const struct stat& status)
{
    const CheckBatch::Checks* const batch = CheckBatch::current();
    if (batch && batch->root == root.native())
        return batch->rootDevice == status.st_dev && batch->rootInode == status.st_ino;
    const bool known = path.root == root.native();
    if (known && !path.unfollowed && sameFile(path.status, status) && !path.marks.empty() &&
        unchangedSince(path.marks)) {
        noteRoot(root, status);
        return true;
    }
    // The folders above are followed before the look, so that any change after it shows.
    if (!known || !path.unfollowed)
        followRootPath(path, root);
    ++g_rootLooks;
    struct stat now { };
    const std::string name = root.filename().native();
    if (path.marks.empty() || ::fstatat(path.folders.back().get(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(now.st_mode)) {
        path = RootPath {};  // a link, or a place that cannot be followed
        path.root = root.native();
        path.unfollowed = true;
        if (::stat(root.c_str(), &now) != 0)
            return false;
    }
    path.status = now;
    noteRoot(root, now);
    return sameFile(now, status);
}

// Starts the walk `s` of a plain device path at the deepest kept folder on its way (the folder of
// its last component when the chain is that folder's, as when a folder's files are written one
// after another; else one above it, as when the folders of a product are made one after
// another) while the folders down to it still hold; false when the walk must start at the root
// (the chain dropped when a folder on its way changed). The walk marks the folders it opens below.
bool resumeChain(WalkState& s, const fs::path& root)
{
    ChainSlot& slot = chainSlot();
    std::lock_guard lock(slot.mutex);
    FolderChain& chain = slot.chain;
    const size_t shared = sharedFolders(chain, root, s.steps);
    if (shared == 0)
        return false;
    const std::vector<FolderMark> marks(chain.marks.begin(), chain.marks.begin() + static_cast<std::ptrdiff_t>(shared));
    if (!rootStillAt(slot.rootPath, root, chain.stack[0].status) || !unchangedSince(marks)) {
        chain = FolderChain {};
        return false;
    }
    // The last folder's kept status is stale in its times only, which the next step never reads.
    s.root = chain.stack[0].status;
    s.stack.assign(chain.stack.begin(), chain.stack.begin() + static_cast<std::ptrdiff_t>(shared + 1));
    for (size_t i = 0; i < shared; ++i)
        s.names[i] = chain.names[i];
    s.steps.erase(s.steps.begin(), s.steps.begin() + static_cast<std::ptrdiff_t>(shared));
    s.marks = marks;
    s.marking = s.steps.size() > 1;  // folders of its own below the kept ones
    ++g_chainedWalks;
    return true;
}

// Keeps the folders of the walk `s`, which has come to the folder of its last component, for the
// next walk: when no link was on the way and every folder above the last one was marked.
void keepChain(WalkState& s, const fs::path& root, const std::vector<std::u16string>& components, size_t first)
{
    const size_t folders = s.names.size() - 1;
    if (!s.marking || s.hops != 0 || s.ended || s.stack.size() != folders + 1 || s.marks.size() != folders ||
        s.steps.front().deviceIndex != s.lastDevice)
        return;
    ChainSlot& slot = chainSlot();
    std::lock_guard lock(slot.mutex);
    FolderChain& chain = slot.chain;
    chain.marks = s.marks;
    chain.root = root.native();
    chain.components.assign(components.begin() + static_cast<std::ptrdiff_t>(first),
                            components.begin() + static_cast<std::ptrdiff_t>(first + folders));
    chain.stack = s.stack;
    chain.names.assign(s.names.begin(), s.names.begin() + static_cast<std::ptrdiff_t>(folders));
}

}  // namespace

bool ResolvedPath::resolve(LPCWSTR devicePath, LastStep last)
{
    if (!devicePath)
        return refuse(ERROR_INVALID_PARAMETER);
    const std::u16string_view text(devicePath);
    if (text.empty())
        return refuse(ERROR_PATH_NOT_FOUND);
    // The device refuses a path of more than MAX_PATH units with this code too.
    if (text.size() > MAX_PATH)
        return refuse(ERROR_FILENAME_EXCED_RANGE);
    std::vector<std::u16string> parts;
    if (const DWORD error = splitDevicePath(text, parts))
        return refuse(error);
    const bool fromHost = !parts.empty() && equalNoCase(parts[0], u"Host") && !hostProgramFolder().empty() &&
                          mayReachHostFolder(parts);
    return walk(fromHost, parts, fromHost ? 1 : 0, nullptr, last);
}

bool ResolvedPath::resolveChild(const ResolvedPath& folder, std::u16string_view name)
{
    std::vector<std::u16string> parts = folder.components_;
    parts.emplace_back(name);
    return walk(folder.fromHost_, parts, folder.fromHost_ ? 1 : 0);
}

bool ResolvedPath::resolveLinkAt(const ResolvedPath& place, int link)
{
    std::string target;
    if (place.components_.size() <= (place.fromHost_ ? 1u : 0u) || !readLinkTarget(link, target))
        return refuse(ERROR_ACCESS_DENIED);
    std::vector<std::u16string> parts(place.components_.begin(), place.components_.end() - 1);
    return walk(place.fromHost_, parts, place.fromHost_ ? 1 : 0, &target);
}

bool ResolvedPath::walk(bool fromHost, const std::vector<std::u16string>& components, size_t first,
                        const std::string* linkTarget, LastStep last)
{
    const CheckBatch batch;
    WalkState s;
    s.lookAtEnd = last == LastStep::Look;
    const fs::path root = deviceRoot();
    const fs::path base = fromHost ? hostProgramFolder() : root;
    s.baseParts = splitHostPath(base.native());
    for (size_t i = first; i < components.size(); ++i) {
        Step step {std::string(), components[i], static_cast<int>(i - first)};
        utf16ToUtf8(step.wide, step.name);
        s.names.push_back(step.name);
        s.steps.push_back(std::move(step));
    }
    s.lastDevice = static_cast<int>(s.names.size()) - 1;
    // Only a plain device path's folders are kept for the next walk: no "\Host", no link.
    const bool chained = !fromHost && !linkTarget && s.steps.size() >= 2;
    const bool resumed = chained && resumeChain(s, root);
    if (!resumed)
        s.marking = chained;
    if (!resumed) {
        Folder baseFolder;
        baseFolder.fd->reset(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        bool opened = baseFolder.valid() && ::fstat(baseFolder.get(), &s.root) == 0;
        baseFolder.status = s.root;
        if (opened)
            noteRoot(root, s.root);
        // The folder named is the one that failed: the root, else the program's host folder.
        const fs::path* failed = opened ? &base : &root;
        if (opened && fromHost) {
            baseFolder.fd->reset(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            opened = baseFolder.valid() && ::fstat(baseFolder.get(), &baseFolder.status) == 0;
        }
        if (!opened) {
            const int error = errno;
            std::fprintf(stderr, "device path: the folder %s cannot be opened: %s\n", failed->c_str(),
                         std::strerror(error));
            return refuse(errorFromErrno(error, ERROR_PATH_NOT_FOUND));
        }
        s.stack.push_back(std::move(baseFolder));
    }
    if (linkTarget)
        s.steps.push_back(Step {*linkTarget, std::u16string(), -1, true});
    while (!s.ended && !s.steps.empty()) {
        if (chained && s.steps.size() == 1)
            keepChain(s, root, components, first);
        if (!takeStep(s))
            return false;
    }
    finish(s);

    target_ = std::move(s.target);
    link_ = std::move(s.link);
    followedLink_ = s.followedLink;
    hostPath_ = base;
    for (const std::string& name : s.names)
        hostPath_ /= name;
    components_ = components;
    fromHost_ = fromHost;
    root_ = s.root;
    runHook(hostPath_);
    return true;
}

DWORD ResolvedPath::missingError() const
{
    return followedLink_ || target_.folder.valid() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

bool ResolvedPath::namesTopFolder() const
{
    return !followedLink_ && target_.exists() && (!target_.folder.valid() || isDeviceRoot(target_.status));
}

bool ResolvedPath::isDeviceRoot(const struct stat& status) const
{
    return sameFile(status, root_);
}

int ResolvedPath::openTarget(int flags, mode_t mode, struct stat* opened) const
{
    flags |= O_CLOEXEC;
    if (target_.isDirectory()) {
        UniqueFd fd(::openat(target_.self.get(), ".", flags, mode));
        if (fd.valid() && opened && ::fstat(fd.get(), opened) != 0)
            fd.reset();
        return fd.release();
    }
    if (!target_.folder.valid()) {
        errno = ENOENT;
        return -1;
    }
    // Never blocks: opening a FIFO waits for a writer, a terminal could become ours. What is
    // opened by name must be a regular file. An exclusive creation (no link followed) can only
    // make a new regular file, so it needs no guard to take off afterwards.
    const bool creates = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    const int guard = creates ? 0 : O_NONBLOCK;
    UniqueFd fd(::openat(target_.folder.get(), target_.name.c_str(), flags | O_NOFOLLOW | guard | O_NOCTTY, mode));
    struct stat status { };
    int error = fd.valid() ? 0 : errno;
    if (!error && ::fstat(fd.get(), &status) != 0)
        error = errno;
    if (!error && !S_ISREG(status.st_mode))
        error = EACCES;
    if (!error && guard && !(flags & O_NONBLOCK) &&
        ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK) != 0)
        error = errno;
    if (!error) {
        if (opened)
            *opened = status;
        return fd.release();
    }
    fd.close();
    errno = error == ENXIO ? EACCES : error;  // ENXIO: a FIFO opened for writing without a reader
    return -1;
}

void setResolveHookForTests(std::function<void(const fs::path&)> hook)
{
    std::lock_guard lock(hookSlot().mutex);
    hookSlot().hook = std::move(hook);
}

std::uint64_t chainedWalksForTests()
{
    return g_chainedWalks.load();
}

std::uint64_t diskLooksForTests()
{
    return g_diskLooks.load();
}

std::uint64_t rootLooksForTests()
{
    return g_rootLooks.load();
}

void noteFolderMade(const WalkEntry& entry)
{
    if (entry.folder.valid())
        madeFolders().note(entry.folderDevice, entry.folderInode, entry.name);
}

std::string descriptorPath(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

}  // namespace platform
