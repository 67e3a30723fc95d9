// The process-wide table of kernel objects behind the device's HANDLE values (files, searches,
// file mappings, processes, threads, events).
#pragma once

#include <memory>

#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"

namespace platform {

// Base of every object a HANDLE can name. The object lives while its handle is open or while
// anyone still holds a shared reference to it; its destructor does the closing work.
class KernelObject {
public:
    virtual ~KernelObject();
};

// Enters an object and returns its new handle. Handle values are never 0 or
// INVALID_HANDLE_VALUE, fit into 32 bits and are not handed out again soon after a close.
// Returns nullptr (ERROR_INVALID_PARAMETER) for a null object, (ERROR_TOO_MANY_OPEN_FILES) when
// the table is full.
HANDLE insertHandle(std::shared_ptr<KernelObject> object);

// The object of an open handle, or nullptr with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> lookupKernelObject(HANDLE handle);

// The object of an open handle when it is a T, else nullptr with ERROR_INVALID_HANDLE.
template <class T> std::shared_ptr<T> lookupHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object = lookupKernelObject(handle);
    if (!object)
        return nullptr;
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(object);
    if (!typed)
        SetLastError(ERROR_INVALID_HANDLE);
    return typed;
}

// Removes a handle from the table and gives its object back (nullptr with ERROR_INVALID_HANDLE
// when the handle is not open). The object is destroyed when the last reference goes.
std::shared_ptr<KernelObject> removeHandle(HANDLE handle);

}  // namespace platform
