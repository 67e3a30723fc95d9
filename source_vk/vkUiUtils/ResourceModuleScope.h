// Makes a module the one dialogs, bitmaps and icons are loaded from for as long as the object
// lives, and puts the previous one back on every path out. A null module leaves the current one.
#pragma once

#include "platform/ui/mfc/CWinApp.h"

class ResourceModuleScope {
public:
    explicit ResourceModuleScope(HINSTANCE module) : previous_(AfxGetResourceHandle())
    {
        if (module)
            AfxSetResourceHandle(module);
    }
    ~ResourceModuleScope() { AfxSetResourceHandle(previous_); }
    ResourceModuleScope(const ResourceModuleScope&) = delete;
    ResourceModuleScope& operator=(const ResourceModuleScope&) = delete;

private:
    HINSTANCE previous_;
};
