/*
 * Keeps the registered resource modules in one mutex-guarded table keyed by handle and answers the
 * resource calls from it. Lookups go through findIn, which resolves the handle (null means the
 * current module), checks the type and then the name, and sets the last error for the step that
 * failed. Finding, loading and locking pass on pointers to the stored Resource and its bytes
 * without copying them. The bitmap and icon loaders find their resource the same way and hand its
 * bytes to the decoders.
 */
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/CString.h"
#include "platform/ui/gdi/GdiApi.h"
#include "platform/ui/internal/ScreenState.h"
#include "platform/ui/resources/ResourceApi.h"

namespace platform::ui {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<HINSTANCE, std::shared_ptr<const ResourceModule>> modules;
    HINSTANCE current = nullptr;
    // Handles made here are plain counter values 0x10000 apart: 0x7E000000, then 0x7E010000.
    UINT_PTR nextHandle = 0x7E000000;
};

Registry& registry()
{
    static Registry* r = new Registry;  // lives until the process ends
    return *r;
}

// Returns an owning pointer, so the module survives a concurrent unregister while the caller holds
// it. The mutex is not recursive, so this must not be called with it held.
std::shared_ptr<const ResourceModule> moduleOf(HMODULE handle)
{
    std::lock_guard lock(registry().mutex);
    if (!handle)
        handle = registry().current;
    auto it = registry().modules.find(handle);
    return it == registry().modules.end() ? nullptr : it->second;
}

// "#123" names the id 123.
WORD idOfName(LPCWSTR name)
{
    if (IS_INTRESOURCE(name))
        return static_cast<WORD>(reinterpret_cast<UINT_PTR>(name));
    if (name[0] != u'#' || name[1] == 0)
        return 0;
    unsigned value = 0;
    for (const WCHAR* p = name + 1; *p; ++p) {
        // Testing before multiplying keeps value at or below 655359, so it cannot wrap. "#700001"
        // stops at its sixth digit; "#70000" leaves the loop as 70000 and is refused by the
        // return.
        if (*p < u'0' || *p > u'9' || value > 0xFFFF)
            return 0;
        value = value * 10 + static_cast<unsigned>(*p - u'0');
    }
    return value <= 0xFFFF ? static_cast<WORD>(value) : 0;
}

const Resource* findIn(HMODULE module, LPCWSTR name, WORD type)
{
    auto m = moduleOf(module);
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!m->hasType(type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const Resource* r = m->find(type, name);
    if (!r)
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return r;
}

}  // namespace

const Resource* ResourceModule::find(WORD type, LPCWSTR name) const
{
    if (!name)
        return nullptr;
    const WORD id = idOfName(name);
    for (const Resource& r : resources_) {
        if (r.type != type)
            continue;
        // Id 0 means the request is a real name; "#12a" also ends here and is compared as text.
        // The first match wins.
        if (id ? r.id == id : (!r.name.empty() && CString(r.name.c_str()).CompareNoCase(name) == 0))
            return &r;
    }
    return nullptr;
}

bool ResourceModule::hasType(WORD type) const
{
    return std::any_of(resources_.begin(), resources_.end(), [type](const Resource& r) { return r.type == type; });
}

HINSTANCE registerResourceModule(std::shared_ptr<const ResourceModule> module, HINSTANCE handle)
{
    std::lock_guard lock(registry().mutex);
    if (!handle) {
        handle = reinterpret_cast<HINSTANCE>(registry().nextHandle);
        registry().nextHandle += 0x10000;
    }
    registry().modules[handle] = std::move(module);
    // The first module registered becomes current, as does the next one after the current module
    // was unregistered.
    if (!registry().current)
        registry().current = handle;
    return handle;
}

void unregisterResourceModule(HINSTANCE handle)
{
    std::lock_guard lock(registry().mutex);
    registry().modules.erase(handle);
    if (registry().current == handle)
        registry().current = nullptr;
}

HINSTANCE setCurrentResourceModule(HINSTANCE handle)
{
    std::lock_guard lock(registry().mutex);
    // The handle is not looked up here; an unregistered one shows as ERROR_INVALID_HANDLE at the
    // next lookup through a null module.
    return std::exchange(registry().current, handle);
}

HINSTANCE currentResourceModule()
{
    std::lock_guard lock(registry().mutex);
    return registry().current;
}

}  // namespace platform::ui

using namespace platform::ui;

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type)
{
    if (!name || !type || !IS_INTRESOURCE(type)) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    const auto typeId = static_cast<WORD>(reinterpret_cast<UINT_PTR>(type));
    // The HRSRC is the address of the Resource inside the module's vector, which is why
    // LoadResource and SizeofResource need no module.
    return reinterpret_cast<HRSRC>(const_cast<Resource*>(findIn(module, name, typeId)));
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
        return nullptr;
    }
    return const_cast<BYTE*>(reinterpret_cast<const Resource*>(resource)->data);
}

LPVOID LockResource(HGLOBAL data)
{
    return data;
}

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? static_cast<DWORD>(reinterpret_cast<const Resource*>(resource)->size) : 0;
}

HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name)
{
    const Resource* r = findIn(module, name, kResourceBitmap);
    return r ? loadBitmapBytes(r->data, r->size) : nullptr;
}

namespace {

// An icon resource is an icon file, or a 32-bit bitmap file whose alpha is the icon's.
HICON iconFromResource(const platform::ui::Resource& r, int width, int height)
{
    if (isIconFile(r.data, r.size))
        return loadIconBytes(r.data, r.size, width, height);
    HBITMAP color = loadBitmapBytes(r.data, r.size);
    if (!color)
        return nullptr;
    ICONINFO info {TRUE, 0, 0, nullptr, color};
    HICON icon = CreateIconIndirect(&info);
    // Runs even when no icon was created, so the bitmap handle is released on both paths.
    DeleteObject(color);
    return icon;
}

}  // namespace

HICON LoadIconW(HINSTANCE module, LPCWSTR name)
{
    const Resource* r = findIn(module, name, kResourceIcon);
    return r ? iconFromResource(*r, 0, 0) : nullptr;
}

HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags)
{
    if (type != IMAGE_BITMAP && type != IMAGE_ICON) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (type == IMAGE_ICON && (flags & LR_DEFAULTSIZE)) {
        // Only a dimension left at 0 is filled in: 16 by 0 keeps width 16 and takes the system's
        // icon height.
        width = width ? width : systemMetric(SM_CXICON);
        height = height ? height : systemMetric(SM_CYICON);
    }
    if (flags & LR_LOADFROMFILE) {
        if (type == IMAGE_BITMAP)
            return loadBitmapFile(name);
        return loadIconFile(name, width, height);
    }
    if (type == IMAGE_BITMAP)
        return LoadBitmapW(module, name);
    const Resource* r = findIn(module, name, kResourceIcon);
    return r ? iconFromResource(*r, width, height) : nullptr;
}
