// The registry API over the store: key handles name their key by root and path, so they stay
// valid while the store is reloaded after another process changed it.
#include "platform/os/registry/Registry.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/CaseMapping.h"
#include "platform/os/device/DeviceRoot.h"
#include "platform/os/internal/RegistryStore.h"

namespace {

using platform::RegistryNode;
using platform::RegistryNodeValue;
using platform::RegistryRoots;

// A root's handle is this value plus the root's index. Handles of opened keys stay below it, so
// the two ranges never meet.
constexpr std::uintptr_t kFirstRootHandle = 0x80000000u;
constexpr std::uint32_t kFirstKeyHandle = 0x100;
// Key handles go up in steps of 4 from 0x100 and land exactly on this value before they start
// over.
constexpr std::uint32_t kLastKeyHandle = 0x7FFFFFFC;

// Where a handle points: a root and the folded names below it.
struct KeyPath {
    size_t root = 0;
    // The names from the root downwards; empty for the root itself.
    std::vector<std::u16string> folded;
};

// The mutex guards the other fields. It is not held while the store reads, writes or flushes.
struct RegistryState {
    std::mutex mutex;
    // Empty until first use and again after a reset. Callers work on their own shared copy, so a
    // reset does not destroy a store that is in use.
    std::shared_ptr<platform::RegistryStore> store;
    std::unordered_map<std::uint32_t, KeyPath> handles;
    std::uint32_t nextHandle = kFirstKeyHandle;
};

RegistryState& state()
{
    static RegistryState s;
    return s;
}

// Sets the last error along with the returned code. Successful calls do not come through here, so
// they do not clear an earlier error.
LONG failed(LONG code)
{
    SetLastError(static_cast<DWORD>(code));
    return code;
}

// The store in use, if one was made: nothing to flush otherwise.
std::shared_ptr<platform::RegistryStore> storeInUse()
{
    RegistryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.store;
}

std::shared_ptr<platform::RegistryStore> currentStore()
{
    // The setup runs once, before the first store is made. The reset hook drops the store when the
    // device root changes, since a store is tied to the state folder it was made with.
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] {
        platform::onDeviceRootReset([] { platform::resetRegistryForTests(); });
        // Held changes are written when the process exits. The handler runs before the
        // destructors of statics made before it is registered: the state that holds the store and
        // the case table (writing may fold names) are made now, so that they outlive it.
        state();
        towupperDevice(u'\u00E9');
        std::atexit([] {
            if (auto store = storeInUse())
                store->flushAtExit();
        });
    });
    RegistryState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.store)
            return s.store;
    }
    // Made without holding the mutex, so two threads may each make a store here. The second check
    // under the lock keeps the first one put in place, and both threads return that one.
    auto store = std::make_shared<platform::RegistryStore>(platform::deviceStateFolder());
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.store)
        s.store = std::move(store);
    return s.store;
}

// Copies the path out, so the caller goes on without the lock even if another thread closes the
// handle meanwhile. True only means that the handle is known; whether its key still exists is
// found out by resolve().
bool lookupKey(HKEY key, KeyPath& path)
{
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    if (value >= kFirstRootHandle && value < kFirstRootHandle + platform::kRegistryRootCount) {
        path = KeyPath {value - kFirstRootHandle, {}};
        return true;
    }
    // Must come before the cast to 32 bits, which would turn a wider value such as 0x100000100
    // into the handle 0x100.
    if (value > kLastKeyHandle)
        return false;
    RegistryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.handles.find(static_cast<std::uint32_t>(value));
    if (it == s.handles.end())
        return false;
    path = it->second;
    return true;
}

HKEY insertKey(KeyPath path)
{
    RegistryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::uint32_t handle = s.nextHandle;
    // After a wrap-around low numbers may still be open, so taken ones are skipped: with 0x100 and
    // 0x104 open, 0x108 is handed out.
    while (s.handles.count(handle))
        handle = handle >= kLastKeyHandle ? kFirstKeyHandle : handle + 4;
    // The next search starts past this handle, so a number just closed does not come back until
    // the numbers wrap around or the registry is reset.
    s.nextHandle = handle >= kLastKeyHandle ? kFirstKeyHandle : handle + 4;
    s.handles.emplace(handle, std::move(path));
    return reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(handle));
}

// Splits "A\B\\C\" into its names; false when a name is longer than the device allows.
bool splitKeyPath(LPCWSTR subKey, std::vector<std::u16string>& names)
{
    // A null path adds no names and so means the key itself.
    if (!subKey)
        return true;
    std::u16string_view rest(subKey);
    while (!rest.empty()) {
        const size_t end = rest.find(u'\\');
        const std::u16string_view name = rest.substr(0, end);
        if (name.size() > platform::kMaxRegistryKeyNameUnits)
            return false;
        // A leading, doubled or trailing backslash leaves an empty name, which is dropped. A path
        // of backslashes only gives no names and still succeeds.
        if (!name.empty())
            names.emplace_back(name);
        if (end == std::u16string_view::npos)
            break;
        rest.remove_prefix(end + 1);
    }
    return true;
}

