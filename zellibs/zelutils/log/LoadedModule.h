// Code modules loaded by name through a process-wide cache with reference counts. A module that
// cannot be loaded is logged together with the memory status and, unless quiet, shown to the user.
#pragma once

#include "platform/base/CString.h"

// The module's handle (a cached one gains a reference), or null after logging the failure.
HMODULE loadModule(const CString& name, bool quiet);
// Gives back one reference taken by loadModule; the last one frees the module. Unknown handles are
// left alone.
void releaseModule(HMODULE module);
// References the cache holds for the module of that name (names compared with case); 0 when none.
int moduleReferenceCount(const CString& name);

// A module loaded for the lifetime of the object.
class LoadedModule {
public:
    explicit LoadedModule(const CString& name);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    HMODULE handle() const { return handle_; }
    const CString& name() const { return name_; }
    // Address of the exported function, or null after logging that it is missing.
    FARPROC getFunction(const CString& functionName) const;

private:
    CString name_;
    HMODULE handle_;
};
