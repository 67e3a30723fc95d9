// Resources of the program's modules: dialog templates, bitmaps, icons and menus, found by id or
// by name. A module's resources are compiled into the program (dialog templates are generated at
// build time from a text description) and registered under a module handle; the current
// resource module is the one the MFC-style classes load from, and can be switched.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinError.h"
#include "platform/ui/UiTypes.h"

constexpr WORD kResourceBitmap = 2;
constexpr WORD kResourceIcon = 3;
constexpr WORD kResourceMenu = 4;
constexpr WORD kResourceDialog = 5;
inline LPCWSTR const RT_BITMAP = MAKEINTRESOURCE(kResourceBitmap);
inline LPCWSTR const RT_ICON = MAKEINTRESOURCE(kResourceIcon);
inline LPCWSTR const RT_MENU = MAKEINTRESOURCE(kResourceMenu);
inline LPCWSTR const RT_DIALOG = MAKEINTRESOURCE(kResourceDialog);

// ERROR_RESOURCE_NAME_NOT_FOUND for a name or id the module lacks; ERROR_RESOURCE_TYPE_NOT_FOUND
// for a type it has none of; ERROR_INVALID_HANDLE for an unknown module. A null module is the
// current resource module.
constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND = 1814;
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Bitmaps are stored as bitmap files; icons as icon files, or as 32-bit bitmap files whose alpha
// is the icon's. LoadIconW takes the image of the system's icon size.
HBITMAP LoadBitmapW(HINSTANCE module, LPCWSTR name);
HICON LoadIconW(HINSTANCE module, LPCWSTR name);

constexpr UINT LR_LOADFROMFILE = 0x0010;
constexpr UINT LR_DEFAULTSIZE = 0x0040;
// A bitmap or an icon from the module's resources or, with LR_LOADFROMFILE, from the device file
// `name` (loadBitmapFile, loadIconFile). An icon of the size asked: 0 keeps the nearest image's own
// size, or takes the system's icon size with LR_DEFAULTSIZE. Another type fails with
// ERROR_INVALID_PARAMETER; other failures as the loaders answer.
HANDLE LoadImageW(HINSTANCE module, LPCWSTR name, UINT type, int width, int height, UINT flags);

namespace platform::ui {

// One resource: its type and its id (or name), and bytes that live as long as the program.
struct Resource {
    WORD type = 0;
    WORD id = 0;          // 0 when the resource has a name
    std::u16string name;  // compared without regard to case
    const BYTE* data = nullptr;
    size_t size = 0;
};

class ResourceModule {
public:
    void add(const Resource& resource) { resources_.push_back(resource); }
    // By id (a small number made with MAKEINTRESOURCE) or by name; a name "#123" is the id 123.
    const Resource* find(WORD type, LPCWSTR name) const;
    bool hasType(WORD type) const;
    const std::vector<Resource>& all() const { return resources_; }

private:
    std::vector<Resource> resources_;
};

// Registers a module's resources; answers its handle (the module handle given, or a new one).
HINSTANCE registerResourceModule(std::shared_ptr<const ResourceModule> module, HINSTANCE handle = nullptr);
void unregisterResourceModule(HINSTANCE handle);
// The resource module used when none is named; the previous one is answered.
HINSTANCE setCurrentResourceModule(HINSTANCE handle);
HINSTANCE currentResourceModule();

}  // namespace platform::ui
