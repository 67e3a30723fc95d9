#include "platform/os/process/HandleApi.h"

#include <memory>

#include "platform/os/internal/HandleTable.h"

BOOL CloseHandle(HANDLE handle)
{
    // The object is released after the table's lock is gone: its destructor may use the table.
    std::shared_ptr<platform::KernelObject> object = platform::removeHandle(handle);
    return object ? TRUE : FALSE;
}
