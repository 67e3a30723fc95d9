#include "platform/os/internal/HandleTable.h"

#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace platform {

namespace {

// Handle values step by 4 as on the device and run through 31 bits before they wrap, so a closed
// value is not handed out again until about 500 million handles later.
constexpr std::uintptr_t kFirstHandle = 0x100;
constexpr std::uintptr_t kHandleStep = 4;
constexpr std::uintptr_t kLastHandle = 0x7FFFFFFC;
constexpr size_t kMaxOpenHandles = 1u << 20;

struct Table {
    std::mutex mutex;
    std::uintptr_t next = kFirstHandle;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
};

// Never destroyed: handles may be closed by destructors of other static objects at exit.
Table& table()
{
    static Table& t = *new Table;
    return t;
}

std::uintptr_t valueOf(HANDLE handle)
{
    return reinterpret_cast<std::uintptr_t>(handle);
}

}  // namespace

KernelObject::~KernelObject() = default;

HANDLE insertHandle(std::shared_ptr<KernelObject> object)
{
    if (!object) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Table& t = table();
    std::lock_guard lock(t.mutex);
    if (t.objects.size() >= kMaxOpenHandles) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return nullptr;
    }
    std::uintptr_t value = t.next;
    while (t.objects.count(value))
        value = value >= kLastHandle ? kFirstHandle : value + kHandleStep;
    t.next = value >= kLastHandle ? kFirstHandle : value + kHandleStep;
    t.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> lookupKernelObject(HANDLE handle)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(valueOf(handle));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

std::shared_ptr<KernelObject> removeHandle(HANDLE handle)
{
    Table& t = table();
    std::lock_guard lock(t.mutex);
    const auto it = t.objects.find(valueOf(handle));
    if (it == t.objects.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    std::shared_ptr<KernelObject> object = std::move(it->second);
    t.objects.erase(it);
    return object;
}

}  // namespace platform
