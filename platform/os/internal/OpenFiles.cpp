/*
 * Keeps one process-wide table of opens, keyed by id, and answers whether a new access conflicts
 * with it. Registering checks and inserts under a single hold of the mutex, so two conflicting
 * opens cannot both pass. The id returned is what later removes the record; until then its share
 * mode keeps restricting others.
 */
#include "platform/os/internal/OpenFiles.h"

#include <sys/stat.h>

#include <mutex>
#include <unordered_map>

#include "platform/os/files/FileApi.h"

namespace platform {

namespace {

struct OpenRecord {
    dev_t device;
    ino_t inode;
    DWORD access;
    DWORD share;
    // While this is set, device and inode are placeholders; forbidden() fills them in.
    int fd = -1;  // a new file's descriptor whose device and inode are not asked yet
};

struct Registry {
    std::mutex mutex;
    // Starts at 1, as registerOpen returns 0 for a refusal.
    std::uint64_t next = 1;
    std::unordered_map<std::uint64_t, OpenRecord> opens;
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool wantsRead(DWORD access)
{
    return (access & (GENERIC_READ | GENERIC_ALL)) != 0;
}
bool wantsWrite(DWORD access)
{
    return (access & (GENERIC_WRITE | GENERIC_ALL)) != 0;
}
bool wantsDelete(DWORD access)
{
    return (access & (kDeleteAccess | GENERIC_ALL)) != 0;
}
bool hasDataAccess(DWORD access)
{
    return wantsRead(access) || wantsWrite(access) || wantsDelete(access);
}

// True when `share` (of one open) allows `access` (of another).
bool shareAllows(DWORD share, DWORD access)
{
    return (!wantsRead(access) || (share & FILE_SHARE_READ)) && (!wantsWrite(access) || (share & FILE_SHARE_WRITE)) &&
           (!wantsDelete(access) || (share & FILE_SHARE_DELETE));
}

// The caller holds the mutex, since pending records are completed here. With `share` null only the
// existing opens' share modes count.
bool forbidden(Registry& r, dev_t device, ino_t inode, DWORD access, const DWORD* share)
{
    for (auto& [id, open] : r.opens) {
        if (open.fd >= 0) {
            struct stat status { };
            if (::fstat(open.fd, &status) != 0)
                continue;
            // Leaving out fd sets it back to -1, so a record is asked for its identity once.
            open = OpenRecord {status.st_dev, status.st_ino, open.access, open.share};
        }
        if (open.device != device || open.inode != inode || !hasDataAccess(open.access))
            continue;
        // An open sharing only FILE_SHARE_READ refuses GENERIC_WRITE here; the next test is the
        // reverse direction.
        if (!shareAllows(open.share, access))
            return true;
        if (share && !shareAllows(*share, open.access))
            return true;
    }
    return false;
}

}  // namespace

std::uint64_t registerOpen(dev_t device, ino_t inode, DWORD access, DWORD share)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (hasDataAccess(access) && forbidden(r, device, inode, access, &share))
        return 0;
    const std::uint64_t id = r.next++;
    r.opens.emplace(id, OpenRecord {device, inode, access, share});
    return id;
}

std::uint64_t registerNewFileOpen(int fd, DWORD access, DWORD share)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    const std::uint64_t id = r.next++;
    r.opens.emplace(id, OpenRecord {0, 0, access, share, fd});
    return id;
}

// Comes before the descriptor is closed: a reused number would give a pending record another
// file's identity.
void unregisterOpen(std::uint64_t openId)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.opens.erase(openId);
}

bool openFilesForbid(dev_t device, ino_t inode, DWORD access)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return forbidden(r, device, inode, access, nullptr);
}

}  // namespace platform