// Walks down from the root by folded names and gives null at the first one missing. As a template
// it yields a const node for a read and a writable one for a change. Callers use the node only
// inside the store callback that passed in the roots.
template <class Roots> auto* resolve(Roots& roots, const KeyPath& path)
{
    auto* node = &roots[path.root];
    for (const std::u16string& name : path.folded) {
        node = node->findSubKey(name);
        if (!node)
            return node;
    }
    return node;
}

std::u16string_view valueNameOf(LPCWSTR name)
{
    // A null name and an empty one address the same value.
    return name ? std::u16string_view(name) : std::u16string_view();
}

// Copies a name into a caller's buffer of `*length` units: ERROR_MORE_DATA with the size needed
// (zero included) when it does not fit, else the name's length without the zero.
LONG copyName(const std::u16string& name, LPWSTR buffer, LPDWORD length)
{
    // For "Run" the buffer needs 4 units: a length of 3 copies nothing and comes back as 4, while
    // success returns 3. A caller that loops over names must therefore set the length again before
    // each call.
    if (*length < name.size() + 1) {
        *length = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, name.data(), name.size() * sizeof(WCHAR));
    buffer[name.size()] = u'\0';
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The size protocol of value queries: no buffer gives the size, a short buffer ERROR_MORE_DATA.
LONG copyData(const RegistryNodeValue& value, LPDWORD type, LPBYTE data, LPDWORD size)
{
    // Set before the size check, so the type is known even when the answer is ERROR_MORE_DATA.
    if (type)
        *type = value.type;
    const auto needed = static_cast<DWORD>(value.data.size());
    if (data) {
        // Callers have already refused a buffer without a size, so `size` is not null here.
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty value may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (needed)
            std::memcpy(data, value.data.data(), needed);
    }
    if (size)
        *size = needed;
    return ERROR_SUCCESS;
}

// Opens or creates `subKey` under `key` and hands out a handle for it.
LONG openKey(HKEY key, LPCWSTR subKey, bool create, PHKEY result, LPDWORD disposition)
{
    if (!result)
        return failed(ERROR_INVALID_PARAMETER);
    *result = nullptr;
    KeyPath path;
    if (!lookupKey(key, path))
        return failed(ERROR_INVALID_HANDLE);
    std::vector<std::u16string> names;
    // The depth limit counts the names behind the handle as well as the new ones.
    if (!splitKeyPath(subKey, names) || path.folded.size() + names.size() > platform::kMaxRegistryKeyDepth)
        return failed(ERROR_INVALID_PARAMETER);
    // Kept apart from the full path to tell two failures from each other: a parent that is gone
    // gives ERROR_KEY_DELETED, a missing subkey ERROR_FILE_NOT_FOUND.
    const KeyPath parent = path;
    for (const std::u16string& name : names)
        path.folded.push_back(platform::foldRegistryName(name));

    // Made again when held changes are written: only the first run tells the disposition.
    auto createdLast = std::make_shared<bool>(false);
    LONG rc;
    if (create) {
        // The captures are copies, and the flag is shared, because a held change can run again
        // after this function has returned.
        rc = currentStore()->write([parent, names, createdLast](RegistryRoots& roots, bool& changed) -> LONG {
            RegistryNode* node = resolve(roots, parent);
            if (!node)
                return ERROR_KEY_DELETED;
            // Walks with the names as the caller spelled them, not the folded ones. The flag ends
            // up telling about the last name: for "A\B" with A present and B missing it is true,
            // and `changed` stays true once any level was made. With no names the flag remains
            // false, so the key counts as opened.
            for (const std::u16string& name : names) {
                node = &node->obtainSubKey(name, createdLast.get());
                changed = changed || *createdLast;
            }
            return ERROR_SUCCESS;
        });
    } else {
        rc = currentStore()->read([&](const RegistryRoots& roots) -> LONG {
            if (!resolve(roots, parent))
                return ERROR_KEY_DELETED;
            return resolve(roots, path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    }
    if (rc != ERROR_SUCCESS)
        return failed(rc);
    if (disposition)
        *disposition = *createdLast ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = insertKey(std::move(path));
    return ERROR_SUCCESS;
}

// Runs a query over the handle's key: ERROR_INVALID_HANDLE or ERROR_KEY_DELETED before it.
template <class Query> LONG readKey(HKEY key, Query query)
{
    // The path is resolved anew on each call. A handle whose key was deleted gives
    // ERROR_KEY_DELETED, and works again once a key is created at the same path.
    KeyPath path;
    if (!lookupKey(key, path))
        return failed(ERROR_INVALID_HANDLE);
    const LONG rc = currentStore()->read([&](const RegistryRoots& roots) -> LONG {
        const RegistryNode* node = resolve(roots, path);
        return node ? query(*node) : ERROR_KEY_DELETED;
    });
    return rc == ERROR_SUCCESS ? rc : failed(rc);
}

// Runs a change of the handle's key; the change sets `changed` when there is something to write.
// It keeps what it needs by value: a held change is made again when it is written.
template <class Change> LONG changeKey(HKEY key, Change change)
{
    KeyPath path;
    if (!lookupKey(key, path))
        return failed(ERROR_INVALID_HANDLE);
    const LONG rc = currentStore()->write([path, change](RegistryRoots& roots, bool& changed) -> LONG {
        RegistryNode* node = resolve(roots, path);
        return node ? change(*node, changed) : ERROR_KEY_DELETED;
    });
    return rc == ERROR_SUCCESS ? rc : failed(rc);
}

}  // namespace

LONG RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM, LPSECURITY_ATTRIBUTES, PHKEY result,
                     LPDWORD disposition)
{
    // The unnamed parameters, the access mask among them, are accepted and not used.
    return openKey(key, subKey, true, result, disposition);
}

LONG RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM, PHKEY result)
{
    return openKey(key, subKey, false, result, nullptr);
}

LONG RegCloseKey(HKEY key)
{
    const auto value = reinterpret_cast<std::uintptr_t>(key);
    // Roots have no entry in the table: closing one succeeds and leaves it usable.
    if (value >= kFirstRootHandle && value < kFirstRootHandle + platform::kRegistryRootCount)
        return ERROR_SUCCESS;
    RegistryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The range is tested first, so that the narrowing cast cannot close some other handle.
    // Nothing erased means the handle was never given out or is already closed.
    if (value > kLastKeyHandle || s.handles.erase(static_cast<std::uint32_t>(value)) == 0)
        return failed(ERROR_INVALID_HANDLE);
    return ERROR_SUCCESS;
}

LONG RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    // With both `data` and `size` null the call still tells whether the value exists, and its
    // type.
    if (data && !size)
        return failed(ERROR_INVALID_PARAMETER);
    const std::u16string folded = platform::foldRegistryName(valueNameOf(valueName));
    return readKey(key, [&](const RegistryNode& node) -> LONG {
        const RegistryNodeValue* value = node.findValue(folded);
        return value ? copyData(*value, type, data, size) : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    const std::u16string_view name = valueNameOf(valueName);
    // Null data is accepted only with size 0, which stores an empty value.
    if ((!data && size) || size > platform::kMaxRegistryValueBytes ||
        name.size() > platform::kMaxRegistryValueNameUnits)
        return failed(ERROR_INVALID_PARAMETER);
    // Copied now, because the caller's buffer may be gone when a held change is made again. Null
    // data gives an empty range.
    std::vector<BYTE> bytes(data, data + (data ? size : 0));
    return changeKey(key, [name = std::u16string(name), type, bytes](RegistryNode& node, bool& changed) -> LONG {
        // The store's answer decides whether there is anything to write.
        changed = node.setValue(name, type, bytes);
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValueW(HKEY key, LPCWSTR valueName)
{
    const std::u16string folded = platform::foldRegistryName(valueNameOf(valueName));
    return changeKey(key, [folded](RegistryNode& node, bool& changed) -> LONG {
        changed = node.removeValue(folded);
        // Removing a value that is not there changes nothing and is reported as
        // ERROR_FILE_NOT_FOUND.
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegDeleteKeyW(HKEY key, LPCWSTR subKey)
{
    std::vector<std::u16string> names;
    // Without a name the path would mean the handle's own key, which this call does not delete.
    if (!splitKeyPath(subKey, names) || names.empty())
        return failed(ERROR_INVALID_PARAMETER);
    for (std::u16string& name : names)
        name = platform::foldRegistryName(name);
    return changeKey(key, [names](RegistryNode& node, bool& changed) -> LONG {
        RegistryNode* parent = &node;
        // Stops one name short of the end: for "A\B\C" it walks to B, and C is then removed from
        // B. A name missing on the way makes `parent` null and ends the loop.
        for (size_t i = 0; i + 1 < names.size() && parent; ++i)
            parent = parent->findSubKey(names[i]);
        changed = parent && parent->removeSubKey(names.back());
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

LONG RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD, LPWSTR keyClass,
                   LPDWORD classLength, FILETIME* lastWriteTime)
{
    if (!name || !nameLength)
        return failed(ERROR_INVALID_PARAMETER);
    return readKey(key, [&](const RegistryNode& node) -> LONG {
        // Callers count up from 0 until this answer; an index equal to the count is already past
        // the end.
        if (index >= node.subKeyCount())
            return ERROR_NO_MORE_ITEMS;
        const LONG rc = copyName(node.subKeyAt(index).name(), name, nameLength);
        // When the name does not fit, the class and time outputs stay untouched.
        if (rc != ERROR_SUCCESS)
            return rc;
        // The class is reported as empty and the write time as zero for every key.
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = u'\0';
        if (classLength)
            *classLength = 0;
        if (lastWriteTime)
            *lastWriteTime = FILETIME {0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegEnumValueW(HKEY key, DWORD index, LPWSTR valueName, LPDWORD valueNameLength, LPDWORD, LPDWORD type, LPBYTE data,
                   LPDWORD dataSize)
{
    if (!valueName || !valueNameLength || (data && !dataSize))
        return failed(ERROR_INVALID_PARAMETER);
    return readKey(key, [&](const RegistryNode& node) -> LONG {
        if (index >= node.valueCount())
            return ERROR_NO_MORE_ITEMS;
        const RegistryNodeValue& value = node.valueAt(index);
        const LONG rc = copyName(value.name, valueName, valueNameLength);
        // The name goes first, so when only the data is too long the name and its length are
        // already written. That length leaves out the zero, so a retry must set both sizes again,
        // not just the data's.
        return rc != ERROR_SUCCESS ? rc : copyData(value, type, data, dataSize);
    });
}

LONG RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys, LPDWORD maxSubKeyLength,
                      LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                      LPDWORD securityDescriptorSize, FILETIME* lastWriteTime)
{
    return readKey(key, [&](const RegistryNode& node) -> LONG {
        // Name lengths are in units without the zero: a longest name of 3 is reported as 3, but
        // enumerating it takes a buffer of 4. The data maximum is in bytes.
        size_t maxSubKey = 0, maxName = 0, maxData = 0;
        for (size_t i = 0; i < node.subKeyCount(); ++i)
            maxSubKey = std::max(maxSubKey, node.subKeyAt(i).name().size());
        for (size_t i = 0; i < node.valueCount(); ++i) {
            maxName = std::max(maxName, node.valueAt(i).name.size());
            maxData = std::max(maxData, node.valueAt(i).data.size());
        }
        // Must come before the loop below, which sets `*classLength` to 0 and so loses the size of
        // the caller's buffer.
        if (keyClass && classLength && *classLength > 0)
            keyClass[0] = u'\0';
        const std::pair<LPDWORD, size_t> outputs[] = {
                {classLength, 0},          {subKeys, node.subKeyCount()}, {maxSubKeyLength, maxSubKey},
                {maxClassLength, 0},       {values, node.valueCount()},   {maxValueNameLength, maxName},
                {maxValueLength, maxData}, {securityDescriptorSize, 0},
        };
        for (const auto& [out, number] : outputs) {
            // Any output may be null, so a caller asks only for the numbers it wants.
            if (out)
                *out = static_cast<DWORD>(number);
        }
        if (lastWriteTime)
            *lastWriteTime = FILETIME {0, 0};
        return ERROR_SUCCESS;
    });
}

LONG RegFlushKey(HKEY key)
{
    KeyPath path;
    if (!lookupKey(key, path))
        return failed(ERROR_INVALID_HANDLE);
    // The handle only has to be a known one; the flush covers the whole store, not just this key.
    const LONG rc = platform::flushRegistryChanges();
    return rc == ERROR_SUCCESS ? rc : failed(rc);
}

namespace platform {

// The run keeps its own reference, so hold() and release() reach the same store even if the
// registry is reset in between.
RegistryChangeRun::RegistryChangeRun() : store_(currentStore())
{
    store_->hold();
}

RegistryChangeRun::~RegistryChangeRun()
{
    // The result is lost here. A caller that must know whether the held changes were written calls
    // end() itself.
    end();
}

LONG RegistryChangeRun::end()
{
    // After the first call the store is gone, so calling again, or the destructor afterwards, does
    // not release a second time.
    if (!store_)
        return ERROR_SUCCESS;
    const LONG rc = store_->release();
    store_.reset();
    return rc;
}

LONG flushRegistryChanges()
{
    // Uses storeInUse() so that a flush never makes a store just to find nothing in it.
    const auto store = storeInUse();
    return store ? store->flush() : ERROR_SUCCESS;
}

void resetRegistryForTests()
{
    // Changes held for the device root that goes are written there first.
    flushRegistryChanges();
    // Locked only after the flush, because the flush takes the same mutex through storeInUse() and
    // would otherwise deadlock.
    RegistryState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Handles from before the reset become unknown, but their numbers are given out again from
    // 0x100, so an old one must not be kept.
    s.handles.clear();
    // The next call that needs a store makes a new one from the state folder of that time.
    s.store.reset();
    s.nextHandle = kFirstKeyHandle;
}

}  // namespace platform
