// Movable memory blocks: each handle names a buffer held in one table, so a handle that was
// freed or never given is recognised instead of being followed.
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/ui/clipboard/ClipboardApi.h"

namespace {

struct BlockTable {
    std::mutex mutex;
    std::map<HGLOBAL, std::vector<BYTE>> blocks;
    UINT_PTR next = 0x10000;
};

BlockTable& table()
{
    static BlockTable t;
    return t;
}

// The size that is refused at once rather than tried.
constexpr SIZE_T kLargestBlock = SIZE_T {1} << 30;

}  // namespace

HGLOBAL GlobalAlloc(UINT, SIZE_T bytes)
{
    if (bytes > kLargestBlock) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BlockTable& t = table();
    std::lock_guard lock(t.mutex);
    HGLOBAL handle = reinterpret_cast<HGLOBAL>(t.next);
    t.next += 16;
    t.blocks[handle].assign(bytes, 0);  // always zeroed: stale memory never reaches the clipboard
    return handle;
}

LPVOID GlobalLock(HGLOBAL block)
{
    BlockTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(block);
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // A block of no bytes still answers a valid address.
    if (it->second.empty())
        it->second.reserve(1);
    return it->second.data();
}

BOOL GlobalUnlock(HGLOBAL block)
{
    BlockTable& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.blocks.count(block))
        SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;  // no lock count is kept: the block is always unlocked afterwards
}

SIZE_T GlobalSize(HGLOBAL block)
{
    BlockTable& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.blocks.find(block);
    if (it == t.blocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return it->second.size();
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    BlockTable& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.blocks.erase(block)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return block;
    }
    return nullptr;
}
